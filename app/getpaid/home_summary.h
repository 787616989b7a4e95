#pragma once

#include <QJsonObject>
#include <QList>

#include <optional>

namespace velmora {

// The reply of "home" as the dashboard and the speaker display read it.
// Every member is optional; one of another type counts as absent, except
// the two that make the reply malformed (below).
struct HomeSummary {
    HomeSummary() = default;
    explicit HomeSummary(const QJsonObject &reply);

    std::optional<QJsonObject> user;          // the signed-in member; the state's record stays without it
    int unread = 0;                           // the whole part of "unread", 0 when absent
    QList<QJsonObject> announcements;         // in the order given
    std::optional<QJsonObject> balance;       // no balance card without it
    std::optional<QJsonObject> today;         // "amount" and "count" of today's completed payments
    std::optional<QJsonObject> month;         // the same for this month
    std::optional<QList<QJsonObject>> recent; // the latest payments, newest first; none when not a list

    // False when "user" is sent but is no object, or "unread" is sent but is
    // no number (null counts as not sent).
    bool wellFormed = true;
};

} // namespace velmora
