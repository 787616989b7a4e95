// Support tickets, customer complaints and the team.

#include "business.h"

namespace velmora::local::sample {

namespace {

// Cap on team size. Only the invite action in teamAction checks it, and team() reports it as
// "max". The sample team has three members, so two more invites fit before one is refused.
constexpr std::size_t teamLimit = 5;

// Category names that support() returns, in this order, as quoted JSON strings for the new-ticket
// form.
const char *const supportCategories[] = {"Technical", "Integration", "Billing", "Documentation", "Other"};

// One role a team member can hold. key is what TeamMember::role stores and what roleOf matches,
// and each Sw/En pair is picked per call by call.say.
struct SampleRole {
    const char *key;
    const char *labelSw, *labelEn;
    const char *textSw, *textEn;
};

// Known roles. A key missing from this table is refused by teamAction's invite and role actions,
// and memberJson shows such a key as its own label.
const SampleRole sampleRoles[] = {
    {"manager", "Meneja", "Manager", "Anaona na kusimamia kila kitu isipokuwa timu.",
     "Sees and runs everything but the team."},
    {"cashier", "Keshia", "Cashier", "Anapokea malipo na kuona mauzo ya leo.", "Takes payments and sees today's sales."},
    {"accountant", "Mhasibu", "Accountant", "Anaona malipo, ripoti na taarifa za mwezi.",
     "Sees payments, reports and statements."},
};

// Linear search by exact, case-sensitive key. Returns a pointer into the static table, which lives
// as long as the program, or nullptr for an unknown key.
const SampleRole *roleOf(const std::string &key)
{
    for (const SampleRole &role : sampleRoles)
        if (key == role.key)
            return &role;
    return nullptr;
}

// Only the open flag decides the text: open reads "being checked" and not open reads "decided".
// canAnswer plays no part.
std::string complaintStatus(bool open, const Call &call)
{
    return open ? call.say("Inakaguliwa", "Being checked") : call.say("Imeamuliwa", "Decided");
}

// Any status other than the three named ones falls through to the Closed label, including "closed"
// itself and any unexpected value.
std::string ticketStatusLabel(const std::string &status, const Call &call)
{
    if (status == "open")
        return call.say("Wazi", "Open");
    if (status == "in_progress")
        return call.say("Inashughulikiwa", "In progress");
    if (status == "resolved")
        return call.say("Imetatuliwa", "Resolved");
    return call.say("Imefungwa", "Closed");
}

} // namespace

// ------------------------------------------- support, complaints and the team

std::string Business::saidJson(const std::vector<Said> &said, const Call &call, const char *whoKey, bool labelled)
{
    // Builds one JSON object per entry, in input order, and joins them with array. whoKey names
    // the speaker field, so tickets pass "from" and complaints pass "who".
    std::vector<std::string> out;
    for (const Said &s : said) {
        JsonObject one;
        one.text(whoKey, s.who);
        if (labelled) {
            // Only in labelled mode: "business" reads as You, "payer" as Payer, and every other
            // speaker gets the fixed third name.
            const bool business = s.who == "business";
            const bool payer = s.who == "payer";
            one.text("who_label", business ? call.say("Wewe", "You") : payer ? call.say("Mlipaji", "Payer") : "Velmora");
        }
        // The text is picked per call language. A note stored with the same text in both slots, as
        // typed replies are, reads the same either way.
        one.text("text", call.say(s.sw, s.en)).text("at", iso(s.at));
        out.push_back(one.str());
    }
    return array(out);
}

void Business::addSampleAccount()
{
    using namespace std::chrono;
    // Sample times are offsets back from _start, so the history stays relative to when the service
    // started. For example, ago(hours(24 * 30)) is thirty days before _start.
    const auto ago = [this](minutes m) { return _start - m; };
    // openTicket puts each new ticket at the front of the list, so after these four calls the
    // order is open, working, resolved, closed. Each returned reference is used up before the next
    // openTicket call.
    SupportTicket &closed = openTicket("Kuunganisha duka na tovuti", "Integration", "Low");
    closed.status = "closed";
    closed.messages = {{"merchant", "Nawezaje kuweka kitufe cha kulipa kwenye tovuti yangu?",
                        "How do I put a pay button on my website?", ago(hours(24 * 30))},
                       {"admin", "Tumekutumia maelekezo kwa barua pepe.", "We e-mailed you the steps.", ago(hours(24 * 29))},
                       {"system", "Tiketi imefungwa.", "The ticket was closed.", ago(hours(24 * 27))}};
    SupportTicket &resolved = openTicket("Kubadilisha namba ya simu ya akaunti", "Other", "Low");
    resolved.status = "resolved";
    resolved.messages = {{"merchant", "Naomba kubadilisha namba ya simu ya akaunti.",
                          "Please change the account's phone number.", ago(hours(24 * 9))},
                         {"admin", "Imebadilishwa. Ingia tena kwa namba mpya.",
                          "Done. Sign in again with the new number.", ago(hours(24 * 8))}};
    SupportTicket &working = openTicket("Ripoti ya mwezi haipakuliwi", "Technical", "Medium");
    working.status = "in_progress";
    working.messages = {{"merchant", "Ripoti ya Machi inakataa kupakuliwa.", "The March report will not download.",
                         ago(hours(30))},
                        {"admin", "Tunalishughulikia; tutakujulisha.", "We are on it and will let you know.",
                         ago(hours(20))}};
    SupportTicket &open = openTicket("Malipo hayajaingia kwenye salio", "Billing", "High");
    open.messages = {{"merchant", "Mteja alilipa TSh 45,000 jana lakini hayaonekani kwenye salio.",
                      "A customer paid TSh 45,000 yesterday but it is not in my balance.", ago(hours(26))},
                     {"admin", "Tumeyaona. Tuma kumbukumbu ya malipo tafadhali.",
                      "We found it. Please send the payment's reference.", ago(minutes(40))}};
    // Only this sample ticket starts unread. supportView clears the flag when the ticket is
    // opened.
    open.unread = true;

    // The three sample complaints cover the cases complaintReply tells apart. This one keeps the
    // defaults for open and canAnswer, the next is open but cannot be answered, and the last is
    // closed.
    Complaint answerable;
    answerable.id = "cp101";
    answerable.code = "LL-2207";
    answerable.reasonSw = "Sikupata bidhaa";
    answerable.reasonEn = "I did not get the goods";
    answerable.amount = 45000;
    answerable.customer = "Baraka Massawe";
    answerable.phone = "255786220194";
    answerable.reference = "VMQ7K2M9XW";
    answerable.at = ago(hours(20));
    answerable.notes = {{"payer", "Nililipa lakini mzigo haukufika.", "I paid but the parcel never came.", ago(hours(20))}};
    Complaint waiting;
    waiting.id = "cp102";
    waiting.code = "LL-2198";
    waiting.reasonSw = "Nilitozwa mara mbili";
    waiting.reasonEn = "I was charged twice";
    waiting.amount = 12000;
    waiting.customer = "Salma Rajabu";
    waiting.phone = "255715877302";
    waiting.reference = "VMP3N8D5LH";
    waiting.at = ago(hours(24 * 3));
    // Open but not answerable, so complaintReply refuses it. complaints() still counts its amount
    // in held because it is open.
    waiting.canAnswer = false;
    waiting.notes = {{"payer", "Malipo yamekatwa mara mbili.", "The payment was taken twice.", ago(hours(24 * 3))},
                     {"business", "Tumeona malipo moja tu upande wetu.", "We see only one payment on our side.",
                      ago(hours(24 * 2))},
                     {"velmora", "Tunakagua na mtandao wa simu.", "We are checking with the mobile network.",
                      ago(hours(24 * 2 - 3))}};
    Complaint decided;
    decided.id = "cp103";
    decided.code = "LL-2153";
    decided.reasonSw = "Kiasi si sahihi";
    decided.reasonEn = "The amount is wrong";
    decided.amount = 8000;
    decided.customer = "Joseph Mollel";
    decided.phone = "255769373208";
    decided.reference = "VMB6R4T8YC";
    decided.at = ago(hours(24 * 12));
    // Not open, so it is left out of every held total and shown as decided.
    decided.open = false;
    decided.canAnswer = false;
    decided.notes = {{"payer", "Niliandika 800 si 8000.", "I typed 800, not 8000.", ago(hours(24 * 12))},
                     {"velmora", "Malipo ni sahihi kama yalivyoidhinishwa na mlipaji.",
                      "The payment stands as the payer approved it.", ago(hours(24 * 10))}};
    // Replaces whatever complaints were there. This order is the order complaints() lists them.
    _complaints = {answerable, waiting, decided};

    // Three sample members with ids 301 to 303, one of them suspended. They take three of the five
    // places allowed by teamLimit.
    _team = {{301, "Rehema", "Kweka", "rehema.kweka@example.com", "255713480265", "manager", "active", true, false},
             {302, "Daudi", "Mrema", "daudi.mrema@example.com", "255745118203", "cashier", "active", false, true},
             {303, "Joyce", "Lema", "joyce.lema@example.com", "255682904417", "accountant", "suspended", false, false}};
}

SupportTicket &Business::openTicket(std::string subject, std::string category, std::string priority)
{
    SupportTicket ticket;
    // The id joins _idEpoch with the counter through numbered, and the code is 1000 plus the same
    // counter value. For example, counter 4 gives TK-1004. The counter is bumped only after both
    // are built.
    ticket.id = "st" + numbered(_idEpoch, _nextSupportTicket);
    ticket.code = "TK-" + std::to_string(1000 + _nextSupportTicket++);
    ticket.subject = std::move(subject);
    ticket.category = std::move(category);
    ticket.priority = std::move(priority);
    // New tickets go to the front, so support() lists newest first. Callers fill in status and
    // messages through the returned reference.
    _supportTickets.insert(_supportTickets.begin(), std::move(ticket));
    return _supportTickets.front();
}

std::string Business::ticketSummary(const SupportTicket &ticket, const Call &call) const
{
    // List-view summary. updated_at is the time of the last message, or the call's own now when
    // the ticket has no messages yet.
    return JsonObject()
        .text("id", ticket.id)
        .text("code", ticket.code)
        .text("subject", ticket.subject)
        .text("category", ticket.category)
        .text("updated_at", iso(ticket.messages.empty() ? call.now : ticket.messages.back().at))
        .text("status", ticket.status)
        .text("status_label", ticketStatusLabel(ticket.status, call))
        .number("unread", ticket.unread ? 1 : 0)
        .str();
}

Reply Business::support(const Call &call)
{
    // Every ticket in stored order, newest first, plus the fixed category list.
    std::vector<std::string> items;
    for (const SupportTicket &ticket : _supportTickets)
        items.push_back(ticketSummary(ticket, call));
    std::vector<std::string> categories;
    for (const char *category : supportCategories)
        categories.push_back(quoted(category));
    return ok(JsonObject().raw("items", array(items)).raw("categories", array(categories)));
}

Reply Business::supportView(const Call &call)
{
    // Lookup by the query's "id". When it is missing, every ticket is skipped and the 404 follows.
    const auto id = call.query.find("id");
    for (SupportTicket &ticket : _supportTickets) {
        if (id == call.query.end() || ticket.id != id->second)
            continue;
        // Viewing clears unread. This is the only place in this file that does, so a view request
        // changes state.
        ticket.unread = false; // read now
        return ok(JsonObject().raw("ticket", JsonObject()
                                                 .text("id", ticket.id)
                                                 .text("code", ticket.code)
                                                 .text("subject", ticket.subject)
                                                 .text("status", ticket.status)
                                                 .text("status_label", ticketStatusLabel(ticket.status, call))
                                                 .text("category", ticket.category)
                                                 .text("priority", ticket.priority)
                                                 .raw("messages", saidJson(ticket.messages, call, "from", false))
                                                 .str()));
    }
    return refused(404, call.say("Tiketi hii haipo.", "There is no such ticket."));
}

Reply Business::supportAction(const Call &call)
{
    // create needs no existing ticket. Every other action first needs a ticket found by the "id"
    // field and refuses closed tickets before the action is looked at, so even an unknown action
    // on a closed ticket gets the closed message.
    const std::string action = call.field("action");
    if (action == "create") {
        if (call.field("subject").empty())
            return refused(422, call.say("Andika mada ya tiketi.", "Write the ticket's subject."));
        if (call.field("description").empty())
            return refused(422, call.say("Eleza tatizo lako.", "Describe your problem."));
        // Subject and description are required. Category and priority are stored as sent, empty
        // values included.
        SupportTicket &ticket = openTicket(call.field("subject"), call.field("category"), call.field("priority"));
        // The description goes into both language slots, so it reads the same in either language.
        ticket.messages = {{"merchant", call.field("description"), call.field("description"), call.now}};
        return ok(JsonObject().text("id", ticket.id).text(
            "message", call.say("Tiketi " + ticket.code + " imefunguliwa.", "Ticket " + ticket.code + " is open.")));
    }
    // Ticket ids always start with "st", so a missing or empty id field matches nothing and gives
    // the 404 below.
    SupportTicket *ticket = nullptr;
    for (SupportTicket &t : _supportTickets)
        if (t.id == call.field("id"))
            ticket = &t;
    if (!ticket)
        return refused(404, call.say("Tiketi hii haipo.", "There is no such ticket."));
    if (ticket->status == "closed")
        return refused(422, call.say("Tiketi hii imefungwa.", "This ticket is closed."));
    // A reply appends a merchant message, which also becomes the ticket's updated_at. Status and
    // unread stay as they were.
    if (action == "reply") {
        const std::string text = call.field("message");
        if (text.empty())
            return refused(422, call.say("Andika jibu.", "Write a reply."));
        ticket->messages.push_back({"merchant", text, text, call.now});
        return ok(JsonObject().text("message", call.say("Jibu limetumwa.", "Your reply was sent.")));
    }
    // Closing also appends a system message, so the closure shows in the thread and sets
    // updated_at. Any later action on this ticket is refused by the closed check above.
    if (action == "close") {
        ticket->status = "closed";
        ticket->messages.push_back({"system", "Tiketi imefungwa.", "The ticket was closed.", call.now});
        return ok(JsonObject().text("message", call.say("Tiketi imefungwa.", "The ticket was closed.")));
    }
    return refused(422, call.say("Kitendo hakijulikani.", "Unknown action."));
}

std::string Business::complaintSummary(const Complaint &complaint, const Call &call) const
{
    // The reason is chosen per language, while status_label and open both come from the same open
    // flag.
    return JsonObject()
        .text("id", complaint.id)
        .text("code", complaint.code)
        .text("reason", call.say(complaint.reasonSw, complaint.reasonEn))
        .number("amount", complaint.amount)
        .text("created_at", iso(complaint.at))
        .text("status_label", complaintStatus(complaint.open, call))
        .flag("open", complaint.open)
        .str();
}

Reply Business::complaints(const Call &call)
{
    std::vector<std::string> items;
    // held sums only open complaints. With the sample data that is 45000 + 12000 = 57000, since
    // the decided 8000 is left out.
    long long held = 0;
    for (const Complaint &complaint : _complaints) {
        items.push_back(complaintSummary(complaint, call));
        held += complaint.open ? complaint.amount : 0;
    }
    return ok(JsonObject().raw("items", array(items)).number("held", held));
}

Reply Business::complaintView(const Call &call)
{
    // Same lookup as supportView, but read-only: nothing is marked as seen.
    const auto id = call.query.find("id");
    for (const Complaint &complaint : _complaints) {
        if (id == call.query.end() || complaint.id != id->second)
            continue;
        JsonObject out;
        out.text("code", complaint.code)
            .text("reason", call.say(complaint.reasonSw, complaint.reasonEn))
            .text("status_label", complaintStatus(complaint.open, call))
            .number("amount", complaint.amount)
            .text("customer_name", complaint.customer)
            .text("phone", complaint.phone)
            .text("reference", complaint.reference)
            .number("held", complaint.open ? complaint.amount : 0)
            .raw("notes", saidJson(complaint.notes, call, "who", true))
            .flag("can_answer", complaint.canAnswer)
            .flag("open", complaint.open);
        return ok(JsonObject().raw("complaint", out.str()));
    }
    return refused(404, call.say("Lalamiko hili halipo.", "There is no such complaint."));
}

Reply Business::complaintReply(const Call &call)
{
    for (Complaint &complaint : _complaints) {
        if (complaint.id != call.field("id"))
            continue;
        // Closed complaints and complaints already answered get the same refusal, and it comes
        // before the text is checked.
        if (!complaint.open || !complaint.canAnswer)
            return refused(422, call.say("Lalamiko hili haliwezi kujibiwa tena.", "This complaint can no longer be answered."));
        const std::string text = call.field("text");
        if (text.empty())
            return refused(422, call.say("Andika jibu.", "Write an answer."));
        // The answer is stored under "business", so saidJson labels it You, with the same text in
        // both language slots.
        complaint.notes.push_back({"business", text, text, call.now});
        complaint.canAnswer = false; // one answer; Velmora decides next
        return ok(JsonObject().text("message", call.say("Jibu limetumwa kwa mlipaji.", "The payer was sent your answer.")));
    }
    return refused(404, call.say("Lalamiko hili halipo.", "There is no such complaint."));
}

std::string Business::memberJson(const TeamMember &member, const Call &call) const
{
    // When the role key matches no table entry, role_label below falls back to the raw key.
    const SampleRole *role = roleOf(member.role);
    // Anything other than "suspended" or "invited" is labelled Active, including unexpected status
    // values.
    std::string status = call.say("Anatumia", "Active");
    if (member.status == "suspended")
        status = call.say("Amesimamishwa", "Paused");
    else if (member.status == "invited")
        status = call.say("Amealikwa", "Invited");
    return JsonObject()
        .number("id", member.id)
        .text("name", member.firstName + (member.lastName.empty() ? "" : " " + member.lastName))
        .text("role", member.role)
        .text("role_label", role ? call.say(role->labelSw, role->labelEn) : member.role)
        .text("phone", member.phone)
        .text("email", member.email)
        .flag("two_factor", member.twoFactor)
        .text("status", member.status)
        .text("status_label", status)
        .flag("must_change_password", member.mustChange)
        .str();
}

Reply Business::team(const Call &call)
{
    // Members in stored order, the roles in table order, and teamLimit as max.
    std::vector<std::string> items;
    for (const TeamMember &member : _team)
        items.push_back(memberJson(member, call));
    std::vector<std::string> roles;
    for (const SampleRole &role : sampleRoles)
        roles.push_back(JsonObject()
                            .text("key", role.key)
                            .text("label", call.say(role.labelSw, role.labelEn))
                            .text("text", call.say(role.textSw, role.textEn))
                            .str());
    return ok(JsonObject()
                  .raw("items", array(items))
                  .number("max", static_cast<long long>(teamLimit))
                  .raw("roles", array(roles)));
}

// Invite, role, resend, suspend, reactivate and remove; the ones that give or
// take access check the owner's password.
Reply Business::teamAction(const Call &call)
{
    const std::string action = call.field("action");
    // The password check runs before any other validation, so a wrong password is reported even
    // for a request that would fail anyway. resend, suspend and unknown actions skip it.
    const bool asksPassword = action == "invite" || action == "role" || action == "reactivate" || action == "remove";
    if (asksPassword && call.field("password") != passwordOf(callerOf(call)))
        return wrongPassword(call);
    if (action == "invite") {
        // A full team refuses before any field is checked. Invited members sit in _team too, so
        // they count toward the limit.
        if (_team.size() >= teamLimit)
            return refusedLater(call, "Timu imejaa: watu " + std::to_string(teamLimit) + " tu.",
                                "The team is full: " + std::to_string(teamLimit) + " people at most.");
        // Needs a first name and at least one of phone or email.
        if (call.field("first_name").empty() || (call.field("phone").empty() && call.field("email").empty()))
            return refusedLater(call, "Weka jina na simu au barua pepe.", "Enter a name and a phone or an email.");
        if (!roleOf(call.field("role")))
            return refusedLater(call, "Chagua nafasi.", "Choose a role.");
        // The new member takes the next id from _nextMember and starts with status "invited".
        TeamMember member{_nextMember++, call.field("first_name"), call.field("last_name"), call.field("email"),
                          call.field("phone"), call.field("role"), "invited", false, true};
        // Appended at the back, so the team lists in invite order, unlike tickets.
        _team.push_back(member);
        return acceptedLater(call.say("Mwaliko umetumwa kwa ", "An invitation went to ") + member.firstName + ".");
    }
    TeamMember *member = nullptr;
    // member_id is compared as text with the id's decimal form. "302" matches id 302, but "0302"
    // matches nothing.
    for (TeamMember &m : _team)
        if (std::to_string(m.id) == call.field("member_id"))
            member = &m;
    if (!member)
        return refusedLater(call, "Mtu huyu hayupo kwenye timu.", "This person is not in the team.");
    if (action == "role") {
        if (!roleOf(call.field("role")))
            return refusedLater(call, "Chagua nafasi.", "Choose a role.");
        member->role = call.field("role");
        return acceptedLater(call.say("Nafasi imebadilishwa.", "The role was changed."));
    }
    if (action == "resend") {
        // Only sets mustChange. Status is untouched, so an invited member stays invited.
        member->mustChange = true;
        return acceptedLater(call.say("Nenosiri jipya la muda limetumwa.", "A new temporary password was sent."));
    }
    if (action == "suspend") {
        // Set whatever the current status is, so reactivating an invited member makes them active.
        member->status = "suspended";
        return acceptedLater(call.say("Amesimamishwa.", "They are paused."));
    }
    if (action == "reactivate") {
        member->status = "active";
        return acceptedLater(call.say("Amewashwa tena.", "They can sign in again."));
    }
    if (action == "remove") {
        // Turns the found pointer into an index in _team to erase that member. The members after
        // it shift down by one.
        _team.erase(_team.begin() + (member - _team.data()));
        return acceptedLater(call.say("Ameondolewa kwenye timu.", "They were removed from the team."));
    }
    return refusedLater(call, "Kitendo hakijulikani.", "Unknown action.");
}

} // namespace velmora::local::sample
