/*
 * Builds and sends the form for a new invoice: the customer, one or more line items with a running
 * total, the due date, part payments, reminders, the customer's language, notes and an immediate
 * SMS. Each quantity or price edit, and each item added or removed, calls _render. _render
 * multiplies and sums the items in 128-bit Wide arithmetic and shows the total from its decimal
 * digits rather than from a double. The due date starts a week after the screen opens and can be
 * picked between today and a year ahead. _save gathers every field into one body and hands it to
 * saveForm for "invoices/create", whose write also holds the form while it is pending or being
 * checked.
 */
#include "billing/new_invoice_screen.h"

#include "billing/billing_form.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "ui/common/bind_text.h"
#include "ui/common/date_picker.h"
#include "ui/common/desk.h"
#include "ui/common/field_prefix.h"
#include "ui/common/fonts.h"
#include "ui/common/form_save.h"
#include "ui/common/glyph_view.h"
#include "ui/common/icons.h"
#include "ui/common/line_input.h"
#include "ui/common/page_scroll.h"
#include "ui/common/page_value.h"
#include "ui/common/pages.h"
#include "ui/common/section_title.h"
#include "ui/common/segmented.h"
#include "ui/common/switch_button.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/tile.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

namespace {

// Seven days of 86400 seconds; the first due date lies this far past the moment the screen is
// built.
constexpr qint64 kWeek = 604800;    // seconds
// 365 days of 86400 seconds, counted from now, giving the latest date the picker offers.
constexpr qint64 kYear = 31536000; // seconds

// A whole number of 128 bits: 30 products of two numbers below 2^63 add up
// to far less, so a line total or the form's total never wraps.
struct Wide {
    // The value is high·2^64 + low, and both start at 0, so a default Wide is zero, which
    // totalDigits relies on before summing.
    quint64 high = 0;
    quint64 low = 0;

    static Wide product(quint64 a, quint64 b)
    {
        // Each factor is split into 32-bit halves, so none of the four partial products can exceed
        // 64 bits.
        const quint64 mask = 0xffffffffULL;
        const quint64 ll = (a & mask) * (b & mask);
        const quint64 lh = (a & mask) * (b >> 32);
        const quint64 hl = (a >> 32) * (b & mask);
        const quint64 hh = (a >> 32) * (b >> 32);
        // Bits 32–63 come from three terms, each below 2^32, so their sum fits and its top bits
        // carry into high. Example: a = b = 2^32 leaves only hh = 1, giving high 1 and low 0,
        // which is 2^64.
        const quint64 middle = (ll >> 32) + (lh & mask) + (hl & mask);
        return {hh + (lh >> 32) + (hl >> 32) + (middle >> 32), (middle << 32) | (ll & mask)};
    }

    Wide &operator+=(const Wide &other)
    {
        // Unsigned addition wraps, so a sum smaller than low means a carry out of the low word.
        // For example, low = 2^64−1 plus 1 gives sum 0 and adds 1 to high.
        const quint64 sum = low + other.low;
        high += other.high + (sum < low ? 1 : 0);
        low = sum;
        return *this;
    }

    // Returns the value in decimal with no leading zeros, and "0" for zero.
    QString digits() const
    {
        // Divided by 10^9 again and again, 32 bits at a time.
        quint32 limbs[4] = {quint32(high >> 32), quint32(high), quint32(low >> 32), quint32(low)};
        QStringList groups;
        for (;;) {
            // One pass of long division over the four limbs, most significant first, leaves the
            // quotient in the limbs and the lowest nine decimal digits in rest.
            quint64 rest = 0;
            bool zero = true;
            for (quint32 &limb : limbs) {
                const quint64 current = (rest << 32) | limb;
                limb = quint32(current / 1000000000ULL);
                rest = current % 1000000000ULL;
                zero = zero && limb == 0;
            }
            groups.prepend(QString::number(rest));
            // The loop stops after the pass whose quotient is zero, so that pass's remainder is
            // the leading group. Example: 1000000005 gives "5" on the first pass and "1" on the
            // second.
            if (zero)
                break;
        }
        // Only the leading group stays unpadded. Later groups are padded to nine digits, so "5"
        // becomes "000000005" and the example prints 1000000005.
        QString out = groups.takeFirst();
        for (const QString &group : std::as_const(groups))
            out += group.rightJustified(9, QLatin1Char('0'));
        return out;
    }
};

// A field's digits as a whole number; 0 when they do not read (none, or past 64 bits).
quint64 wholeOf(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    // Text that toLongLong cannot read, such as "12.5" or a number past 2^63−1, gives 0, and so do
    // zero and negative values. Such a line then adds nothing to the total.
    return ok && value > 0 ? quint64(value) : 0;
}

// One line item: its description, quantity ("1" at first) and unit price,
// the last two digits only; the remove button shows while there are others.
class Item : public QFrame {
public:
    // onChange runs on every quantity or price edit, while description edits call nothing.
    // onRemove receives this item when its remove button is clicked, and the caller decides
    // whether the item goes.
    Item(std::function<void()> onChange, std::function<void(QWidget *)> onRemove, QWidget *parent) : QFrame(parent)
    {
        setObjectName(QStringLiteral("card"));
        setProperty("item", true);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(14, 12, 14, 14);
        column->setSpacing(10);
        auto *top = new QHBoxLayout;
        top->setSpacing(8);
        description = new TextField(QStringLiteral("description"), this);
        description->setObjectName(QStringLiteral("description"));
        top->addWidget(description, 1);
        remove = new QToolButton(this);
        remove->setObjectName(QStringLiteral("remove"));
        remove->setProperty("flat", true);
        remove->setCursor(Qt::PointingHandCursor);
        remove->setIcon(icon(QStringLiteral("remove_circle_outline"), 22, QColor::fromRgb(StatusColors::failed)));
        remove->setIconSize(QSize(22, 22));
        bindToolTip(remove, QStringLiteral("remove"));
        connect(remove, &QToolButton::clicked, this, [this, onRemove] { onRemove(this); });
        top->addWidget(remove, 0, Qt::AlignBottom);
        column->addLayout(top);

        auto *numbers = new QHBoxLayout;
        numbers->setSpacing(10);
        quantity = new TextField(QStringLiteral("qty"), this);
        quantity->setObjectName(QStringLiteral("qty"));
        quantity->setFixedWidth(80);
        digitsOnly(quantity->edit());
        // A new line starts at quantity 1, so typing a price alone already yields a line total.
        quantity->edit()->setText(QStringLiteral("1"));
        price = new TextField(QStringLiteral("price"), this);
        price->setObjectName(QStringLiteral("price"));
        amountDigits(price->edit());
        setFieldPrefix(price->edit(), QStringLiteral("TSh "));
        // At the top: an error line under one of them keeps both labels on one line.
        numbers->addWidget(quantity, 0, Qt::AlignTop);
        numbers->addWidget(price, 1, Qt::AlignTop);
        column->addLayout(numbers);
        connect(quantity->edit(), &QLineEdit::textChanged, this, [onChange] { onChange(); });
        connect(price->edit(), &QLineEdit::textChanged, this, [onChange] { onChange(); });
    }

    // Quantity times price, each read as a whole number.
    Wide total() const { return Wide::product(wholeOf(quantity->text()), wholeOf(price->text())); }

    // Sends the three fields as trimmed text, exactly as typed, not as the numbers that total()
    // reads.
    JsonBody body() const
    {
        return {{QStringLiteral("description"), description->text().trimmed()},
                {QStringLiteral("quantity"), quantity->text().trimmed()},
                {QStringLiteral("price"), price->text().trimmed()}};
    }

    TextField *description = nullptr;
    TextField *quantity = nullptr;
    TextField *price = nullptr;
    QToolButton *remove = nullptr;
};

SectionTitle *section(const QString &key, QWidget *parent)
{
    auto *title = new SectionTitle(QString(), nullptr, parent);
    bindText(title->titleLabel(), key);
    return title;
}

} // namespace

// The due date starts a week from now and the language from the app's current one. _list may be
// null, which _save turns into a write that no list shows.
NewInvoiceScreen::NewInvoiceScreen(double minimum, QObject *list, QWidget *parent)
    : QWidget(parent), _minimum(minimum), _due(QDateTime::currentDateTime().addSecs(kWeek)), _language(uiLang()),
      _list(list)
{
    setObjectName(QStringLiteral("newInvoiceScreen"));
    _busy = new Busy(this);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(pageBar(QStringLiteral("new_invoice")));

    auto *scroll = newPageScroll(QStringLiteral("newInvoiceForm"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 32);
    column->setSpacing(12);

    column->addWidget(section(QStringLiteral("customer"), content));
    _name = new TextField(QStringLiteral("name"), content);
    _name->setObjectName(QStringLiteral("name"));
    _phone = new TextField(QStringLiteral("phone"), content);
    _phone->setObjectName(QStringLiteral("phone"));
    _phone->edit()->setPlaceholderText(QStringLiteral("0712 345 678"));
    _phone->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    _email = new TextField(QString(), content);
    _email->setObjectName(QStringLiteral("email"));
    _email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    column->addWidget(_name);
    column->addWidget(_phone);
    column->addWidget(_email);

    column->addWidget(section(QStringLiteral("items"), content));
    _itemColumn = new QVBoxLayout;
    _itemColumn->setSpacing(10);
    column->addLayout(_itemColumn);
    _add = new QPushButton(content);
    _add->setObjectName(QStringLiteral("add_item"));
    _add->setIcon(icon(QStringLiteral("add"), 20, Tone::primary));
    _add->setIconSize(QSize(20, 20));
    bindText(_add, QStringLiteral("add_item"));
    setButtonKind(_add, ButtonKind::text);
    connect(_add, &QPushButton::clicked, this, [this] { _addItem(); });
    column->addWidget(_add, 0, Qt::AlignLeft);
    _total = new QLabel(content);
    _total->setObjectName(QStringLiteral("total"));
    _total->setTextFormat(Qt::PlainText);
    _total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _total->setFont(bodyFont(17, QFont::ExtraBold));
    column->addWidget(_total);

    column->addWidget(section(QStringLiteral("details"), content));
    auto *details = new QFrame(content);
    details->setObjectName(QStringLiteral("card"));
    auto *detailColumn = new QVBoxLayout(details);
    detailColumn->setContentsMargins(4, 4, 4, 4);
    detailColumn->setSpacing(0);
    _dueRow = new Tile(QStringLiteral("due"), QString(), details);
    _dueRow->setObjectName(QStringLiteral("due"));
    _dueRow->setLeading(new GlyphView(QStringLiteral("calendar_today"), 22, Tone::primary));
    _dueRow->setAction([this] { _pickDate(); });
    detailColumn->addWidget(_dueRow);
    _partPayments = new SwitchTile(QStringLiteral("part_payments"), QStringLiteral("part_payments_text"), details);
    _partPayments->setObjectName(QStringLiteral("part_payments"));
    connect(_partPayments->toggle(), &SwitchButton::clicked, this, [this] { _render(); });
    detailColumn->addWidget(_partPayments);
    _minPart = new TextField(QStringLiteral("min_part"), details);
    _minPart->setObjectName(QStringLiteral("min_part"));
    _minPart->setContentsMargins(12, 0, 12, 8);
    _minPart->edit()->setPlaceholderText(textForm(QJsonValue(_minimum)));
    amountDigits(_minPart->edit());
    setFieldPrefix(_minPart->edit(), QStringLiteral("TSh "));
    detailColumn->addWidget(_minPart);
    _reminders = new SwitchTile(QStringLiteral("reminders"), QStringLiteral("invoice_reminders_text"), details);
    _reminders->setObjectName(QStringLiteral("reminders"));
    _reminders->toggle()->setChecked(true);
    detailColumn->addWidget(_reminders);

    _languages = addCustomerLanguage(detailColumn, details, [this](const QString &lang) {
        _language = lang;
        _render();
    });
    column->addWidget(details);

    _notesLabel = new QLabel(content);
    _notesLabel->setTextFormat(Qt::PlainText);
    _notesLabel->setFont(bodyFont(13, QFont::DemiBold));
    column->addWidget(_notesLabel);
    _notes = new QPlainTextEdit(content);
    _notes->setObjectName(QStringLiteral("notes"));
    _notes->setTabChangesFocus(true);
    const int line = _notes->fontMetrics().lineSpacing();
    _notes->setFixedHeight(2 * line + 34); // two lines inside the field's padding
    column->addWidget(_notes);
    // The negative spacing pulls the length counter 6 pixels nearer the notes than the column's
    // usual 12.
    column->addSpacing(-6);
    column->addWidget(lengthCounter(_notes, 500));

    auto *sendCard = new QFrame(content);
    sendCard->setObjectName(QStringLiteral("card"));
    auto *sendColumn = new QVBoxLayout(sendCard);
    sendColumn->setContentsMargins(4, 4, 4, 4);
    _sendNow = new SwitchTile(QStringLiteral("send_now_sms"), QStringLiteral("send_now_sms_text"), sendCard);
    _sendNow->setObjectName(QStringLiteral("send_now_sms"));
    _sendNow->toggle()->setChecked(true);
    sendColumn->addWidget(_sendNow);
    column->addWidget(sendCard);

    // addFormEnd creates the button named "save_invoice", which the findChild call below looks up,
    // so that lookup must come after this line.
    _errorLabel = addFormEnd(column, _busy, QStringLiteral("save_invoice"), [this] { _save(); });
    // A new invoice still on its way, or being checked, holds this form opened again.
    _controls = writeControls(_busy, WriteOf(QStringLiteral("invoices/create")),
                              content->findChild<QPushButton *>(QStringLiteral("save_invoice")));

    scroll->setWidget(content);
    page->addWidget(deskNarrow(scroll), 1);

    // This comes last because _addItem calls _render, which reads every widget built above. It
    // also gives the form its first line, which _removeItem never takes away.
    _addItem();
}

NewInvoiceScreen::~NewInvoiceScreen() = default;

void NewInvoiceScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Texts that are set directly in _render, rather than bound, are rebuilt here when the
    // language changes.
    if (event->type() == QEvent::LanguageChange)
        _render();
}

QString NewInvoiceScreen::totalDigits() const
{
    // Example: items 3 × 1500 and 2 × 250 sum to 4500 + 500, giving "5000".
    Wide sum;
    for (QWidget *item : _items)
        sum += static_cast<Item *>(item)->total();
    return sum.digits();
}

void NewInvoiceScreen::_addItem()
{
    // At kMaxItems a further add does nothing, and _render has already hidden the add button.
    if (_items.size() >= kMaxItems)
        return;
    auto *item = new Item([this] { _render(); }, [this](QWidget *gone) { _removeItem(gone); },
                          _itemColumn->parentWidget());
    _itemColumn->addWidget(item);
    _items.append(item);
    _render();
}

void NewInvoiceScreen::_removeItem(QWidget *item)
{
    // Removing the last line, or a widget not in _items, is refused, so the form always keeps at
    // least one item.
    if (_items.size() <= 1 || !_items.removeOne(item))
        return;
    // Called from the item's own button: it goes once that click is over.
    item->hide();
    item->deleteLater();
    // _items no longer holds the item, so the total and the remove buttons are recomputed without
    // it before it is deleted.
    _render();
}

QCoro::Task<> NewInvoiceScreen::_pickDate()
{
    const QDate today = QDate::currentDate();
    // The picker runs from today up to the date 365 days from now.
    const QDate last = QDateTime::currentDateTime().addSecs(kYear).date();
    const auto picked = co_await whileAlive(this, pickDate(this, _due.date(), today, last));
    // The outer value is empty when the screen went away during the dialog, and the inner one is
    // empty when the dialog was cancelled. Either way the due date stays as it was.
    if (!picked || !*picked)
        co_return;
    // The due date is set to midnight of the chosen day, and only its date is sent.
    _due = QDateTime(**picked, QTime(0, 0));
    _render();
}

QCoro::Task<> NewInvoiceScreen::_save()
{
    std::vector<JsonBody> items;
    for (QWidget *item : std::as_const(_items))
        items.push_back(static_cast<Item *>(item)->body());
    // Each switch is sent as 1 when on and 0 when off.
    const auto yesNo = [](const SwitchTile *tile) { return tile->toggle()->isChecked() ? 1 : 0; };
    JsonBody body{
        {QStringLiteral("customer_name"), _name->text().trimmed()},
        {QStringLiteral("customer_phone"), _phone->text().trimmed()},
        {QStringLiteral("customer_email"), _email->text().trimmed()},
        {QStringLiteral("language"), _language},
        {QStringLiteral("items"), JsonField::objects(std::move(items))},
        {QStringLiteral("due_date"), _due.date().toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("notes"), _notes->toPlainText().trimmed()},
        {QStringLiteral("allow_partial"), yesNo(_partPayments)},
        // Sent as the field holds it, part payments off or on.
        {QStringLiteral("min_partial"), _minPart->text().trimmed()},
        {QStringLiteral("reminders"), yesNo(_reminders)},
        {QStringLiteral("send_now"), yesNo(_sendNow)},
    };
    // Without the list, the write is told that nothing on screen shows the invoice it creates.
    const WriteView view = _list ? WriteView::of(_list) : WriteView::none("made without the list it adds to: nothing on screen shows what it makes");
    WriteEnds ends{this, _controls, view};
    // saveForm shows failures in _errorLabel and closes this screen once the save succeeds.
    co_await saveForm(std::move(ends), _errorLabel, QStringLiteral("invoices/create"), std::move(body), closeOnSave(this));
}

void NewInvoiceScreen::_render()
{
    const auto t = [](const char *key) { return uiText(QLatin1String(key)); };
    // Both labels are rebuilt on every call, so a language change translates the "(optional)"
    // suffix too.
    _email->label()->setText(t("email") + QStringLiteral(" (") + t("optional") + QLatin1Char(')'));
    _notesLabel->setText(t("notes") + QStringLiteral(" (") + t("optional") + QLatin1Char(')'));
    for (QWidget *item : std::as_const(_items))
        static_cast<Item *>(item)->remove->setVisible(_items.size() > 1);
    _add->setVisible(_items.size() < kMaxItems);
    // The total is formatted from its digit string, so sums beyond a double's exact range still
    // print exactly.
    _total->setText(t("total") + QStringLiteral(": ") + moneyOfDigits(totalDigits()));
    // The part before the first comma: "Today", "16 Mar" or "16 Mar 2027".
    _dueRow->setSubtitle(when(uiLang(), _due.toString(Qt::ISODate)).section(QLatin1Char(','), 0, 0));
    // The minimum part is shown only while part payments are on, yet _save sends it either way.
    _minPart->setVisible(_partPayments->toggle()->isChecked());
    // Keeps the language choice showing _language after a pick or a retranslation.
    _languages->setSelected(_language);
}

} // namespace velmora
