#include "alerts/notifications_screen.h"

#include "core/app_state.h"
#include "core/json_fields.h"
#include "core/screens.h"
#include "ui/common/bind_text.h"
#include "ui/common/desk.h"
#include "ui/common/focus_mark.h"
#include "ui/common/fonts.h"
#include "ui/common/glyph_view.h"
#include "ui/common/icons.h"
#include "ui/common/links.h"
#include "ui/common/load_view.h"
#include "ui/common/page_scroll.h"
#include "ui/common/pages.h"
#include "ui/common/theme.h"
#include "ui/common/tint_circle.h"
#include "ui/common/wait.h"
#include "ui/common/wrap_label.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QStyle>
#include <QVBoxLayout>

#include <functional>

namespace velmora {

namespace {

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

// Marks one entry read on the service (all of them with the empty id) and
// takes the unread count it answers. Every failure is ignored.
QCoro::Task<> markRead(QString id)
{
    AppState *state = AppState::instance();
    if (!state)
        co_return;
    JsonBody body;
    body.emplace_back(QStringLiteral("id"), id);
    const auto reply =
        co_await whileAlive(state, state->api.postNotAWrite(QStringLiteral("notifications/read"), std::move(body)));
    if (reply && reply->ok())
        state->setUnread(fieldCount(reply->value(), "unread"));
}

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
// tinted toward blue (the theme's noteCard rules) with a dot at the end.
// Up and Down run `onStep` with -1 and 1.
class NoteCard : public QFrame {
public:
    NoteCard(std::function<void()> onTap, std::function<void(int)> onStep, QWidget *parent)
        : QFrame(parent), _onTap(std::move(onTap)), _onStep(std::move(onStep))
    {
        setObjectName(QStringLiteral("noteCard"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        markFocus(this, 16);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(14);
        _badge = new TintCircle(QStringLiteral("notifications"), QColor(), 40, 20, this);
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

    // The id of the entry shown.
    const QString &id() const { return _id; }

    void present(const QJsonObject &entry)
    {
        _id = fieldId(entry, "id");
        const bool unread = fieldTrue(entry, "unread");
        _title->setText(fieldText(entry, "title"));
        _title->setFont(bodyFont(14.5, unread ? QFont::ExtraBold : QFont::DemiBold));
        _text->setText(fieldText(entry, "text"));
        _text->setVisible(!_text->text().isEmpty());
        _when->setText(fieldText(entry, "when"));
        _when->setVisible(!_when->text().isEmpty());
        _badge->setColor(toneColour(fieldText(entry, "tone")));
        _dot->setVisible(unread);
        if (property("unread").toBool() != unread) {
            setProperty("unread", unread);
            style()->unpolish(this);
            style()->polish(this);
        }
    }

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
        if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && _onStep) {
            _onStep(event->key() == Qt::Key_Up ? -1 : 1);
            return;
        }
        QFrame::keyPressEvent(event);
    }

private:
    QLabel *label(qreal size)
    {
        // Inside a long word too: a title from the service never widens the card.
        auto *out = new WrapLabel(QString(), this);
        out->setFont(bodyFont(size));
        return out;
    }

    std::function<void()> _onTap;
    std::function<void(int)> _onStep;
    QString _id;
    TintCircle *_badge = nullptr;
    QLabel *_title = nullptr;
    QLabel *_text = nullptr;
    QLabel *_when = nullptr;
    UnreadDot *_dot = nullptr;
    QPoint _pressedAt;
};

} // namespace

NotificationsScreen::NotificationsScreen(QWidget *parent) : QWidget(parent)
{
    _refreshing = new Busy(this);
    _loadingMore = new Busy(this);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    _markAll = new QPushButton;
    _markAll->setObjectName(QStringLiteral("markAllRead"));
    bindText(_markAll, QStringLiteral("mark_all_read"));
    setButtonKind(_markAll, ButtonKind::text);
    _markAll->hide();
    connect(_markAll, &QPushButton::clicked, this, [this] { _readAll(); });
    page->addWidget(pageBar(QStringLiteral("notifications"), {_markAll}));

    _scroll = newPageScroll(QStringLiteral("notificationList"));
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
    auto *emptyText = new QLabel(_empty);
    emptyText->setObjectName(QStringLiteral("noNotifications"));
    emptyText->setTextFormat(Qt::PlainText);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyText->setWordWrap(true);
    bindText(emptyText, QStringLiteral("no_notifications"));
    setMuted(emptyText);
    emptyBox->addWidget(emptyText);
    column->addWidget(_empty);

    _cardColumn = new QVBoxLayout;
    _cardColumn->setContentsMargins(0, 0, 0, 0);
    _cardColumn->setSpacing(8);
    column->addLayout(_cardColumn);

    _showMore = new QPushButton(content);
    _showMore->setObjectName(QStringLiteral("showMore"));
    bindText(_showMore, QStringLiteral("show_more"));
    setButtonKind(_showMore, ButtonKind::text);
    _loadingMore->add(_showMore);
    connect(_showMore, &QPushButton::clicked, this, [this] { _load(true); });
    column->addWidget(_showMore, 0, Qt::AlignHCenter);
    column->addStretch(1);
    _scroll->setWidget(content);
    new PullRefresh(_scroll, [this] { _refresh(); });

    _body = new LoadView(_scroll, [this] { _refresh(); });
    page->addWidget(deskNarrow(_body), 1);

    _render();
    _refresh();
}

NotificationsScreen::~NotificationsScreen() = default;

void NotificationsScreen::_refresh()
{
    if (_refreshing->isBusy())
        return;
    _load(false);
}

QCoro::Task<> NotificationsScreen::_load(bool more)
{
    AppState *state = AppState::instance();
    // The member pressed "Show more" (a click or a key): the place in the
    // list is theirs to keep.
    const bool fromShowMore = more && _showMore->hasFocus();
    Busy::Hold hold = (more ? _loadingMore : _refreshing)->take();
    if (!state || !hold)
        co_return; // one page at a time, one fresh load at a time
    const qsizetype offset = more ? _received : 0;
    const quint64 freshLoads = more ? _freshLoads : ++_freshLoads;

    const auto reply = co_await whileAlive(this, state->api.get(QStringLiteral("notifications?offset=") +
                                                               QString::number(offset)));
    if (!reply)
        co_return;
    hold.release();
    if (!reply->ok()) {
        const std::optional<QString> message = handleApiError(reply->error());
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

    const QList<QJsonObject> entries = fieldObjects(reply->value(), "items");
    const qsizetype before = _items.size();
    if (more) {
        // Entries that came in since the first page pushed the shown ones
        // down the service's list: the page starts with some already shown.
        QSet<QString> shown;
        for (const QJsonObject &item : std::as_const(_items))
            shown.insert(fieldId(item, "id"));
        for (const QJsonObject &item : entries) {
            const QString id = fieldId(item, "id");
            if (id.isEmpty() || !shown.contains(id))
                _items.append(item);
        }
        _received += entries.size();
    } else {
        _items = entries;
        _received = entries.size();
    }
    _hasMore = fieldTrue(reply->value(), "has_more");
    _loading = false;
    _error.reset();
    _syncCards();
    _render();
    // The keyboard goes on where the new entries begin (on the last old one
    // when none came), in view, not back to the top of the list.
    if (fromShowMore && !_items.isEmpty() && (!QApplication::focusWidget() || _showMore->hasFocus()
                                               || !_showMore->isVisible()))
        _focusCard(int(qMin(before, _items.size() - 1)));
    state->setUnread(fieldCount(reply->value(), "unread"));
}

void NotificationsScreen::_syncCards()
{
    // The card the keyboard is on, by the entry it shows.
    int focused = -1;
    for (qsizetype i = 0; i < _cards.size(); ++i)
        if (_cards[i]->hasFocus())
            focused = int(i);
    const QString focusedId = focused >= 0 ? static_cast<NoteCard *>(_cards[focused])->id() : QString();

    // The cards stay and show the entries anew, so that the focus stays in the list.
    while (_cards.size() < _items.size()) {
        const int index = int(_cards.size());
        auto *card = new NoteCard([this, index] { _open(index); }, [this, index](int step) { _step(index, step); },
                                  _cardColumn->parentWidget());
        _cardColumn->addWidget(card);
        _cards.append(card);
    }
    for (qsizetype i = 0; i < _items.size(); ++i)
        static_cast<NoteCard *>(_cards[i])->present(_items[i]);

    if (focused >= 0 && !_items.isEmpty()) {
        int target = qMin(focused, int(_items.size()) - 1);
        for (qsizetype i = 0; !focusedId.isEmpty() && i < _items.size(); ++i)
            if (fieldId(_items[i], "id") == focusedId)
                target = int(i);
        _focusCard(target);
    }
    while (_cards.size() > _items.size())
        delete _cards.takeLast();
}

void NotificationsScreen::_step(int index, int step)
{
    const int target = index + step;
    if (target >= 0 && target < _items.size() && target < _cards.size())
        _focusCard(target);
}

void NotificationsScreen::_focusCard(int index)
{
    QWidget *card = _cards[index];
    card->setFocus(Qt::OtherFocusReason);
    // Once the cards are laid out where they now go.
    QMetaObject::invokeMethod(
        this,
        [this, card = QPointer<QWidget>(card)] {
            if (!card || !card->hasFocus())
                return;
            // Cards just added are placed by the layouts' pending requests.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            if (card && card->hasFocus())
                _scroll->ensureWidgetVisible(card, 0, 8);
        },
        Qt::QueuedConnection);
}

void NotificationsScreen::_render()
{
    _body->present(_loading, _error, !_items.isEmpty());
    _empty->setVisible(_items.isEmpty());
    _showMore->setVisible(_hasMore && !_items.isEmpty());
    bool anyUnread = false;
    for (const QJsonObject &item : std::as_const(_items))
        anyUnread = anyUnread || fieldTrue(item, "unread");
    _markAll->setVisible(anyUnread);
}

void NotificationsScreen::_open(int index)
{
    if (index < 0 || index >= _items.size())
        return;
    QJsonObject &entry = _items[index];
    if (fieldTrue(entry, "unread")) {
        entry.insert(QStringLiteral("unread"), false);
        static_cast<NoteCard *>(_cards[index])->present(entry);
        _render();
        // Without an id there is nothing to mark: the empty id would mark every entry read.
        const QString id = fieldId(entry, "id");
        if (!id.isEmpty())
            markRead(id);
    }

    const QString url = fieldText(entry, "url");
    const AppState *state = AppState::instance();
    auto may = [state](const char *permission) { return state && state->can(QLatin1String(permission)); };
    QString screen;
    if (url.contains(QLatin1String("merchant/shop")) && may("links.view"))
        screen = QStringLiteral("shop");
    else if (url.contains(QLatin1String("merchant/events")) && may("events.view"))
        screen = QStringLiteral("events");
    else if (url.contains(QLatin1String("merchant/parts")) && may("parts.view"))
        screen = QStringLiteral("parts");
    else if (url.contains(QLatin1String("merchant/payouts")) && may("withdraw"))
        screen = QStringLiteral("payouts");

    if (!screen.isEmpty())
        pushPage(this, newScreen(screen));
    else if (!url.isEmpty())
        openUri(url, this);
}

void NotificationsScreen::_readAll()
{
    // The button goes once nothing is unread: the keyboard stays in the list
    // where it is shown, on its first card in view, so the list does not move.
    if (_markAll->hasFocus() && !_cards.isEmpty()) {
        QWidget *first = nullptr;
        const QRect shown = QRect(_scroll->viewport()->mapToGlobal(QPoint(0, 0)), _scroll->viewport()->size())
                                .adjusted(0, 8, 0, -8);
        for (QWidget *card : std::as_const(_cards)) {
            const QRect at(card->mapToGlobal(QPoint(0, 0)), card->size());
            if (!first && shown.intersects(at))
                first = card; // the first one partly in view, when none is whole
            if (shown.contains(at)) {
                first = card;
                break;
            }
        }
        if (!first)
            first = _cards.first();
        first->setFocus(Qt::OtherFocusReason);
    }
    for (QJsonObject &item : _items)
        item.insert(QStringLiteral("unread"), false);
    _syncCards();
    _render();
    markRead(QString());
}

} // namespace velmora
