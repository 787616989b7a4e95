// The inbox of notifications.

#include "business.h"

namespace velmora::local::sample {

int Business::unreadCount() const
{
    // Counts across all of _notes, not just one page. Both notifications and readNotifications
    // report this number.
    int n = 0;
    for (const Notification &note : _notes)
        n += note.unread ? 1 : 0;
    return n;
}

std::string Business::notificationJson(const Notification &n, const Call &call) const
{
    // Title and text follow call.en directly. "when" is relative text measured against call.now.
    return JsonObject()
        .text("id", n.id)
        .text("title", call.en ? n.titleEn : n.titleSw)
        .text("text", call.en ? n.textEn : n.textSw)
        .flag("unread", n.unread)
        .text("tone", n.tone)
        .text("when", whenText(n.at, call.now, call.en))
        .str();
}

Reply Business::notifications(const Call &call)
{
    std::size_t offset = 0;
    if (auto it = call.query.find("offset"); it != call.query.end()) {
        try {
            // A negative offset is clamped to 0 by max. A non-number or out-of-range value throws
            // and also gives 0.
            offset = std::size_t(std::max(0L, std::stol(it->second)));
        } catch (...) {
            offset = 0;
        }
    }
    std::vector<std::string> items;
    // At most pageSize items from offset. has_more checks offset plus items returned against the
    // total: with 12 notes and offset 10, 2 items come back and 10 + 2 == 12 gives false, assuming
    // pageSize is at least 2.
    for (std::size_t i = offset; i < _notes.size() && items.size() < pageSize; ++i)
        items.push_back(notificationJson(_notes[i], call));
    return ok(JsonObject()
                  .raw("items", array(items))
                  .flag("has_more", offset + items.size() < _notes.size())
                  .number("unread", unreadCount()));
}

Reply Business::readNotifications(const Call &call)
{
    // A missing or empty id marks every notification read. Otherwise each notification with that
    // id is marked read, and none found gives a 404.
    const auto field = call.fields.find("id");
    const std::string id = field == call.fields.end() ? std::string() : field->second;
    if (id.empty()) {
        for (Notification &n : _notes)
            n.unread = false;
    } else {
        bool found = false;
        for (Notification &n : _notes) {
            if (n.id == id) {
                n.unread = false;
                found = true;
            }
        }
        if (!found)
            return refused(404, call.say("Taarifa hii haipo.", "There is no such notification."));
    }
    return ok(JsonObject().number("unread", unreadCount()));
}

} // namespace velmora::local::sample
