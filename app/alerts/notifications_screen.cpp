#include "alerts/notifications_screen.h"

#include "core/app_state.h"
#include "core/screens.h"
#include "ui/common/desk.h"
#include "ui/common/fonts.h"
#include "ui/common/glyph_view.h"
#include "ui/common/icons.h"
#include "ui/common/links.h"
#include "ui/common/load_error.h"
#include "ui/common/navigator.h"
#include "ui/common/spinner.h"
#include "ui/common/tab_bar.h"
#include "ui/common/theme.h"
#include "ui/common/ui_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonValue>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <functional>
#include <limits>

namespace velmora {

namespace {

constexpr int kPullDistance = 64; // pixels dragged down past the top
constexpr int kPullWheel = 120;   // one wheel notch past the top
constexpr int kPullPauseMs = 600; // wheel events this soon after a pull belong to it

QString text(const QJsonObject &item, const char *field)
{
    const QJsonValue value = item.value(QLatin1String(field));
    return value.isString() ? value.toString() : QString();
}

// The entry's id as text, also when the service sent a number.
QString idOf(const QJsonObject &item)
{
    const QJsonValue value = item.value(QLatin1String("id"));
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    return value.isString() ? value.toString() : QString();
}

bool unread(const QJsonObject &item)
{
    return item.value(QLatin1String("unread")) == QJsonValue(true);
}

QColor toneColour(const QString &tone)
{
    if (tone == QLatin1String("green"))
        return QColor::fromRgb(StatusColors::done);
    if (tone == QLatin1String("red"))
        return QColor::fromRgb(StatusColors::failed);
    if (tone == QLatin1String("amber"))
        return QColor::fromRgb(StatusColors::waiting);
    return QColor::fromRgb(StatusColors::progress);
}

int unreadCount(const QJsonObject &reply)
{
    const QJsonValue value = reply.value(QLatin1String("unread"));
    if (!value.isDouble())
        return 0;
    const double count = std::trunc(value.toDouble());
    if (!std::isfinite(count))
        return 0;
    return int(std::clamp(count, 0.0, double(std::numeric_limits<int>::max())));
}

// Marks one entry read on the service (all of them with the empty id) and
// takes the unread count it answers. Every failure is ignored.
QCoro::Task<> markRead(QString id)
{
    QPointer<AppState> state = AppState::instance();
    if (!state)
        co_return;
    JsonBody body;
    body.emplace_back(QStringLiteral("id"), id);
    const ApiResult reply = co_await state->api.post(QStringLiteral("notifications/read"), std::move(body));
    if (state && reply.ok())
        state->setUnread(unreadCount(*reply));
}

// Only pages of the web leave the app from here.
QCoro::Task<> openPage(QString url)
{
    const std::optional<QUrl> link = allowedLink(url);
    if (!link || link->scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        co_return;
    co_await openUri(url);
}

// The tone's round badge with its bell.
class ToneBadge : public QWidget {
public:
    explicit ToneBadge(QWidget *parent) : QWidget(parent) { setFixedSize(40, 40); }
    void setColour(const QColor &colour)
    {
        _colour = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tint = _colour;
        tint.setAlphaF(0.12f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawEllipse(rect());
        paintIcon(&painter, rect(), QStringLiteral("notifications"), 20, _colour);
    }

private:
    QColor _colour;
};

class UnreadDot : public QWidget {
public:
    explicit UnreadDot(QWidget *parent) : QWidget(parent) { setFixedSize(10, 10); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgb(StatusColors::progress));
        painter.drawEllipse(rect());
    }
};

// One entry: the tone badge, the title, the text and the time; unread ones
// tinted toward blue with a dot at the end.
class NoteCard : public QFrame {
public:
    NoteCard(std::function<void()> onTap, QWidget *parent) : QFrame(parent), _onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("noteCard"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(14);
        _badge = new ToneBadge(this);
        row->addWidget(_badge, 0, Qt::AlignTop);

        auto *column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(3);
        _title = label(14.5);
        _text = label(13.5);
        _when = label(12);
        setMuted(_when);
        column->addWidget(_title);
        column->addWidget(_text);
        column->addWidget(_when);
        row->addLayout(column, 1);

        _dot = new UnreadDot(this);
        row->addWidget(_dot, 0, Qt::AlignVCenter);
    }

    void present(const QJsonObject &entry)
    {
        _unread = unread(entry);
        _title->setText(text(entry, "title"));
        _title->setFont(bodyFont(14.5, _unread ? QFont::ExtraBold : QFont::DemiBold));
        _text->setText(text(entry, "text"));
        _text->setVisible(!_text->text().isEmpty());
        _when->setText(text(entry, "when"));
        _when->setVisible(!_when->text().isEmpty());
        _badge->setColour(toneColour(text(entry, "tone")));
        _dot->setVisible(_unread);
        _restyle();
    }

    QLabel *titleLabel() const { return _title; }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        _pressedAt = event->globalPosition().toPoint();
        QFrame::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A drag (pulling the list down) is no tap.
        const bool moved = (event->globalPosition().toPoint() - _pressedAt).manhattanLength() > 12;
        if (event->button() == Qt::LeftButton && !moved && rect().contains(event->position().toPoint()) && _onTap)
            _onTap();
        QFrame::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
            _onTap) {
            _onTap();
            return;
        }
        QFrame::keyPressEvent(event);
    }
    void changeEvent(QEvent *event) override
    {
        QFrame::changeEvent(event);
        if (event->type() == QEvent::PaletteChange)
            _restyle();
    }

private:
    QLabel *label(qreal size)
    {
        auto *out = new QLabel(this);
        out->setTextFormat(Qt::PlainText);
        out->setWordWrap(true);
        out->setFont(bodyFont(size));
        return out;
    }

    void _restyle()
    {
        const ThemeColors colours = currentColors();
        const QColor fill = _unread ? mix(colours.surface, QColor::fromRgb(StatusColors::progress), 0.07)
                                    : colours.surface;
        const QString sheet = QStringLiteral("QFrame#noteCard { background: %1; border: 1px solid %2; border-radius: 18px; }")
                                  .arg(cssColor(fill), cssColor(colours.cardBorder));
        if (styleSheet() != sheet)
            setStyleSheet(sheet);
    }

    std::function<void()> _onTap;
    ToneBadge *_badge = nullptr;
    QLabel *_title = nullptr;
    QLabel *_text = nullptr;
    QLabel *_when = nullptr;
    UnreadDot *_dot = nullptr;
    bool _unread = false;
    QPoint _pressedAt;
};

} // namespace

NotificationsScreen::NotificationsScreen(QWidget *parent) : QWidget(parent)
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // App bar: back while the page is not its navigator's first, the title,
    // and "mark all read" while something loaded is unread.
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("appBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setMinimumHeight(56);
    bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(4, 4, 12, 4);
    barRow->setSpacing(0);
    _back = newBackButton(bar);
    barRow->addWidget(_back);
    barRow->addSpacing(16);
    auto *title = new QLabel(uiText(QStringLiteral("notifications")), bar);
    title->setObjectName(QStringLiteral("appBarTitle"));
    title->setTextFormat(Qt::PlainText);
    barRow->addWidget(title, 1);
    _markAll = new QPushButton(uiText(QStringLiteral("mark_all_read")), bar);
    _markAll->setObjectName(QStringLiteral("markAllRead"));
    setButtonKind(_markAll, ButtonKind::text);
    _markAll->hide();
    connect(_markAll, &QPushButton::clicked, this, [this] { _readAll(); });
    barRow->addWidget(_markAll);
    page->addWidget(bar);

    _stack = new QStackedWidget;

    auto *spinnerPage = new QWidget;
    auto *spinnerBox = new QVBoxLayout(spinnerPage);
    spinnerBox->addWidget(new Spinner(36, 3.5, std::nullopt, spinnerPage), 0, Qt::AlignCenter);
    _spinner = spinnerPage;
    _stack->addWidget(_spinner);

    _errorPage = new QWidget;
    auto *errorBox = new QVBoxLayout(_errorPage);
    errorBox->setContentsMargins(0, 0, 0, 0);
    _stack->addWidget(_errorPage);

    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("notificationList"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(8);

    _empty = new QWidget(content);
    auto *emptyBox = new QVBoxLayout(_empty);
    emptyBox->setContentsMargins(24, 64, 24, 24);
    emptyBox->setSpacing(12);
    emptyBox->addWidget(new GlyphView(QStringLiteral("notifications_off"), 52, Tone::muted, _empty), 0,
                        Qt::AlignHCenter);
    auto *emptyText = new QLabel(uiText(QStringLiteral("no_notifications")), _empty);
    emptyText->setObjectName(QStringLiteral("noNotifications"));
    emptyText->setTextFormat(Qt::PlainText);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyText->setWordWrap(true);
    setMuted(emptyText);
    emptyBox->addWidget(emptyText);
    column->addWidget(_empty);

    _cardColumn = new QVBoxLayout;
    _cardColumn->setContentsMargins(0, 0, 0, 0);
    _cardColumn->setSpacing(8);
    column->addLayout(_cardColumn);

    _showMore = new QPushButton(uiText(QStringLiteral("show_more")), content);
    _showMore->setObjectName(QStringLiteral("showMore"));
    setButtonKind(_showMore, ButtonKind::text);
    connect(_showMore, &QPushButton::clicked, this, [this] { _load(true); });
    column->addWidget(_showMore, 0, Qt::AlignHCenter);
    column->addStretch(1);
    _scroll->setWidget(content);
    _scroll->viewport()->installEventFilter(this);
    content->installEventFilter(this);
    _stack->addWidget(_scroll);

    page->addWidget(deskNarrow(_stack), 1);

    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(f5, &QShortcut::activated, this, [this] { _refresh(); });

    _render();
    _refresh();
}

NotificationsScreen::~NotificationsScreen() = default;

void NotificationsScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _followNavigator();
}

void NotificationsScreen::_followNavigator()
{
    Navigator *navigator = Navigator::nearest(parentWidget());
    if (navigator != _navigator) {
        if (_navigator)
            disconnect(_navigator, nullptr, this, nullptr);
        _navigator = navigator;
        if (navigator)
            connect(navigator, &Navigator::stackChanged, this, [this] { _followNavigator(); });
    }
    QWidget *page = this;
    while (page && page->parentWidget() != navigator)
        page = page->parentWidget();
    _back->setVisible(navigator && page && navigator->pages().indexOf(page) > 0);
}

bool NotificationsScreen::eventFilter(QObject *watched, QEvent *event)
{
    QScrollBar *bar = _scroll->verticalScrollBar();
    const bool atTop = bar->value() <= bar->minimum();
    switch (event->type()) {
    case QEvent::Wheel: {
        const int delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
        if (!atTop || delta <= 0) {
            _pullDelta = 0;
            break;
        }
        // Past the top: the wheel pulls the list down.
        if (_lastPull.isValid() && _lastPull.elapsed() < kPullPauseMs) {
            _lastPull.restart();
            break;
        }
        _pullDelta += delta;
        if (_pullDelta >= kPullWheel) {
            _pullDelta = 0;
            _lastPull.restart();
            _refresh();
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        _dragging = mouse->button() == Qt::LeftButton && atTop;
        _dragStart = mouse->globalPosition().toPoint();
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (_dragging && mouse->globalPosition().toPoint().y() - _dragStart.y() >= kPullDistance)
            _refresh();
        _dragging = false;
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void NotificationsScreen::_refresh()
{
    if (_refreshing)
        return;
    _load(false);
}

QCoro::Task<> NotificationsScreen::_load(bool more)
{
    // One page at a time: a second "show more" while one loads does nothing.
    if (more && _loadingMore)
        co_return;
    QPointer<AppState> state = AppState::instance();
    if (!state)
        co_return;
    QPointer<NotificationsScreen> self(this);
    const qsizetype offset = more ? _items.size() : 0;
    const quint64 freshLoads = more ? _freshLoads : ++_freshLoads;
    if (more)
        _loadingMore = true;
    else
        _refreshing = true;
    _render();

    const ApiResult reply = co_await state->api.get(QStringLiteral("notifications?offset=") + QString::number(offset));
    if (!self)
        co_return;
    if (more)
        _loadingMore = false;
    else if (freshLoads == _freshLoads)
        _refreshing = false;

    if (!reply.ok()) {
        const std::optional<QString> message = handleApiError(reply.error());
        if (!self)
            co_return;
        _error = message.value_or(QString());
        _loading = false;
        _render();
        co_return;
    }
    // A page asked for before a fresh load began would not fit the new list.
    if (more && freshLoads != _freshLoads) {
        _render();
        co_return;
    }

    QList<QJsonObject> entries;
    for (const QJsonValue &item : reply->value(QLatin1String("items")).toArray())
        if (item.isObject())
            entries.append(item.toObject());
    if (more)
        _items.append(entries);
    else
        _items = entries;
    _hasMore = reply->value(QLatin1String("has_more")) == QJsonValue(true);
    _loading = false;
    _error.reset();
    _syncCards(!more);
    _render();
    if (state)
        state->setUnread(unreadCount(*reply));
}

void NotificationsScreen::_syncCards(bool rebuilt)
{
    if (rebuilt) {
        for (QWidget *card : std::as_const(_cards))
            delete card;
        _cards.clear();
    }
    while (_cards.size() < _items.size()) {
        const qsizetype index = _cards.size();
        auto *card = new NoteCard([this, index] { _open(int(index)); }, _cardColumn->parentWidget());
        _cardColumn->addWidget(card);
        _cards.append(card);
    }
    for (qsizetype i = 0; i < _items.size(); ++i)
        static_cast<NoteCard *>(_cards[i])->present(_items[i]);
}

void NotificationsScreen::_render()
{
    if (_loading) {
        _stack->setCurrentWidget(_spinner);
    } else if (_error && _items.isEmpty()) {
        if (!_loadError || _loadError->messageLabel()->text() != *_error) {
            delete _loadError;
            _loadError = new LoadError(*_error, [this] { _refresh(); }, _errorPage);
            _errorPage->layout()->addWidget(_loadError);
        }
        _loadError->retryButton()->setEnabled(!_refreshing);
        _stack->setCurrentWidget(_errorPage);
    } else {
        _stack->setCurrentWidget(_scroll);
    }
    _empty->setVisible(_items.isEmpty());
    _showMore->setVisible(_hasMore && !_items.isEmpty());
    _showMore->setEnabled(!_loadingMore);
    bool anyUnread = false;
    for (const QJsonObject &item : std::as_const(_items))
        anyUnread = anyUnread || unread(item);
    _markAll->setVisible(anyUnread);
}

void NotificationsScreen::_open(int index)
{
    if (index < 0 || index >= _items.size())
        return;
    QJsonObject &entry = _items[index];
    if (unread(entry)) {
        entry.insert(QStringLiteral("unread"), false);
        static_cast<NoteCard *>(_cards[index])->present(entry);
        _render();
        markRead(idOf(entry));
    }

    const QString url = text(entry, "url");
    const AppState *state = AppState::instance();
    auto may = [state](const char *permission) { return state && state->can(QLatin1String(permission)); };
    QWidget *screen = nullptr;
    if (url.contains(QLatin1String("merchant/shop")) && may("links.view"))
        screen = newScreen(QStringLiteral("shop"));
    else if (url.contains(QLatin1String("merchant/events")) && may("events.view"))
        screen = newScreen(QStringLiteral("events"));
    else if (url.contains(QLatin1String("merchant/parts")) && may("parts.view"))
        screen = newScreen(QStringLiteral("parts"));
    else if (url.contains(QLatin1String("merchant/payouts")) && may("withdraw"))
        screen = newScreen(QStringLiteral("payouts"));

    if (screen) {
        if (Navigator *navigator = Navigator::nearest(this))
            navigator->push(screen);
        else
            delete screen;
    } else if (!url.isEmpty()) {
        openPage(url);
    }
}

void NotificationsScreen::_readAll()
{
    for (QJsonObject &item : _items)
        item.insert(QStringLiteral("unread"), false);
    _syncCards(false);
    _render();
    markRead(QString());
}

} // namespace velmora
