/*
 * Builds and fills the page of one event. The constructor lays out the fixed widgets once and
 * keeps pointers to them: the head, a link slot, four figure boxes, the sales switch, the ticket
 * types, the buyer search and rows, the edit button and the gate button. _render fills them from
 * the last reply held in _loaded, emptying and rebuilding only the pill, link and type layouts.
 * _load fetches events/view with the id and the current search, and a newest answer triggers
 * _render. The sales switch goes through _sales as a tracked write, and the writes reload the page
 * when it ends. Buyer row buttons open a call or a chat link.
 */
#include "selling/event_screen.h"

#include "core/app_state.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "core/url_value.h"
#include "core/writes.h"
#include "selling/event_buyers.h"
#include "selling/event_parts.h"
#include "selling/gate_screen.h"
#include "ui/common/form_save.h"
#include "ui/common/basic_views.h"
#include "ui/common/bind_text.h"
#include "ui/common/desk.h"
#include "ui/common/floating_button.h"
#include "ui/common/fonts.h"
#include "ui/common/icons.h"
#include "ui/common/links.h"
#include "ui/common/load_view.h"
#include "ui/common/model_rows.h"
#include "ui/common/page_scroll.h"
#include "ui/common/page_value.h"
#include "ui/common/pages.h"
#include "ui/common/pill.h"
#include "ui/common/section_title.h"
#include "ui/common/switch_button.h"
#include "ui/common/tile.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonValue>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmora {

namespace {

using events::card;
using events::clear;
using events::plainLabel;

QString number(const QJsonObject &object, const char *key)
{
    return textForm(QJsonValue(fieldNumber(object, key)));
}

// A key that is absent or null is not present; a zero value is present.
bool present(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return !value.isUndefined() && !value.isNull();
}



// A figure box: the value large in its colour over its label, small and muted.
class Box : public QFrame {
public:
    // The value label is named after labelKey so each figure can be found; its colour goes through
    // the WindowText palette role, and the label under it is muted.
    Box(const QString &labelKey, QRgb colour, QWidget *parent) : QFrame(parent)
    {
        setObjectName(QStringLiteral("card"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 14, 16, 14);
        column->setSpacing(4);
        _value = plainLabel(headingFont(22), this);
        _value->setObjectName(labelKey);
        QPalette palette = _value->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgb(colour));
        _value->setPalette(palette);
        _value->setForegroundRole(QPalette::WindowText);
        column->addWidget(_value);
        QLabel *label = plainLabel(bodyFont(12.5), this);
        setMuted(label);
        bindText(label, labelKey);
        column->addWidget(label);
    }
    QLabel *value() const { return _value; }

private:
    QLabel *_value = nullptr;
};

} // namespace

EventScreen::EventScreen(QString id, QWidget *parent) : QWidget(parent), _id(std::move(id))
{
    setObjectName(QStringLiteral("eventScreen"));
    // The buyer model is owned by the screen and exists before the rows view that shows it.
    _buyers = new events::BuyerRows(this);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    // The bar starts without a title; _render sets the event's title or the "events" word.
    _bar = pageBar(QString());
    page->addWidget(_bar);

    QScrollArea *scroll = newPageScroll(QStringLiteral("eventDetail"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    // The bottom margin leaves room for the content to scroll clear of the floating gate button.
    column->setContentsMargins(16, 12, 16, FloatingButton::kClearance);
    column->setSpacing(14);

    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    _where = plainLabel(bodyFont(14), content);
    _where->setObjectName(QStringLiteral("where"));
    setMuted(_where);
    head->addWidget(_where, 1);
    // _pill and _link start empty; _render empties them and refills them on each call.
    _pill = new QVBoxLayout;
    head->addLayout(_pill);
    column->addLayout(head);

    _link = new QVBoxLayout;
    _link->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_link);

    auto *boxes = new QGridLayout;
    boxes->setSpacing(10);
    // The four boxes sit two by two; only their value labels are kept, for _render to set.
    const auto box = [content](const char *key, QRgb colour) { return new Box(QLatin1String(key), colour, content); };
    Box *sold = box("tickets_sold", BrandColors::blue);
    Box *inside = box("inside_word", StatusColors::done);
    Box *takings = box("ticket_money", BrandColors::navy);
    Box *waiting = box("waiting_payment", StatusColors::waiting);
    boxes->addWidget(sold, 0, 0);
    boxes->addWidget(inside, 0, 1);
    boxes->addWidget(takings, 1, 0);
    boxes->addWidget(waiting, 1, 1);
    _sold = sold->value();
    _inside = inside->value();
    _money = takings->value();
    _waiting = waiting->value();
    column->addLayout(boxes);

    QFrame *salesCard = card(content);
    salesCard->setProperty("part", QStringLiteral("salesCard"));
    auto *salesColumn = new QVBoxLayout(salesCard);
    salesColumn->setContentsMargins(0, 4, 0, 4);
    _salesTile = new SwitchTile(QStringLiteral("ticket_sales_open"), QStringLiteral("ticket_sales_text"), salesCard);
    salesColumn->addWidget(_salesTile);
    // The switch shows what the service last sent: a turn goes back at once
    // and the reload brings the new position.
    _switching = new Busy(this, {_salesTile});
    // The click has already flipped the switch. Setting it back keeps the service's position on
    // screen until the reload, while _sales gets the position that was asked for.
    connect(_salesTile->toggle(), &SwitchButton::clicked, this, [this](bool open) {
        _salesTile->toggle()->setChecked(!open);
        _sales(open);
    });
    // A change of the sales on its way or being checked, also from this page
    // opened before: the switch held, saying why.
    _controls = writeControls(_switching, WriteOf(QStringLiteral("events/sales"), _id), _salesTile);
    column->addWidget(salesCard);

    auto *typesTitle = new SectionTitle(QString(), nullptr, content);
    bindText(typesTitle->titleLabel(), QStringLiteral("ticket_types"));
    column->addWidget(typesTitle);
    _types = new QVBoxLayout;
    _types->setSpacing(10);
    column->addLayout(_types);

    auto *buyersTitle = new SectionTitle(QString(), nullptr, content);
    bindText(buyersTitle->titleLabel(), QStringLiteral("buyers"));
    column->addWidget(buyersTitle);
    _search = new QLineEdit(content);
    _search->setObjectName(QStringLiteral("searchBuyers"));
    _search->addAction(icon(QStringLiteral("search"), 20, Tone::muted), QLineEdit::LeadingPosition);
    // The search runs only on Return, not on each keystroke; the text is read again on every later
    // reload.
    connect(_search, &QLineEdit::returnPressed, this, [this] { _load(); });
    column->addWidget(_search);
    // Either this note or the buyer card is shown, never both; _render chooses from the orders.
    _noBuyers = centredText(QStringLiteral("no_buyers"), bodyFont(14), true, content);
    _noBuyers->setObjectName(QStringLiteral("noBuyers"));
    column->addWidget(_noBuyers);
    QFrame *buyerCard = card(content);
    _buyerCard = buyerCard;
    auto *buyerColumn = new QVBoxLayout(buyerCard);
    buyerColumn->setContentsMargins(0, 4, 0, 4);
    _buyerRows = new ModelRows(_buyers, new events::BuyerPainter(this), {}, buyerCard);
    _buyerRows->setObjectName(QStringLiteral("buyers"));
    _buyerRows->setLines(ModelRows::Lines::between, 16);
    // The rects come from the painter, and the pressed index goes to _pressBuyer: 0 for call, 1
    // for send.
    _buyerRows->setRowButtons([](int, QSize size) { return events::BuyerPainter::buttonRects(size); },
                              [this](int row, int button) { _pressBuyer(row, button); });
    buyerColumn->addWidget(_buyerRows);
    column->addWidget(buyerCard);

    _edit = keyButton(QStringLiteral("edit_on_website"), ButtonKind::outlined, QStringLiteral("edit"), content);
    _edit->setObjectName(QStringLiteral("editOnWebsite"));
    connect(_edit, &QPushButton::clicked, this, [this] {
        // The id is URL-encoded into the website's query, with the tab set to edit.
        openSite(QStringLiteral("merchant/events?event=") + urlValue(_id) + QStringLiteral("&tab=edit"), this);
    });
    column->addWidget(_edit, 0, Qt::AlignLeft);
    column->addStretch(1);

    scroll->setWidget(content);
    // Pull to refresh and the load view's retry both run the same load with the current search.
    new PullRefresh(scroll, [this] { _load(); });
    _body = new LoadView(scroll, [this] { _load(); });
    // Opened again while a change of its sales is checked: said over a failed load too.
    _body->followWrite(WriteOf(QStringLiteral("events/sales"), _id).key());
    page->addWidget(deskNarrow(_body), 1);

    // The gate button starts out hidden or shown by _render, from the reply's can_checkin.
    _gate = new FloatingButton(QStringLiteral("qr_code_scanner"), QStringLiteral("scan_tickets"), this);
    _gate->setObjectName(QStringLiteral("scanTickets"));
    connect(_gate, &QPushButton::clicked, this, [this] { _openGate(); });

    // Loaded again by the writes when a change of its sales ends, done or
    // without an answer, which stays held (the switch too) until this load
    // has answered: the switch comes back as the service has it.
    if (Writes *writes = Writes::instance())
        writes->showsRecord(this, QStringLiteral("events"), _id, [this] { return _load(); });
    // Rendering before any reply lets the load view show its spinner while the first load runs.
    _render();
    _load();
}

EventScreen::~EventScreen() = default;

void EventScreen::changeEvent(QEvent *event)
{
    // The base handler runs first. On a language change the placeholder and every text built with
    // uiText are set again from the held reply.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        _search->setPlaceholderText(uiText(QStringLiteral("search_buyers")));
        _render();
    }
}

QCoro::Task<bool> EventScreen::_load()
{
    AppState *state = AppState::instance();
    // Without app state nothing is fetched, and the load counts as answered.
    if (!state)
        co_return true;
    // The id through the shared helper; the search form-encoded, sent as built.
    const QString path = QStringLiteral("events/view?id=") + urlValue(_id) + QStringLiteral("&q=") +
                         queryValue(_search->text().trimmed());
    // Each load takes a ticket; take later accepts the reply only if no newer load has begun, so
    // an older, slower answer is not rendered.
    const LoadOrder::Ticket ticket = _loaded.begin();
    const auto reply = co_await whileAlive(this, state->api.get(path));
    if (!reply)
        co_return true;
    // A stale reply is not rendered, but its ok status is still returned.
    if (_loaded.take(ticket, *reply))
        _render();
    co_return reply->ok();
}

QCoro::Task<> EventScreen::_sales(bool open)
{
    JsonBody body;
    body.emplace_back(QStringLiteral("id"), _id);
    // The service gets the position as "1" or "0".
    body.emplace_back(QStringLiteral("open"), open ? QStringLiteral("1") : QStringLiteral("0"));
    WriteEnds ends{this, _controls, WriteView::of(this)};
    const auto reply = co_await postFrom(std::move(ends), WriteOf(QStringLiteral("events/sales"), _id), std::move(body));
    // The writes load the page again.
    if (reply)
        toastWrite(this, *reply);
}

QCoro::Task<> EventScreen::_openGate()
{
    // The gate page gets the event's title from the last reply, or an empty title before any
    // reply.
    const QString title = _loaded.data ? fieldText(_loaded.data->value(QStringLiteral("event")).toObject(), "title") : QString();
    const auto closed = co_await whileAlive(this, pushForValue(this, new GateScreen(_id, title)));
    // Only when the gate page closed with a value is the page loaded again, to bring back new
    // inside counts.
    if (closed)
        _load();
}

void EventScreen::_pressBuyer(int row, int button)
{
    // A copy: opening a link may reload the page, which replaces the rows.
    const QJsonObject order = _buyers->order(row);
    // Button 0 calls the phone number; any other index sends the order's link by chat under the
    // buyer's name.
    if (button == 0)
        openUri(callLink(fieldText(order, "phone")), this);
    else
        openUri(chatLink(fieldText(order, "whatsapp"),
                         fieldText(order, "name") + QStringLiteral(": ") + fieldText(order, "link")),
                this);
}

void EventScreen::_render()
{
    // The load view shows its spinner, its failure, or the content, according to _loaded.
    _loaded.present(_body);
    // With no reply yet, every field reads from an empty object, so the texts come out empty and
    // the figures show fieldNumber's fallback.
    const QJsonObject reply = _loaded.data.value_or(QJsonObject());
    const QJsonObject event = reply.value(QStringLiteral("event")).toObject();
    const QString title = fieldText(event, "title");
    _bar->setTitle(title.isEmpty() ? uiText(QStringLiteral("events")) : title);
    _search->setPlaceholderText(uiText(QStringLiteral("search_buyers")));
    _where->setText(fieldText(event, "when") + QLatin1Char('\n') + fieldText(event, "venue"));
    clear(_pill);
    // The status pill appears only once a reply has come.
    if (_loaded.data)
        _pill->addWidget(new Pill(fieldText(event, "state_label"), events::stateColor(fieldText(event, "state"))), 0,
                         Qt::AlignTop | Qt::AlignRight);

    clear(_link);
    const QString link = fieldText(event, "link");
    // A link card is made only when the event has a link; otherwise the slot stays empty.
    if (!link.isEmpty()) {
        auto *card = new events::LinkCard(QStringLiteral("ticket_link"), link, QStringLiteral("link"));
        card->setProperty("part", QStringLiteral("ticketLink"));
        _link->addWidget(card);
    }

    _sold->setText(events::soldText(event));
    _inside->setText(number(event, "checked_in"));
    _money->setText(money(fieldNumber(event, "revenue")));
    _waiting->setText(number(reply, "waiting"));

    const QString state = fieldText(event, "state");
    const bool manage = fieldTrue(reply, "can_manage");
    // The switch's card is hidden from non-managers and for a cancelled or ended event.
    _salesTile->parentWidget()->setVisible(manage && state != QLatin1String("cancelled") &&
                                           state != QLatin1String("ended"));
    // The switch always shows the service's sales_open, which is why a click is turned back at
    // once.
    _salesTile->toggle()->setChecked(fieldTrue(event, "sales_open"));

    _renderTypes(fieldObjects(reply, "types"));

    const QList<QJsonObject> orders = fieldObjects(reply, "orders");
    _buyers->setOrders(orders);
    // An empty order list, a search with no match included, shows the note instead of the card.
    _noBuyers->setVisible(orders.isEmpty());
    _buyerCard->setVisible(!orders.isEmpty());

    _edit->setVisible(manage);
    _gate->setVisible(fieldTrue(reply, "can_checkin"));
}

void EventScreen::_renderTypes(const QList<QJsonObject> &types)
{
    // The type cards are rebuilt from scratch on every render.
    clear(_types);
    const auto t = [](const char *key) { return uiText(QLatin1String(key)); };
    for (const QJsonObject &type : types) {
        // The frame is made without a parent and gets one when it is added to _types.
        QFrame *frame = card(nullptr);
        frame->setProperty("part", QStringLiteral("ticketType"));
        auto *column = new QVBoxLayout(frame);
        column->setContentsMargins(0, 2, 0, 2);
        auto *tile = new Tile(QString(), QString(), frame);
        QString name = fieldText(type, "name");
        // A removed type stays listed, with the "removed" word after its name.
        if (fieldTrue(type, "removed"))
            name += QStringLiteral(" (") + t("removed") + QLatin1Char(')');
        tile->titleLabel()->setText(name);

        QStringList parts;
        const double price = fieldNumber(type, "price");
        parts << (price > 0 ? money(price) : t("free"));
        QString sold = t("sold_word") + QStringLiteral(": ") + number(type, "sold");
        // Without a quantity (absent or null) the sold count stands alone.
        if (present(type, "quantity"))
            sold += QStringLiteral(" / ") + number(type, "quantity");
        parts << sold;
        // Held tickets are mentioned only when there are some.
        if (fieldNumber(type, "held") > 0)
            parts << t("waiting_payment") + QStringLiteral(": ") + number(type, "held");
        tile->setSubtitle(parts.join(QStringLiteral(" · ")));

        QLabel *inside = plainLabel(bodyFont(13, QFont::DemiBold));
        inside->setObjectName(QStringLiteral("typeInside"));
        // No wrapping, so the count stays on one line at the tile's end.
        inside->setWordWrap(false);
        inside->setText(number(type, "checked_in") + QLatin1Char(' ') + t("inside_word"));
        setTextTone(inside, TextTone::done);
        tile->setTrailing(inside);
        column->addWidget(tile);
        _types->addWidget(frame);
    }
}

} // namespace velmora
