/*
 * Turns the "home" reply into a HomeSummary: a member of the wrong type is read as absent, and the
 * reply counts as malformed only when "user" or "unread" is sent with a wrong non-null type.
 */
#include "getpaid/home_summary.h"

#include "core/json_fields.h"

#include <QJsonValue>

namespace velmora {

namespace {

std::optional<QJsonObject> objectOf(const QJsonObject &reply, const char *key)
{
    const QJsonValue value = reply.value(QLatin1String(key));
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

// True when the value is absent, null or of `type`; "unread": "3" gives false.
bool sentAs(const QJsonValue &value, QJsonValue::Type type)
{
    return value.isUndefined() || value.isNull() || value.type() == type;
}

} // namespace

HomeSummary::HomeSummary(const QJsonObject &reply)
{
    const QJsonValue member = reply.value(QLatin1String("user"));
    const QJsonValue count = reply.value(QLatin1String("unread"));
    wellFormed = sentAs(member, QJsonValue::Object) && sentAs(count, QJsonValue::Double);
    user = objectOf(reply, "user");
    unread = count.isDouble() ? fieldCount(reply, "unread") : 0;
    announcements = fieldObjects(reply, "announcements");
    balance = objectOf(reply, "balance");
    today = objectOf(reply, "today");
    month = objectOf(reply, "month");
    // An empty list stays distinct from a "recent" that is absent or not a list.
    if (reply.value(QLatin1String("recent")).isArray())
        recent = fieldObjects(reply, "recent");
}

} // namespace velmora
