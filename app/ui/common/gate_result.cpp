/*
 * Checks a ticket in at the gate and shows the answer as a colored card. checkInTicket posts the
 * code and event to "events/checkin" outside the app's writes and reads the reply with
 * GateAnswer::read. It yields the answer, or toasts the failure over the caller while that is
 * still visible. GateAnswer maps its result ("ok", "used", anything else) to a title key, an icon
 * and a color. GateResultView lays out the icon, title, message, holder and ticket over a rounded
 * rectangle painted in that color.
 */
#include "ui/common/gate_result.h"

#include "core/app_state.h"
#include "ui/common/bind_text.h"
#include "ui/common/fonts.h"
#include "ui/common/glyph_view.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QJsonValue>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace velmora {

namespace {

constexpr QRgb kUsed = 0xFFC98A10; // gold, not the amber of waiting states
constexpr int kRadius = 22;
constexpr int kPadding = 22;

// A text field: absent or null gives `fallback`, a text itself, anything else a failure.
bool readText(const QJsonObject &reply, const char *key, QString fallback, QString &out)
{
    const QJsonValue value = reply.value(QLatin1String(key));
    // A missing "result" thus becomes "unknown", which titleKey, icon and color all treat as a bad
    // ticket.
    if (value.isUndefined() || value.isNull()) {
        out = std::move(fallback);
        return true;
    }
    // A number, bool or object here makes the whole reply unreadable, not just this field.
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

// Plain text, so a message or holder name containing markup is shown as typed; wrapped and
// centered so long text breaks inside the card.
QLabel *whiteLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(font);
    return label;
}

} // namespace

std::optional<GateAnswer> GateAnswer::read(const QJsonObject &reply)
{
    GateAnswer answer;
    // Only "result" has a non-empty fallback; the other fields default to empty, and any one of
    // the wrong type rejects the reply.
    if (!readText(reply, "result", QStringLiteral("unknown"), answer.result) ||
        !readText(reply, "message", QString(), answer.message) || !readText(reply, "holder", QString(), answer.holder) ||
        !readText(reply, "type", QString(), answer.type) || !readText(reply, "code", QString(), answer.code))
        return std::nullopt;
    // "inside" is optional: an object is kept, absent or null leaves it unset, and anything else
    // rejects the reply.
    const QJsonValue inside = reply.value(QLatin1String("inside"));
    if (inside.isObject())
        answer.inside = inside.toObject();
    else if (!inside.isUndefined() && !inside.isNull())
        return std::nullopt;
    return answer;
}

QString GateAnswer::titleKey() const
{
    // Only "ok" and "used" are told apart; every other result, "unknown" included, maps to the bad
    // title, the cancel icon and the failed color.
    if (result == QLatin1String("ok"))
        return QStringLiteral("gate_ok");
    if (result == QLatin1String("used"))
        return QStringLiteral("gate_used");
    return QStringLiteral("gate_bad");
}

QString GateAnswer::title() const
{
    return uiText(titleKey());
}

QString GateAnswer::icon() const
{
    if (result == QLatin1String("ok"))
        return QStringLiteral("check_circle");
    if (result == QLatin1String("used"))
        return QStringLiteral("history");
    return QStringLiteral("cancel");
}

QColor GateAnswer::color() const
{
    if (result == QLatin1String("ok"))
        return QColor::fromRgb(StatusColors::done);
    if (result == QLatin1String("used"))
        return QColor::fromRgb(kUsed);
    return QColor::fromRgb(StatusColors::failed);
}

QCoro::Task<std::optional<GateAnswer>> checkInTicket(QWidget *context, QString code, QString eventId)
{
    // Guarded because the caller may be destroyed during the await; it is checked before the
    // toast.
    const QPointer<QWidget> caller(context);
    AppState *state = AppState::instance();
    if (!state)
        co_return std::nullopt;
    JsonBody body;
    body.emplace_back(QStringLiteral("code"), code);
    body.emplace_back(QStringLiteral("event"), eventId);
    const auto reply =
        co_await whileAlive(state, state->api.postNotAWrite(QStringLiteral("events/checkin"), std::move(body)));
    // An empty reply ends with nothing, and no toast is shown.
    if (!reply)
        co_return std::nullopt;

    std::optional<QString> failure;
    std::optional<GateAnswer> answer;
    if (reply->ok()) {
        answer = GateAnswer::read(reply->value());
        // A successful reply whose fields fail GateAnswer::read is handled as an unreadable
        // answer.
        if (!answer)
            failure = handleApiError(VelmoraApi::unreadable(state->api.lang));
    } else if (outcomeUnknown(*reply)) {
        // The ticket may have been let in: checked again, the service says
        // so ("used"). Nothing is loaded here, so nothing claims to show it.
        failure = uiText(QStringLiteral("gate_no_answer"));
    } else {
        // When handleApiError yields no text, the toast is shown with an empty text.
        failure = handleApiError(reply->error()).value_or(QString());
    }
    if (answer)
        co_return answer;
    // Every failure yields nullopt, and it is toasted in red only while the caller still exists
    // and is visible.
    if (caller && caller->isVisible())
        toast(caller, failure.value_or(QString()), true);
    co_return std::nullopt;
}

GateResultView::GateResultView(GateAnswer answer, QWidget *parent) : QFrame(parent), _answer(std::move(answer))
{
    setObjectName(QStringLiteral("gateResult"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(8);

    auto *mark = new GlyphView(_answer.icon(), 64, QColor(Qt::white), this);
    mark->setObjectName(QStringLiteral("gateIcon"));
    column->addWidget(mark, 0, Qt::AlignHCenter);

    auto *title = whiteLabel(QString(), headingFont(26), this);
    title->setObjectName(QStringLiteral("gateTitle"));
    // The title is bound by its key, not set once from title().
    bindText(title, _answer.titleKey());
    column->addWidget(title);

    auto *message = whiteLabel(_answer.message, bodyFont(15), this);
    message->setObjectName(QStringLiteral("gateMessage"));
    column->addWidget(message);

    if (!_answer.holder.isEmpty()) {
        auto *holder = whiteLabel(_answer.holder, bodyFont(18, QFont::ExtraBold), this);
        holder->setObjectName(QStringLiteral("gateHolder"));
        column->addWidget(holder);
    }
    if (!_answer.code.isEmpty()) {
        // Shown whenever a code exists, even without a type, e.g. " · A17".
        auto *ticket = whiteLabel(_answer.type + QStringLiteral(" · ") + _answer.code, bodyFont(13), this);
        ticket->setObjectName(QStringLiteral("gateTicket"));
        setLook(ticket, QStringLiteral("gateCode"));
        column->addWidget(ticket);
    }
}

void GateResultView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_answer.color());
    // The whole frame is filled with the answer's color at kRadius corners; the labels laid out in
    // the constructor draw over it.
    painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}

} // namespace velmora
