/*
 * Lists the business's events as cards under a card with its events page link. The constructor
 * builds the bar with its scan button, a scroll column and the floating new-event button. _load
 * fetches "events", and a newest answer makes _render clear the column and rebuild it: nothing
 * before a reply, a prompt to choose an address when the reply has no link, or else the link card
 * followed by an empty note or one card per event. A card opens an EventScreen, and the list loads
 * again when that page gives a value; writes under "events" reload the list too.
 */
#include "selling/events_screen.h"

#include "core/app_state.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "selling/event_parts.h"
#include "selling/event_screen.h"
#include "selling/gate_screen.h"
#include "ui/common/form_save.h"
#include "ui/common/basic_views.h"
#include "ui/common/bind_text.h"
#include "ui/common/floating_button.h"
#include "ui/common/fonts.h"
#include "ui/common/glyph_view.h"
#include "ui/common/icons.h"
#include "ui/common/links.h"
#include "ui/common/load_view.h"
#include "ui/common/navigator.h"
#include "ui/common/page_scroll.h"
#include "ui/common/page_value.h"
#include "ui/common/pages.h"
#include "ui/common/picture_loader.h"
#include "ui/common/pill.h"
#include "ui/common/tap_frame.h"
#include "ui/common/theme.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

using events::clear;
using events::plainLabel;

// The card's banner, 8:3 across the card: the event's picture (a plain navy
// box while it loads or when it cannot be had), or without one a navy to
// blue band with a ticket.
class Banner : public QWidget {
public:
    Banner(const QString &address, QWidget *parent) : QWidget(parent), _address(address)
    {
        // The width expands, and the height follows it through heightForWidth.
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // The "shows" property tracks which of the three looks the banner has; it is set again
        // when a picture arrives.
        setProperty("shows", shows());
        if (!_address.isEmpty())
            _load(_address);
    }

    bool hasHeightForWidth() const override { return true; }
    // 8:3, so a banner 400 wide is 150 high.
    int heightForWidth(int width) const override { return width * 3 / 8; }
    QSize sizeHint() const override { return QSize(320, 120); }
    // "band" without a picture, "navy" until one shows, "picture".
    QString shows() const
    {
        return _address.isEmpty() ? QStringLiteral("band") : _picture.isNull() ? QStringLiteral("navy") : QStringLiteral("picture");
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Without an address: a left-to-right gradient with a ticket icon at half the height,
        // capped at 56. At 120 high that gives min(56, 60) = 56.
        if (_address.isEmpty()) {
            QLinearGradient band(rect().topLeft(), rect().topRight());
            band.setColorAt(0, QColor::fromRgb(BrandColors::navy));
            band.setColorAt(1, QColor::fromRgb(BrandColors::blue));
            painter.fillRect(rect(), band);
            paintIcon(&painter, QRectF(rect()), QStringLiteral("confirmation_number"), qMin(56, height() / 2),
                      QColor(255, 255, 255, 200));
            return;
        }
        // Navy under the picture, and alone while the picture loads or after it fails.
        painter.fillRect(rect(), QColor::fromRgb(BrandColors::navy));
        if (_picture.isNull())
            return;
        // Covering the banner, cut to it and centred.
        const QSizeF picture = _picture.size();
        // The larger of the two ratios makes the picture cover both sides. For a 1000×1000 picture
        // on a 400×150 banner: scale max(0.4, 0.15) = 0.4, source 1000×375, y offset (1000 - 375)
        // / 2 = 312.5.
        const qreal scale = qMax(width() / picture.width(), height() / picture.height());
        const QSizeF shown(width() / scale, height() / scale);
        const QRectF source(QPointF((picture.width() - shown.width()) / 2, (picture.height() - shown.height()) / 2), shown);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(rect()), _picture, source);
    }

private:
    QCoro::Task<> _load(QString address)
    {
        // Asked at 1200×450, the banner's own 8:3 ratio; the result is empty when the banner went
        // away or nothing loaded.
        const auto picture = co_await whileAlive(this, loadPicture(address, QSize(1200, 450)));
        // No picture: the banner stays navy.
        if (!picture)
            co_return;
        _picture = *picture;
        setProperty("shows", shows());
        update();
    }

    QString _address;
    QImage _picture;
};

// One figure of a card: a small blue icon and its text.
QWidget *figure(const QString &iconName, const QString &text, const char *name, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(new GlyphView(iconName, 16, QColor::fromRgb(BrandColors::blue), box));
    QLabel *label = plainLabel(bodyFont(13, QFont::DemiBold), box);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(false);
    label->setText(text);
    row->addWidget(label);
    return box;
}

// An event of the list: banner, title with its status, when and where, and
// its three figures.
class EventCard : public TapFrame {
public:
    EventCard(const QJsonObject &event, QWidget *parent) : TapFrame(parent)
    {
        setObjectName(QStringLiteral("card"));
        // Each card carries its event's id as a property, so it can be found by id.
        setProperty("eventId", fieldId(event, "id"));
        auto *column = new QVBoxLayout(this);
        // The banner sits one pixel in from the card's edges; the body below adds its own side
        // padding.
        column->setContentsMargins(1, 1, 1, 14);
        column->setSpacing(8);
        // An event without an image gives an empty address, and so the gradient band.
        auto *banner = new Banner(fieldText(event, "image"), this);
        banner->setObjectName(QStringLiteral("banner"));
        column->addWidget(banner);

        auto *body = new QVBoxLayout;
        body->setContentsMargins(15, 4, 15, 0);
        body->setSpacing(6);
        auto *head = new QHBoxLayout;
        head->setSpacing(10);
        QLabel *title = plainLabel(bodyFont(16, QFont::Bold), this);
        title->setObjectName(QStringLiteral("eventTitle"));
        title->setText(fieldText(event, "title"));
        head->addWidget(title, 1);
        auto *pill = new Pill(fieldText(event, "state_label"), events::stateColor(fieldText(event, "state")), this);
        head->addWidget(pill, 0, Qt::AlignTop);
        body->addLayout(head);

        QLabel *where = plainLabel(bodyFont(13), this);
        where->setObjectName(QStringLiteral("eventWhere"));
        where->setText(fieldText(event, "when") + QStringLiteral(" · ") + fieldText(event, "venue"));
        setMuted(where);
        body->addWidget(where);

        auto *figures = new QHBoxLayout;
        figures->setSpacing(16);
        figures->addWidget(figure(QStringLiteral("confirmation_number"),
                                  events::soldText(event) + QLatin1Char(' ') + uiText(QStringLiteral("tickets_word")),
                                  "sold", this));
        figures->addWidget(figure(QStringLiteral("payments"), money(fieldNumber(event, "revenue")), "revenue", this));
        figures->addWidget(figure(QStringLiteral("login"),
                                  textForm(QJsonValue(fieldNumber(event, "checked_in"))) + QLatin1Char(' ') +
                                      uiText(QStringLiteral("inside_word")),
                                  "checkedIn", this));
        figures->addStretch(1);
        body->addLayout(figures);
        column->addLayout(body);
    }
};


} // namespace

EventsScreen::EventsScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("eventsScreen"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    // The scan button in the bar is shown by _render only with check-in rights and at least one
    // event.
    _scan = flatIconButton(QStringLiteral("qr_code_scanner"), QStringLiteral("scan_tickets"));
    _scan->setObjectName(QStringLiteral("scanTickets"));
    connect(_scan, &QToolButton::clicked, this, [this] { _openGate(); });
    page->addWidget(pageBar(QStringLiteral("events"), {_scan}));

    QScrollArea *scroll = newPageScroll(QStringLiteral("eventList"));
    auto *content = new QWidget;
    _column = new QVBoxLayout(content);
    _column->setContentsMargins(16, 12, 16, FloatingButton::kClearance);
    _column->setSpacing(14);
    scroll->setWidget(content);
    new PullRefresh(scroll, [this] { _load(); });
    _body = new LoadView(scroll, [this] { _load(); });
    // A finished write under "events" reloads the list.
    onWritten(this, {QStringLiteral("events")}, [this] { _load(); });
    page->addWidget(_body, 1);

    _newButton = new FloatingButton(QStringLiteral("add"), QStringLiteral("new_event"), this);
    _newButton->setObjectName(QStringLiteral("newEvent"));
    // New events are made on the website, not in the app.
    connect(_newButton, &QPushButton::clicked, this, [this] { openSite(QStringLiteral("merchant/events?new=1"), this); });

    _render();
    _load();
}

void EventsScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        _render();
}

QCoro::Task<> EventsScreen::_load()
{
    AppState *state = AppState::instance();
    if (!state)
        co_return;
    // The ticket lets only the newest load's answer be taken; older answers are dropped without
    // rendering.
    const LoadOrder::Ticket ticket = _loaded.begin();
    const auto reply = co_await whileAlive(this, state->api.get(QStringLiteral("events")));
    // The reply is empty when the screen went away during the wait.
    if (!reply || !_loaded.take(ticket, *reply))
        co_return;
    _render();
}

QCoro::Task<> EventsScreen::_open(QString id)
{
    // The list reloads only when the event page closed with a value.
    const auto closed = co_await whileAlive(this, pushForValue(this, new EventScreen(id)));
    if (!closed)
        co_return;
    _load();
}

QCoro::Task<> EventsScreen::_openGate()
{
    // The gate opens without an event id or title, and nothing is reloaded after it.
    co_await whileAlive(this, pushForValue(this, new GateScreen(QString(), QString())));
}

void EventsScreen::_chooseAddress()
{
    // The stack goes back to its first page before the "scan" tab is chosen, so the address is
    // chosen from the tab's own start.
    if (Navigator *navigator = Navigator::nearest(this))
        navigator->popToFirst();
    if (AppState *state = AppState::instance())
        state->goTab(QStringLiteral("scan"));
}

void EventsScreen::_render()
{
    _loaded.present(_body);
    const QJsonObject reply = _loaded.data.value_or(QJsonObject());
    const QString link = fieldText(reply, "link");
    const QList<QJsonObject> list = fieldObjects(reply, "events");
    _scan->setVisible(fieldTrue(reply, "can_checkin") && !list.isEmpty());
    // The new-event button needs both the right to manage and an events address.
    _newButton->setVisible(fieldTrue(reply, "can_manage") && !link.isEmpty());

    // Everything in the column, spacings and the stretch included, is rebuilt on each render.
    clear(_column);
    QWidget *content = _column->parentWidget();
    if (!_loaded.data) {
        // Nothing to show yet: the load view shows the spinner or the failure.
    } else if (link.isEmpty()) {
        // Events live at the business's own address: none is listed before it is chosen.
        _column->addSpacing(32);
        _column->addWidget(new GlyphView(QStringLiteral("alternate_email"), 48, Tone::muted, content), 0,
                           Qt::AlignHCenter);
        QLabel *why = centredText(QStringLiteral("events_no_address"), bodyFont(14), true, content);
        why->setObjectName(QStringLiteral("noAddress"));
        _column->addWidget(why);
        QPushButton *choose = keyButton(QStringLiteral("choose_my_address"), ButtonKind::filled, {}, content);
        choose->setObjectName(QStringLiteral("chooseAddress"));
        connect(choose, &QPushButton::clicked, this, [this] { _chooseAddress(); });
        _column->addWidget(choose, 0, Qt::AlignHCenter);
    } else {
        auto *page = new events::LinkCard(QStringLiteral("your_events_page"), link,
                                          QStringLiteral("confirmation_number"), content);
        page->setProperty("part", QStringLiteral("eventsPage"));
        _column->addWidget(page);
        if (list.isEmpty()) {
            _column->addSpacing(24);
            _column->addWidget(new GlyphView(QStringLiteral("confirmation_number"), 44, Tone::muted, content), 0,
                               Qt::AlignHCenter);
            QLabel *none = centredText(QStringLiteral("no_events"), bodyFont(14), true, content);
            none->setObjectName(QStringLiteral("noEvents"));
            _column->addWidget(none);
        }
        for (const QJsonObject &event : list) {
            auto *card = new EventCard(event, content);
            const QString id = fieldId(event, "id");
            // The id is captured by value, so each card opens its own event even after the list is
            // rebuilt.
            card->setAction([this, id] { _open(id); });
            _column->addWidget(card);
        }
    }
    // The stretch keeps the cards at the top when they are fewer than the page height.
    _column->addStretch(1);
}

} // namespace velmora
