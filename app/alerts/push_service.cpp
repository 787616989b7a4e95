#include "alerts/push_service.h"

#include "alerts/voice.h"
#include "core/app_state.h"
#include "core/json_fields.h"
#include "core/screens.h"
#include "ui/common/desk.h"
#include "ui/common/payment_look.h"
#include "ui/common/navigator.h"
#include "ui/common/services.h"

#include <QDebug>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <vector>

namespace velmora {

using platform::Status;

namespace {

PushService *current = nullptr;

constexpr int perCheck = 3;

// The objects of a reply's "items"; absent (or null) means none. Nothing
// when the field is there but is not a list.
std::optional<QList<QJsonObject>> itemsOf(const QJsonObject &reply)
{
    const QJsonValue items = reply.value(QLatin1String("items"));
    if (items.isUndefined() || items.isNull())
        return QList<QJsonObject>();
    return fieldObjectsStrict(reply, "items");
}

// Who is signed in, as far as the seen sets are concerned.
std::optional<QString> memberOf(const AppState &state)
{
    if (!state.user)
        return std::nullopt;
    // The account and the member only: names and e-mail change with a
    // refreshed record (the home reply), and a payment must not be lost then.
    return state.userText(QStringLiteral("merchant_code")) + QChar(0x1f) + state.userText(QStringLiteral("phone"));
}

void logFailure(const QString &error)
{
    qDebug().noquote() << QStringLiteral("Alerts: not checked (") + error + QLatin1Char(')');
}

} // namespace

void SeenIds::listed(const QString &id)
{
    const auto at = _where.constFind(id);
    if (at != _where.constEnd()) {
        _order.splice(_order.end(), _order, at.value());
        return;
    }
    _order.push_back(id);
    _where.insert(id, std::prev(_order.end()));
}

void SeenIds::replyEnded(qsizetype entries)
{
    _largestReply = std::max(_largestReply, entries);
    // The latest reply's ids are the most recently listed and the capacity is
    // at least the reply's length, so none of them goes here.
    const qsizetype cap = capacity();
    while (_where.size() > cap) {
        _where.remove(_order.front());
        _order.pop_front();
    }
}

qsizetype SeenIds::capacity() const
{
    return std::max(minWindow, 4 * _largestReply);
}

PushService::PushService(AppState &state, Voice &voice, platform::Notifications *notifications, QObject *parent)
    : QObject(parent)
    , _state(state)
    , _voice(voice)
    , _notifications(notifications)
    , _member(memberOf(state))
{
    current = this;
    _timer.setSingleShot(false);
    connect(&_timer, &QTimer::timeout, this, [this] { _check(); });
    connect(&_state, &AppState::changed, this, &PushService::_stateChanged);
}

PushService::~PushService()
{
    if (current == this)
        current = nullptr;
}

PushService *PushService::instance()
{
    return current;
}

QCoro::Task<> PushService::init()
{
    _ready = true;
    co_return;
}

void PushService::start()
{
    _start();
}

QCoro::Task<> PushService::_start()
{
    if (!_ready || _running || _starting)
        co_return;
    _starting = true;
    QPointer<PushService> self(this);
    const quint64 stops = _stops;
    const bool on = co_await wanted();
    if (!self)
        co_return;
    _starting = false;
    // A stop while the setting was read wins.
    if (!on || _running || stops != _stops)
        co_return;
    _running = true;
    co_await _startDesktop();
}

void PushService::stop()
{
    if (!_ready)
        return;
    _running = false;
    _stopDesktop();
}

QCoro::Task<bool> PushService::wanted()
{
    co_return co_await _state.storage.readSwitch(QStringLiteral("push"));
}

QCoro::Task<> PushService::setWanted(bool on)
{
    QPointer<PushService> self(this);
    const QString value = on ? QStringLiteral("1") : QStringLiteral("0");
    co_await _state.storage.write(QStringLiteral("push"), value);
    if (!self)
        co_return;
    _running = false;
    if (on)
        co_await _start();
    else
        co_await _stopDesktop();
}

QCoro::Task<> PushService::desktopNote(QString title, QString text)
{
    QPointer<PushService> self(this);
    const Status ready = co_await _initDesktop();
    if (!self || !ready.ok)
        co_return;
    platform::DesktopNotification note;
    note.id = ++_nextId;
    note.title = title;
    note.text = text;
    co_await _notifications->show(note);
}

QCoro::Task<Status> PushService::_initDesktop()
{
    QPointer<PushService> self(this);
    while (_desktopStarting) {
        co_await qCoro(this, &PushService::desktopInitEnded);
        if (!self)
            co_return Status::failure(QStringLiteral("closed"));
    }
    if (_desktopReady)
        co_return Status::success();
    if (!_notifications)
        co_return Status::failure(QStringLiteral("no notification service"));
    _desktopStarting = true;
    // The click handler checks that the poll is still there.
    std::function<void(std::optional<QString>)> onClick = [self](std::optional<QString> payload) {
        if (self)
            self->_open(std::move(payload));
    };
    const Status status = co_await _notifications->init(std::move(onClick));
    if (!self)
        co_return status;
    _desktopStarting = false;
    // A failed start is tried again when the next notification is due.
    _desktopReady = status.ok;
    emit desktopInitEnded();
    co_return status;
}

QCoro::Task<> PushService::_startDesktop()
{
    QPointer<PushService> self(this);
    // A failure here shows up in the first check that has a notification to show.
    co_await _initDesktop();
    if (!self || !_running)
        co_return;
    _timer.start(intervalMs);
    co_await _check();
}

QCoro::Task<> PushService::_check()
{
    if (_checking || !_state.user)
        co_return;
    _checking = true;
    const quint64 round = _round;
    QPointer<PushService> self(this);
    const std::optional<QString> failure = co_await _checkSteps(round);
    if (!self)
        co_return;
    // A check abandoned meanwhile no longer holds the busy flag.
    if (round == _round)
        _checking = false;
    if (failure)
        logFailure(*failure);
}

QCoro::Task<std::optional<QString>> PushService::_checkSteps(quint64 round)
{
    QPointer<PushService> self(this);
    // After each wait: the poll is gone, or its seen sets were forgotten
    // (stopped, switched off, another member) and what this check learnt
    // belongs to no one any more.
    auto abandoned = [&self, round] { return !self || self->_round != round; };

    const ApiResult notes = co_await _state.api.get(QStringLiteral("notifications"));
    if (abandoned())
        co_return std::nullopt;
    if (!notes.ok())
        co_return notes.error().message;
    const std::optional<QList<QJsonObject>> noteItems = itemsOf(*notes);
    if (!noteItems)
        co_return QStringLiteral("notifications: items is not a list");

    // The first check only seeds.
    const bool seeding = !_seenNotes;
    SeenIds &seenNotes = seeding ? _seenNotes.emplace() : *_seenNotes;
    std::vector<QJsonObject> fresh;
    for (const QJsonObject &item : *noteItems) {
        const QString id = fieldId(item, "id");
        if (!seeding && fieldTrue(item, "unread") && !seenNotes.contains(id))
            fresh.push_back(item);
        seenNotes.listed(id);
    }
    seenNotes.replyEnded(noteItems->size());

    // A reply without a numeric "unread" leaves the count as it was.
    if (notes->value(QLatin1String("unread")).isDouble())
        _state.setUnread(fieldCount(*notes, "unread"));

    // Notifications that cannot be shown stop neither the check nor the
    // payments after them: they stay seen, and the failure is logged once.
    const int shown = std::min<int>(perCheck, int(fresh.size()));
    std::optional<QString> notShown;
    if (shown > 0) {
        const Status ready = co_await _initDesktop();
        if (abandoned())
            co_return std::nullopt;
        if (!ready.ok)
            notShown = ready.error;
    }
    for (int i = shown - 1; i >= 0 && !notShown; --i) {
        platform::DesktopNotification note;
        note.id = ++_nextId;
        // An empty title is shown as sent; only a missing one gets the app's name.
        note.title = fresh[i].value(QLatin1String("title")).isString() ? fieldText(fresh[i], "title")
                                                                         : QStringLiteral("Velmora");
        note.text = fieldText(fresh[i], "text");
        note.payload = QStringLiteral("note");
        const Status status = co_await _notifications->show(note);
        if (abandoned())
            co_return std::nullopt;
        if (!status.ok)
            notShown = status.error;
    }
    if (shown > 0)
        _noticesShown(notShown);
    if (!fresh.empty())
        _state.dataChanged();

    if (!_state.can(QStringLiteral("payments.view")))
        co_return std::nullopt;
    const ApiResult payments = co_await _state.api.get(QStringLiteral("payments?status=completed&range=today"));
    if (abandoned())
        co_return std::nullopt;
    if (!payments.ok())
        co_return payments.error().message;
    const std::optional<QList<QJsonObject>> paymentItems = itemsOf(*payments);
    if (!paymentItems)
        co_return QStringLiteral("payments: items is not a list");

    const bool seedingPayments = !_seenPayments;
    SeenIds &seenPayments = seedingPayments ? _seenPayments.emplace() : *_seenPayments;
    std::vector<QJsonObject> arrived;
    for (const QJsonObject &item : *paymentItems) {
        const QString id = fieldId(item, "id");
        // An id listed twice in one reply is seen by its second time.
        if (!seedingPayments && !seenPayments.contains(id) && int(arrived.size()) < perCheck)
            arrived.push_back(item);
        seenPayments.listed(id);
    }
    seenPayments.replyEnded(paymentItems->size());

    for (auto it = arrived.rbegin(); it != arrived.rend(); ++it) {
        co_await _voice.payment(paymentAmount(*it), fieldText(*it, "customer_name"), _state.api.lang,
                                fieldId(*it, "id"), paymentTies(*it));
        if (abandoned())
            co_return std::nullopt;
    }
    co_return std::nullopt;
}

void PushService::_noticesShown(const std::optional<QString> &failure)
{
    if (failure && failure != _noticeFailure)
        qDebug().noquote() << QStringLiteral("Alerts: notifications not shown (") + *failure + QLatin1Char(')');
    _noticeFailure = failure;
}

void PushService::_open(std::optional<QString> payload)
{
    Q_UNUSED(payload); // every notification of the app leads to the inbox
    _state.dataChanged();
    if (!_state.user)
        return; // nothing opens for nobody
    if (_state.locked) {
        // Nothing opens over the lock screen; the window only comes up.
        if (platform::WindowControl *window = services().window) {
            window->show();
            window->focus();
        }
        return;
    }
    // The inbox opens where the app shows it, without raising the window.
    if (Desk::wide) {
        if (Navigator *content = Desk::navigator())
            content->push(newScreen(QStringLiteral("notifications")));
    } else if (Navigator *root = rootNavigator()) {
        root->pushNamed(QStringLiteral("/notifications"));
    }
}

QCoro::Task<> PushService::_stopDesktop()
{
    _timer.stop();
    _forget();
    if (_notifications)
        co_await _notifications->removeAll(); // a failure changes nothing
}

void PushService::_forget()
{
    _seenNotes.reset();
    _seenPayments.reset();
    ++_round;
    ++_stops;
    _checking = false;
}

void PushService::_stateChanged()
{
    const std::optional<QString> member = memberOf(_state);
    // Signed out, the sets stay with the last member, who goes on from them
    // on signing in again.
    if (!member || member == _member)
        return;
    _member = member;
    // Someone else starts from a first check that only seeds.
    _seenNotes.reset();
    _seenPayments.reset();
    ++_round;
    _checking = false;
}

} // namespace velmora
