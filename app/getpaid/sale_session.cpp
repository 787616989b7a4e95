#include "getpaid/sale_session.h"

#include "core/app_state.h"
#include "core/json_fields.h"
#include "core/url_value.h"
#include "ui/common/form_save.h"
#include "ui/common/services.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QScopeGuard>
#include <QWidget>

#include <utility>

namespace velmora {

namespace {

QString stateOf(const QJsonObject &sale)
{
    return fieldText(sale, "state");
}

} // namespace

bool saleClosed(const QString &state)
{
    return state == QLatin1String("paid") || state == QLatin1String("cancelled") ||
           state == QLatin1String("expired");
}

SaleSession::SaleSession(QWidget *screen, std::chrono::milliseconds period)
    : QObject(screen), _screen(screen), _period(period), _busy(new Busy(this))
{
    // The creates of each screen's sales are known apart.
    static quint64 made = 0;
    _creates = QStringLiteral("sale-%1").arg(++made);
    connect(_busy, &Busy::changed, this, &SaleSession::changed);
    connect(&_poll, &QTimer::timeout, this, [this] { _status(); });
}

SaleSession::~SaleSession()
{
    // The screen is going: the end of a busy time must not redraw it.
    blockSignals(true);
}

QString SaleSession::state() const
{
    return _sale ? stateOf(*_sale) : QString();
}

void SaleSession::setError(std::optional<QString> error)
{
    _error = std::move(error);
    emit changed();
}

SaleSession::Taken SaleSession::_setSale(const QJsonObject &reply, bool fresh)
{
    const QJsonValue value = reply.value(QLatin1String("sale"));
    if (!value.isObject())
        return Taken::noSale;
    const QJsonObject sale = value.toObject();
    const QString before = state();
    if (!fresh) {
        if (!_sale || sale.value(QLatin1String("id")) != _sale->value(QLatin1String("id")))
            return Taken::dropped;
        if (saleClosed(before) && !saleClosed(stateOf(sale)))
            return Taken::dropped;
    }
    _sale = sale;
    const QString now = stateOf(sale);
    if (now == QLatin1String("paid") && before != QLatin1String("paid")) {
        if (platform::Haptics *haptics = services().haptics)
            haptics->heavyImpact();
        emit paid(sale);
    }
    if (saleClosed(now))
        _poll.stop();
    emit changed();
    return Taken::taken;
}

QCoro::Task<std::optional<ApiResult>> SaleSession::_busyPost(WriteOf write, JsonBody body)
{
    AppState *state = AppState::instance();
    if (!state || !_take())
        co_return std::nullopt;
    const quint64 round = _round;
    setError(std::nullopt);
    auto reply = co_await whileAlive(this, postOwn(std::move(write), std::move(body)));
    if (!reply || round != _round)
        co_return std::nullopt; // gone, or put aside: startAgain ended the busy time
    co_return std::move(*reply);
}

QCoro::Task<> SaleSession::create(QString amount, QString note)
{
    if (amount.isEmpty()) {
        setError(uiText(QStringLiteral("enter_amount")));
        co_return;
    }
    JsonBody body;
    body.emplace_back(QStringLiteral("amount"), amount);
    body.emplace_back(QStringLiteral("note"), note);
    // A create of this screen's own: another screen's sale on its way holds nothing here.
    const std::optional<ApiResult> reply =
        co_await _busyPost(WriteOf(QStringLiteral("request/create"), _creates), std::move(body));
    if (!reply)
        co_return;
    const auto done = qScopeGuard([this] { _hold.release(); });
    if (!reply->ok()) {
        if (const std::optional<QString> text = handleApiError(reply->error()))
            _error = *text;
        co_return;
    }
    _setSale(reply->value(), true);
    _poll.start(_period);
}

QCoro::Task<> SaleSession::_status()
{
    AppState *state = AppState::instance();
    if (!state || !_sale || _asking)
        co_return;
    const QString id = textForm(_sale->value(QLatin1String("id")));
    if (id.isEmpty()) {
        if (_unknownPrompt)
            _hold.release(); // nothing to ask after a prompt without an answer
        co_return;
    }
    const quint64 round = _round;
    const quint64 asked = _writes;
    _asking = true;
    const auto reply =
        co_await whileAlive(this, state->api.get(QStringLiteral("request/status?id=") + urlValue(id)));
    if (!reply || round != _round)
        co_return;
    _asking = false;
    if (asked != _writes) {
        // Asked before a prompt or a cancel ended: the state it read may be
        // older than that write's, so it neither replaces the sale nor tells
        // how a write without an answer went. One asked now does.
        if (std::exchange(_askAgain, false))
            _status();
        co_return;
    }
    if (reply->ok()) {
        _setSale(reply->value(), false);
        _unknownCancel = false;
    }
    if (_unknownPrompt) {
        if (!reply->ok() && _hold) {
            // Not known yet: Send stays held, and the state is asked again.
            if (!_poll.isActive())
                QTimer::singleShot(_period, this, [this] { _status(); });
            co_return;
        }
        // The first answer after a prompt without one: Send works again,
        // and once the sale shows it moved, its state replaces the error.
        const QString now = this->state();
        const bool moved = (now == QLatin1String("waiting") || now == QLatin1String("paid") ||
                            now == QLatin1String("failed")) &&
                           _sale != _unknownPrompt;
        if (moved) {
            _unknownPrompt.reset();
            _error.reset();
        }
        _hold.release();
        emit changed();
    }
}

QCoro::Task<> SaleSession::prompt(QString phone)
{
    if (!_sale)
        co_return;
    const QString number = phone.trimmed();
    if (number.isEmpty()) {
        setError(uiText(QStringLiteral("enter_phone")));
        co_return;
    }
    JsonBody body;
    body.emplace_back(QStringLiteral("id"), _sale->value(QLatin1String("id")));
    body.emplace_back(QStringLiteral("phone"), number);
    const QJsonObject before = *_sale;
    const WriteOf write(QStringLiteral("request/prompt"), textForm(_sale->value(QLatin1String("id"))));
    const std::optional<ApiResult> reply = co_await _busyPost(write, std::move(body));
    if (!reply)
        co_return;
    auto done = qScopeGuard([this] { _hold.release(); });
    _writeEnded();
    if (reply->ok()) {
        if (_setSale(reply->value(), false) == Taken::dropped)
            co_return;
        const QString message = fieldText(reply->value(), "message");
        toast(_screen, message.isEmpty() ? uiText(QStringLiteral("prompt_sent")) : message);
        co_return;
    }
    if (outcomeUnknown(*reply)) {
        // The prompt may have reached the phone: the member is told so, and
        // the state is asked at once, Send held until it has answered.
        _error = uiText(QStringLiteral("outcome_unknown"));
        _unknownPrompt = before;
        done.dismiss();
        emit changed();
        _statusAfterWrite();
        co_return;
    }
    if (const std::optional<QString> text = handleApiError(reply->error()))
        _error = *text;
    // A refusal may carry the sale's new state, shown beside the error.
    _setSale(reply->error().data, false);
}

QCoro::Task<> SaleSession::cancel()
{
    AppState *state = AppState::instance();
    if (!state || !_sale)
        co_return;
    if (_unknownCancel) {
        // Held until Velmora says how the sale stands; the press says why.
        toast(_screen, uiText(QStringLiteral("write_held_checking")), true);
        co_return;
    }
    const quint64 round = _round;
    JsonBody body;
    body.emplace_back(QStringLiteral("id"), _sale->value(QLatin1String("id")));
    const WriteOf write(QStringLiteral("request/cancel"), textForm(_sale->value(QLatin1String("id"))));
    const auto reply = co_await whileAlive(this, postOwn(write, std::move(body)));
    if (!reply || round != _round)
        co_return;
    _writeEnded();
    if (reply->ok()) {
        _setSale(reply->value(), false);
        co_return;
    }
    // Without an answer it may be cancelled: the state is asked at once.
    if (outcomeUnknown(*reply)) {
        toastUnknown(_screen);
        _unknownCancel = true;
        _statusAfterWrite();
        co_return;
    }
    if (const std::optional<QString> text = handleApiError(reply->error()))
        toast(_screen, *text, true);
}

void SaleSession::_writeEnded()
{
    ++_writes;
}

void SaleSession::_statusAfterWrite()
{
    if (_asking)
        _askAgain = true; // once the status on its way is in, since it was asked before
    else
        _status();
}

bool SaleSession::_take()
{
    Busy::Hold hold = _busy->take();
    if (!hold)
        return false;
    _hold = std::move(hold);
    _unknownPrompt.reset();
    return true;
}

void SaleSession::startAgain()
{
    _poll.stop();
    ++_round;
    _asking = false;
    _askAgain = false;
    _sale.reset();
    _error.reset();
    _unknownPrompt.reset();
    _unknownCancel = false;
    _hold.release(); // a create or prompt still on its way no longer holds the buttons
    emit changed();
}

} // namespace velmora
