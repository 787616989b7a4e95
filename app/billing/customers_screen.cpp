/*
 * Lists the customers, with a search field that filters CustomerRows and a summary of the count
 * and revenue. The list is a wide table or narrow cards, depending on Desk::wide. Tapping a row
 * opens a CustomerSheet, and its status row closes the sheet with the status to set, which
 * _setStatus posts. _load fetches "customers" and applies only the newest answer to the rows, the
 * open sheet and the page state. Each customer key gets one set of write controls, shared by the
 * post and the sheet's held status row.
 */
#include "billing/customers_screen.h"

#include "billing/customer_rows.h"
#include "core/app_state.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "core/translations.h"
#include "ui/common/form_save.h"
#include "ui/common/basic_views.h"
#include "ui/common/bind_text.h"
#include "ui/common/desk.h"
#include "ui/common/desk_model_table.h"
#include "ui/common/fonts.h"
#include "ui/common/glyph_view.h"
#include "ui/common/icons.h"
#include "ui/common/info_line.h"
#include "ui/common/links.h"
#include "ui/common/list_page.h"
#include "ui/common/load_view.h"
#include "ui/common/model_card.h"
#include "ui/common/page_scroll.h"
#include "ui/common/pages.h"
#include "ui/common/sheet.h"
#include "ui/common/theme.h"
#include "ui/common/tile.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmora {

namespace {

constexpr int kCallDigits = 9; // fewer cannot be dialled or messaged

// A row of the sheet that opens or does something: its icon, its title.
Tile *actionRow(const QString &name, const QString &titleKey, const QString &iconName, const QColor &colour,
                std::function<void()> action, QWidget *parent)
{
    // The title comes from the key. A caller with an empty key sets the label's text itself, as
    // the chat row does.
    auto *row = new Tile(titleKey, QString(), parent);
    row->setObjectName(name);
    row->setLeading(new GlyphView(iconName, 22, colour));
    row->setAction(std::move(action));
    return row;
}

// The customer's sheet: the name, the phone and e-mail, the figures, the
// links when the phone can be dialled, and the status switch for a member
// who may manage customers, which closes the sheet with the status to set.
// The screen's loads show in it what Velmora has of the customer.
class CustomerSheet : public QWidget {
public:
    // The layout is created before _build, which fills it.
    CustomerSheet(QJsonObject customer, bool canManage, SheetHandle handle)
        : _customer(std::move(customer)), _canManage(canManage), _handle(std::move(handle))
    {
        setObjectName(QStringLiteral("customerSheet"));
        _column = new QVBoxLayout(this);
        _column->setContentsMargins(20, 18, 20, 20);
        _column->setSpacing(4);
        _build();
    }

    // The customer as a load of the customers has it now.
    void show(const QJsonObject &customer)
    {
        // An unchanged customer skips the rebuild, so a reload does not recreate the rows and
        // their held state.
        if (customer == _customer)
            return;
        _customer = customer;
        _build();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        // The rows are rebuilt so every key-based text picks up the new language.
        if (event->type() == QEvent::LanguageChange)
            _build();
    }

private:
    void _build()
    {
        // takeAt(0) until it returns null also removes the spacings and stretch, so each build
        // starts from an empty column.
        while (QLayoutItem *item = _column->takeAt(0)) {
            if (QWidget *widget = item->widget()) {
                widget->hide();
                widget->deleteLater(); // it may be the row whose tap is running
            }
            delete item;
        }
        const QJsonObject &c = _customer;
        const auto t = [](const char *key) { return uiText(QLatin1String(key)); };
        const QString lang = uiLang();
        const QString phone = fieldText(c, "phone");
        const QString email = fieldText(c, "email");

        QLabel *name = textLabel(QString(), bodyFont(17, QFont::ExtraBold), this);
        name->setObjectName(QStringLiteral("name"));
        name->setText(fieldText(c, "name"));
        _column->addWidget(name);
        QLabel *reach = textLabel(QString(), bodyFont(13.5), this);
        reach->setObjectName(QStringLiteral("reach"));
        // Shows the phone alone, or "phone · email" when there is an e-mail.
        reach->setText(email.isEmpty() ? phone : phone + QStringLiteral(" · ") + email);
        setMuted(reach);
        _column->addWidget(reach);
        _column->addSpacing(8);

        // The four figure rows keep this order, and each is named after its key.
        const std::pair<const char *, QString> lines[] = {
            {"times_paid", textForm(c.value(QStringLiteral("total_orders")))},
            {"total_paid", money(fieldNumber(c, "total_spent"))},
            {"first_payment", when(lang, fieldText(c, "joined"))},
            {"last_payment", when(lang, fieldText(c, "last_order"))},
        };
        for (const auto &[key, value] : lines) {
            auto *line = new InfoLine(t(key), value, false, this);
            line->setObjectName(QLatin1String(key));
            _column->addWidget(line);
        }
        _column->addSpacing(8);

        // The call and chat rows appear only when the phone has at least 9 digits. "0712 345 678"
        // has 10 and gets both; "12345" gets neither.
        if (digitsOf(phone).size() >= kCallDigits) {
            const QString dialled = callLink(phone);
            _column->addWidget(actionRow(QStringLiteral("call"), QStringLiteral("call"), QStringLiteral("phone"),
                                         toneColor(Tone::primary), [this, dialled] { openUri(dialled, this); }, this));
            // The chat link is built from the digits alone, while the call link gets the phone as
            // written.
            const QString chat = chatLink(digitsOf(phone));
            Tile *whatsApp = actionRow(QStringLiteral("whatsapp"), QString(), QStringLiteral("chat"),
                                       QColor::fromRgb(StatusColors::done), [this, chat] { openUri(chat, this); }, this);
            // The text is set directly, so this title stays the same in every language.
            whatsApp->titleLabel()->setText(QStringLiteral("WhatsApp"));
            _column->addWidget(whatsApp);
        }
        if (_canManage) {
            // The row offers the opposite status. An inactive customer gets "mark_active" in the
            // done colour, an active one "mark_inactive" in the failed colour.
            const bool inactive = fieldText(c, "status") == QLatin1String("inactive");
            const QColor colour = QColor::fromRgb(inactive ? StatusColors::done : StatusColors::failed);
            const QString status = inactive ? QStringLiteral("active") : QStringLiteral("inactive");
            // The handle is copied so the tap closes the sheet with `status` without going through
            // the sheet's `this`.
            const SheetHandle handle = _handle;
            Tile *row = actionRow(QStringLiteral("setStatus"),
                                  inactive ? QStringLiteral("mark_active") : QStringLiteral("mark_inactive"),
                                  inactive ? QStringLiteral("person") : QStringLiteral("person_off"), colour,
                                  [handle, status] { handle.close(status); }, this);
            _column->addWidget(row);
            // Held while a change of this customer's status is on its way or
            // being checked, also from a sheet opened before, saying why; it
            // then looks off as any held control, not in its colour.
            auto *held = new Busy(row, {row});
            // While held, the title takes the normal tone and the glyph the disabled text colour.
            // Otherwise both take the action's colour.
            const auto look = [row, colour, inactive](bool busy) {
                setTextTone(row->titleLabel(), busy ? TextTone::normal : inactive ? TextTone::done : TextTone::failed);
                if (auto *glyph = qobject_cast<GlyphView *>(row->leading()))
                    glyph->setColor(busy ? row->palette().color(QPalette::Disabled, QPalette::WindowText) : colour);
            };
            connect(held, &Busy::changed, row, look);
            // Follows the same WriteOf, "customers/status" with this customer's key, that
            // _setStatus posts and _controlsOf tracks.
            followWrite(held, WriteOf(QStringLiteral("customers/status"), fieldText(c, "key")), row);
            // Applies the current state now; the connection only covers later changes.
            look(held->isBusy());
        }
        _column->addStretch(1);
    }

    QJsonObject _customer;
    bool _canManage;
    SheetHandle _handle;
    QVBoxLayout *_column = nullptr;
};

} // namespace

CustomersScreen::CustomersScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("customersScreen"));
    _rows = new CustomerRows(this);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(pageBar(QStringLiteral("customers")));

    QScrollArea *scroll = newPageScroll(QStringLiteral("customerList"));
    auto *content = new QWidget;
    _column = new QVBoxLayout(content);
    // Wide desks get 24 pixel sides and narrow ones 16.
    const int side = Desk::wide ? 24 : 16;
    _column->setContentsMargins(side, 12, side, 24);
    _column->setSpacing(12);

    _search = new QLineEdit(content);
    _search->setObjectName(QStringLiteral("search"));
    setLook(_search, QStringLiteral("field"));
    _search->addAction(icon(QStringLiteral("search"), 20, Tone::muted), QLineEdit::LeadingPosition);
    // Every edit filters again, which resets the model and the view showing it.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) { _rows->setQuery(text); });
    _column->addWidget(_search);

    _summary = textLabel(QString(), bodyFont(13, QFont::DemiBold), content);
    _summary->setObjectName(QStringLiteral("summary"));
    setMuted(_summary);
    _column->addWidget(_summary);
    // The list is placed between the summary and the stretch; later rebuilds swap it in that slot.
    _buildList();
    _column->addStretch(1);
    scroll->setWidget(content);
    // Pulling down and LoadView's retry both run _load.
    new PullRefresh(scroll, [this] { _load(); });

    _body = new LoadView(scroll, [this] { _load(); });
    // The view of every customer: a change of one's status ends once this
    // list (and the customer's sheet open over it) shows what Velmora has.
    if (Writes *writes = Writes::instance())
        writes->showsRecord(this, QStringLiteral("customers"), QString(), [this] { return _load(); },
                            QStringLiteral("customers"));
    page->addWidget(_body, 1);

    // Renders the initial state before the first answer arrives.
    _render();
    _load();
}

CustomersScreen::~CustomersScreen() = default;

void CustomersScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // The model's texts are refreshed first, so the rebuilt list, which takes new headers,
        // shows the new language throughout.
        _rows->retranslate();
        _buildList();
        _render();
    }
}

void CustomersScreen::_buildList()
{
    // Resolves the row through the model's listing. An out-of-range row gives an empty object,
    // which _open ignores.
    const auto open = [this](int row) { _open(_rows->item(row)); };
    QWidget *list = nullptr;
    if (Desk::wide) {
        const auto t = [](const char *key) { return uiText(QLatin1String(key)); };
        list = new DeskModelTable({{t("customer"), 22},
                                   {t("phone"), 15},
                                   {t("times_paid"), 10, true},
                                   {t("total_paid"), 14, true, true},
                                   {t("last_payment"), 16},
                                   {t("status"), 10, false, true}},
                                  _rows, open, t("no_customers"));
    } else {
        // The dividers start under the name, past the badge.
        list = new ModelCard(_rows, new CustomerCardPainter, open, QStringLiteral("no_customers"),
                             QStringLiteral("noCustomers"), 64);
    }
    // The new list is kept in _list so the next rebuild swaps it out again.
    _list = swapWidget(_column, _list, list);
}

// Yields true when there is no AppState, when the screen gave no reply, or when a newer load is
// running. Otherwise it yields whether the reply was ok.
QCoro::Task<bool> CustomersScreen::_load()
{
    AppState *state = AppState::instance();
    if (!state)
        co_return true;
    // Each call takes a ticket. When two loads overlap, the older one's answer is dropped even if
    // it arrives last.
    const LoadOrder::Ticket ticket = _order.next();
    const auto reply = co_await whileAlive(this, state->api.get(QStringLiteral("customers")));
    if (!reply || !_order.newest(ticket))
        co_return true;
    if (reply->ok()) {
        _reply = reply->value();
        _error.reset();
        // Replaces every customer and relists them under the current query.
        _rows->setItems(fieldObjects(*_reply, "items"));
        // Velmora no longer lists the customer of the open sheet: nothing is
        // left to show or change, and it closes; else it shows what Velmora has.
        _sheet.listed(fieldObjects(*_reply, "items"));
    } else {
        // The last good reply is kept, so the list and summary stay as they were while LoadView
        // gets the error.
        _error = handleApiError(reply->error()).value_or(QString());
    }
    // Loading ends on success and failure alike.
    _loading = false;
    _render();
    co_return reply->ok();
}

QCoro::Task<> CustomersScreen::_open(QJsonObject customer)
{
    // can_manage comes from the reply, so nothing opens before a first load succeeds or for an
    // empty customer.
    if (!_reply || customer.isEmpty())
        co_return;
    const bool canManage = fieldTrue(*_reply, "can_manage");
    // The builder may run after the screen is gone, so it holds a guarded pointer.
    const QPointer<CustomersScreen> self(this);
    // Named: GCC destroys a temporary closure in a co_await expression twice.
    SheetBuilder builder = [self, customer, canManage](SheetHandle handle) -> QWidget * {
        auto *sheet = new CustomerSheet(customer, canManage, handle);
        const QPointer<CustomerSheet> shown(sheet);
        if (self)
            self->_sheet.open(handle, QStringLiteral("key"), customer.value(QStringLiteral("key")),
                              [shown](const QJsonObject &now) {
                                  if (shown)
                                      shown->show(now);
                              });
        return sheet;
    };
    const auto closed = co_await whileAlive(this, showSheet(std::move(builder), this));
    // Nothing happens when the screen is gone or the sheet closed without a status.
    if (!closed || !*closed)
        co_return;
    // The post's task is not awaited; _open ends while it runs.
    _setStatus(customer, (*closed)->toString());
}

QCoro::Task<> CustomersScreen::_setStatus(QJsonObject customer, QString status)
{
    AppState *state = AppState::instance();
    if (!state)
        co_return;
    // Named: GCC cannot keep an initializer list alive across a co_await.
    JsonBody body{{QStringLiteral("key"), fieldText(customer, "key")}, {QStringLiteral("status"), status}};
    // The writes load the customers again (a success, or no answer) and
    // hold the change until they have answered.
    const QString key = fieldText(customer, "key");
    // The ends join the screen, this key's write controls and the screen's write view.
    WriteEnds ends{this, _controlsOf(key), WriteView::of(this)};
    const auto reply = co_await postFrom(std::move(ends), WriteOf(QStringLiteral("customers/status"), key), std::move(body));
    // A toast appears only when the await produced a reply.
    if (reply)
        toastWrite(this, *reply);
}

WriteControls CustomersScreen::_controlsOf(const QString &key)
{
    // The first change of a key creates its Busy and controls, and later changes of the same
    // customer reuse them. Entries are never removed from _changes.
    auto found = _changes.constFind(key);
    if (found == _changes.constEnd())
        found = _changes.insert(key, writeControls(new Busy(this), WriteOf(QStringLiteral("customers/status"), key), nullptr));
    return *found;
}

void CustomersScreen::_render()
{
    // LoadView chooses between loading, error and content, showing content once any reply has
    // arrived.
    _body->present(_loading, _error, _reply.has_value());
    _search->setPlaceholderText(uiText(QStringLiteral("search_customers")));
    const QJsonObject reply = _reply.value_or(QJsonObject());
    // The count is every customer of the reply, not only those the search lists. For example, 42
    // customers fill customers_n with n = 42, followed by " · " and the revenue.
    const QString count = fill(uiText(QStringLiteral("customers_n")), {{QStringLiteral("n"), QString::number(_rows->total())}});
    _summary->setText(count + QStringLiteral(" · ") + money(fieldNumber(reply, "total_revenue")));
}

} // namespace velmora
