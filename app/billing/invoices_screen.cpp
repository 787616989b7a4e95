#include "billing/invoices_screen.h"

#include "billing/invoice_rows.h"
#include "billing/invoice_screen.h"
#include "billing/new_invoice_screen.h"
#include "core/app_state.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "core/url_value.h"
#include "ui/common/bind_text.h"
#include "ui/common/pick_chips.h"
#include "ui/common/desk.h"
#include "ui/common/desk_model_table.h"
#include "ui/common/floating_button.h"
#include "ui/common/fonts.h"
#include "ui/common/list_page.h"
#include "ui/common/load_view.h"
#include "ui/common/model_card.h"
#include "ui/common/model_rows.h"
#include "ui/common/page_value.h"
#include "ui/common/page_scroll.h"
#include "ui/common/pages.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmora {

namespace {

constexpr double kDefaultMinimum = 1000;

// A figure's value in size 15, drawn smaller when the card is too narrow for it.
class FitLabel : public QWidget {
public:
    explicit FitLabel(QWidget *parent) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(QFontMetrics(_font()).height());
    }

    void setText(const QString &text)
    {
        _text = text;
        setAccessibleName(text);
        update();
    }
    QString text() const { return _text; }
    void setColour(const QColor &colour)
    {
        _colour = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QFont font = _font();
        const int wide = QFontMetrics(font).horizontalAdvance(_text);
        if (wide > width() && wide > 0)
            font.setPixelSize(qMax(8, int(font.pixelSize() * qreal(width()) / wide)));
        painter.setFont(font);
        painter.setPen(_colour.isValid() ? _colour : currentColors().text);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, _text);
    }

private:
    static QFont _font()
    {
        QFont font = bodyFont(15, QFont::ExtraBold);
        font.setPixelSize(15);
        return font;
    }

    QString _text;
    QColor _colour;
};

// One of the three figures: its label, its value and a second line (a blank
// without one, so that the cards keep one height).
class Stat : public QFrame {
public:
    Stat(const QString &name, const QString &labelKey, QWidget *parent) : QFrame(parent)
    {
        setObjectName(QStringLiteral("card"));
        setProperty("stat", name);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(14, 12, 14, 12);
        column->setSpacing(4);
        _label = new QLabel(this);
        _label->setObjectName(QStringLiteral("label"));
        _label->setTextFormat(Qt::PlainText);
        _label->setFont(bodyFont(11.5));
        _label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMuted(_label);
        bindText(_label, labelKey);
        column->addWidget(_label);
        _value = new FitLabel(this);
        column->addWidget(_value);
        _below = new QLabel(this);
        _below->setObjectName(QStringLiteral("below"));
        _below->setTextFormat(Qt::PlainText);
        _below->setFont(bodyFont(12));
        setMuted(_below);
        column->addWidget(_below);
    }

    void present(const QString &value, const QString &below, const QColor &colour = {})
    {
        _value->setText(value);
        _value->setColour(colour);
        _below->setText(below.isEmpty() ? QStringLiteral(" ") : below);
    }

    QString value() const { return _value->text(); }
    QString below() const { return _below->text(); }

private:
    QLabel *_label = nullptr;
    FitLabel *_value = nullptr;
    QLabel *_below = nullptr;
};

QList<PickChips::Choice> filters()
{
    QList<PickChips::Choice> out;
    for (const char *filter : {"open", "overdue", "paid", "cancelled", "all"})
        out.append({QString::fromLatin1(filter), QStringLiteral("inv_") + QLatin1String(filter)});
    return out;
}

} // namespace

InvoicesScreen::InvoicesScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("invoicesScreen"));
    _rows = new InvoiceRows(this);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(pageBar(QStringLiteral("invoices")));

    _scroll = newPageScroll(QStringLiteral("invoiceList"));
    auto *content = new QWidget;
    _column = new QVBoxLayout(content);
    const int side = Desk::wide ? 24 : 16;
    _column->setContentsMargins(side, 12, side, FloatingButton::kClearance);
    _column->setSpacing(14);

    _stats = new QHBoxLayout;
    _stats->setSpacing(Desk::wide ? 12 : 8);
    _stats->addWidget(new Stat(QStringLiteral("unpaid"), QStringLiteral("unpaid"), content), 1);
    _stats->addWidget(new Stat(QStringLiteral("overdue"), QStringLiteral("overdue"), content), 1);
    _stats->addWidget(new Stat(QStringLiteral("paid_this_month"), QStringLiteral("paid_this_month"), content), 1);
    _column->addLayout(_stats);

    _chips = new PickChips(filters(), _filter, PickChips::Flow::scroll, content);
    _chips->setObjectName(QStringLiteral("filters"));
    connect(_chips, &PickChips::picked, this, [this](const QString &filter) { _choose(filter); });
    _column->addWidget(_chips);
    _buildList();
    _column->addStretch(1);
    _scroll->setWidget(content);
    new PullRefresh(_scroll, [this] { _load(); });

    _body = new LoadView(_scroll, [this] { _load(); });
    page->addWidget(_body, 1);

    _newButton = new FloatingButton(QStringLiteral("add"), QStringLiteral("new_invoice"), this);
    connect(_newButton, &QPushButton::clicked, this, [this] { _create(); });

    _render();
    _load();
}

InvoicesScreen::~InvoicesScreen() = default;

void InvoicesScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        _buildList();
        _render();
    }
}

void InvoicesScreen::_buildList()
{
    const auto open = [this](int row) { _open(row); };
    QWidget *list = nullptr;
    if (Desk::wide) {
        const auto t = [](const char *key) { return uiText(QLatin1String(key)); };
        auto *table = new DeskModelTable({{t("invoice_number"), 13}, {t("customer"), 24}, {t("due"), 15},
                                          {t("total"), 15, true}, {t("status"), 13}},
                                         _rows, open, t("no_invoices"));
        list = table;
    } else {
        list = new ModelCard(_rows, new InvoiceCardPainter, open, QStringLiteral("no_invoices"),
                             QStringLiteral("noInvoices"), 16);
    }
    _list = swapWidget(_column, _list, list);
}

QCoro::Task<> InvoicesScreen::_load()
{
    AppState *state = AppState::instance();
    if (!state)
        co_return;
    const auto reply =
        co_await whileAlive(this, state->api.get(QStringLiteral("invoices?status=") + urlValue(_filter)));
    if (!reply)
        co_return;
    if (reply->ok()) {
        _reply = reply->value();
        _error.reset();
        _rows->setItems(fieldObjects(*_reply, "items"));
    } else {
        _error = handleApiError(reply->error()).value_or(QString());
    }
    _loading = false;
    _render();
}

void InvoicesScreen::_choose(const QString &filter)
{
    _filter = filter;
    _load();
}

QCoro::Task<> InvoicesScreen::_create()
{
    const double minimum = _reply ? fieldNumber(*_reply, "minimum", kDefaultMinimum) : kDefaultMinimum;
    const auto closed = co_await whileAlive(this, pushForValue(this, new NewInvoiceScreen(minimum)));
    // Back from the form gives nothing: no message, no reload.
    if (!closed || !*closed)
        co_return;
    toast(this, (*closed)->toString());
    _load();
}

QCoro::Task<> InvoicesScreen::_open(int row)
{
    const QString id = _rows->id(row);
    // Awaited into a value of its own: as the operand of `!`, GCC 12 was seen
    // resuming a frame it had already let go when the page closed.
    const auto closed = co_await whileAlive(this, pushForValue(this, new InvoiceScreen(id)));
    if (!closed)
        co_return;
    // What was done there (sent, paid, cancelled) shows at once.
    _load();
}

void InvoicesScreen::_render()
{
    _body->present(_loading, _error, _reply.has_value());
    const QJsonObject stats = _reply ? _reply->value(QStringLiteral("stats")).toObject() : QJsonObject();
    const auto stat = [this](const char *name) {
        for (Stat *card : findChildren<Stat *>())
            if (card->property("stat").toString() == QLatin1String(name))
                return card;
        return static_cast<Stat *>(nullptr);
    };
    stat("unpaid")->present(money(fieldNumber(stats, "open_balance")), QString::number(fieldCount(stats, "open_count")));
    stat("overdue")->present(money(fieldNumber(stats, "overdue_balance")),
                          QString::number(fieldCount(stats, "overdue_count")), QColor::fromRgb(StatusColors::failed));
    stat("paid_this_month")->present(money(fieldNumber(stats, "paid_month")), QString(),
                                  QColor::fromRgb(StatusColors::done));
    _newButton->setVisible(_reply && fieldTrue(*_reply, "can_manage"));
}

} // namespace velmora
