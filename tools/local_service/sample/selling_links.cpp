// Payment links and contribution drives.

#include "business.h"

namespace velmora::local::sample {

// ------------------------------------------- payment links and contribution drives

void Business::addSampleLinksAndDrives()
{
    using namespace std::chrono;
    // Each sample link takes the next id and is put at the front. The final list runs newest
    // first, ending with the first one added.
    const auto link = [this](std::string description, std::string type, std::optional<long long> amount,
                             std::string currency, long long payments, bool active) {
        Link l;
        l.id = _nextLink++;
        l.description = std::move(description);
        l.type = std::move(type);
        l.amount = amount;
        l.currency = std::move(currency);
        l.payments = payments;
        l.active = active;
        _links.insert(_links.begin(), l);
    };
    link("Tiketi ya semina ya biashara", "fixed", 20000, "TZS", 0, false);
    // An empty currency makes linkJson leave the currency field out, so the app's handling of a
    // missing currency can be tried.
    link("Usajili wa klabu ya vitabu", "fixed", 15000, "", 2, true); // sent without "currency"
    link("Sadaka ya Jumapili", "custom", std::nullopt, "TZS", 12, true);
    link("Oda ya keki ya harusi", "dynamic", std::nullopt, "TZS", 1, true);
    // This runs right after the dynamic "Oda ya keki" link is inserted, while it is still front().
    // Moving these two lines after the next link() call would put the range on the school-fees
    // link instead.
    _links.front().from = 10000;
    _links.front().to = 50000;
    link("Ada ya shule, muhula wa kwanza", "fixed", 5000, "TZS", 3, true);

    // The closed drive is inserted first and the wedding drive goes in front of it, so the open
    // drive is listed first.
    Drive closed;
    closed.id = "d" + std::to_string(_nextDrive++);
    closed.title = "Msiba wa Mzee Said";
    closed.open = false;
    closed.gifts = {{"Amina Said", "M-Pesa", 50000, _start - hours(24 * 20)},
                    {"Joseph Mollel", "Tigo Pesa", 30000, _start - hours(24 * 19)}};
    _drives.insert(_drives.begin(), closed);

    Drive wedding;
    wedding.id = "d" + std::to_string(_nextDrive++);
    wedding.title = "Harusi ya Amina na Juma";
    wedding.story = "Tuchangie harusi ya Amina na Juma, Machi mwakani.";
    wedding.target = 2000000;
    wedding.minAmount = 5000;
    // Pledge ids come from _nextPledge, the same counter pledge_add uses, so the ids stay unique
    // when new pledges are added later.
    const auto pledge = [this](std::string name, std::string phone, long long amount, long long paid) {
        return Pledge{_nextPledge++, std::move(name), std::move(phone), amount, paid, std::nullopt};
    };
    // The four pledges cover each state driveJson shows: fully paid, part paid, nothing paid, and
    // nothing paid with no phone.
    wedding.pledges = {pledge("Juma Mwakyusa", "255754318062", 200000, 200000),
                       pledge("Baraka Massawe", "255786220194", 150000, 50000),
                       pledge("Rehema Kimaro", "255767941530", 100000, 0),
                       pledge("Hassan Mfinanga", "", 50000, 0)}; // no phone: no WhatsApp reminder
    wedding.gifts = {{"Juma Mwakyusa", "M-Pesa", 200000, _start - hours(30)},
                     {"Baraka Massawe", "Airtel Money", 50000, _start - hours(6)},
                     {"Zawadi Lyimo", "M-Pesa", 25000, _start - minutes(40)}};
    _drives.insert(_drives.begin(), wedding);
}

std::string Business::linkJson(const Link &link, const Call &call) const
{
    JsonObject out;
    out.number("id", link.id).text("description", link.description).text("type", link.type);
    // Each optional amount is written only when set. A fixed link sends amount, a dynamic one
    // sends min_amount and max_amount, and a custom one sends neither.
    if (link.amount)
        out.number("amount", *link.amount);
    if (link.from)
        out.number("min_amount", *link.from);
    if (link.to)
        out.number("max_amount", *link.to);
    if (!link.currency.empty())
        out.text("currency", link.currency);
    return out.number("payments", link.payments)
        .flag("active", link.active)
        .text("url", "http://" + call.request.header("Host").value_or("127.0.0.1") + "/l/" + std::to_string(link.id))
        .str();
}

Reply Business::links(const Call &call)
{
    std::vector<std::string> items;
    for (const Link &link : _links)
        items.push_back(linkJson(link, call));
    return ok(JsonObject()
                  .raw("items", array(items))
                  .flag("can_create", true)
                  .flag("can_delete", managesDrives(call))
                  .number("minimum", 1000));
}

Reply Business::linkCreate(const Call &call)
{
    Link link;
    link.description = call.field("description");
    if (link.description.empty())
        return refused(422, call.say("Andika link ni ya nini.", "Say what the link is for."));
    link.type = call.field("type");
    // Any type other than "dynamic" or "custom", including an empty one, is treated as "fixed".
    if (link.type != "dynamic" && link.type != "custom")
        link.type = "fixed";
    if (link.type == "fixed") {
        link.amount = wholeNumber(call.field("amount"));
        // A fixed link needs a whole number of at least 1000. "999" and "abc" are both refused
        // with the same message.
        if (!link.amount || *link.amount < 1000)
            return refused(422, call.say("Kiasi cha chini ni TSh 1,000.", "The smallest amount is TSh 1,000."));
    } else if (link.type == "dynamic") {
        link.from = wholeNumber(call.field("min_amount"));
        link.to = wholeNumber(call.field("max_amount"));
        // A dynamic link needs both bounds, and the lowest must not exceed the highest. Equal
        // bounds, for example 5000 and 5000, are allowed. A custom link skips every amount check.
        if (!link.from || !link.to || *link.from > *link.to)
            return refused(422, call.say("Weka kiasi cha kuanzia na cha mwisho.", "Enter the lowest and the highest amount."));
    }
    // Created links are always in TZS, whatever the request sent.
    link.currency = "TZS";
    // The id is taken only after all checks pass, so refused requests do not use up ids.
    link.id = _nextLink++;
    _links.insert(_links.begin(), link);
    return ok(JsonObject().number("id", link.id).text("message", call.say("Link imetengenezwa.", "The link was made.")));
}

Reply Business::linkDelete(const Call &call)
{
    if (!managesDrives(call))
        return refused(403, call.say("Huna ruhusa ya kufuta link.", "You may not delete links."));
    const std::string id = call.field("id");
    // Compared as text, so "7" finds link 7 but "07" or " 7" do not, and those answer 404.
    const auto found = std::find_if(_links.begin(), _links.end(),
                                    [&id](const Link &link) { return std::to_string(link.id) == id; });
    if (found == _links.end())
        return refused(404, call.say("Link hii haipo.", "There is no such link."));
    _links.erase(found);
    return ok(JsonObject().text("message", call.say("Link imefutwa.", "The link was deleted.")));
}

// Returns a pointer into _drives. It stays valid only until _drives is next inserted into or
// erased from.
Drive *Business::driveById(const std::string &id)
{
    for (Drive &drive : _drives)
        if (drive.id == id)
            return &drive;
    return nullptr;
}

std::string Business::driveJson(const Drive &drive, const Call &call, bool whole) const
{
    // raised is the sum of the gifts. pledge_left is the sum of each pledge's balance().
    long long raised = 0, left = 0;
    for (const Gift &gift : drive.gifts)
        raised += gift.amount;
    for (const Pledge &pledge : drive.pledges)
        left += pledge.balance();
    // No trailing slash here, unlike the event code. Every path below starts with "/".
    const std::string host = "http://" + call.request.header("Host").value_or("127.0.0.1");
    JsonObject out;
    out.text("id", drive.id)
        .text("title", drive.title)
        .text("status", drive.open ? "open" : "closed")
        .text("state_label", drive.open ? call.say("Unaendelea", "Open") : call.say("Umefungwa", "Closed"))
        .flag("open", drive.open)
        .number("raised", raised)
        .number("target", drive.target)
        .number("pledges", static_cast<long long>(drive.pledges.size()))
        .number("gifts", static_cast<long long>(drive.gifts.size()))
        .number("pledge_left", left);
    if (!whole)
        return out.str();
    std::vector<std::string> pledges;
    for (const Pledge &pledge : drive.pledges) {
        const bool paid = pledge.balance() == 0;
        // State goes by balance first, then by whether anything was paid. A pledge with balance 0
        // is "paid" even if it has no payments.
        const std::string state = paid ? "paid" : pledge.paid > 0 ? "part_paid" : "pledged";
        const std::string label = paid ? call.say("Imelipwa", "Paid")
                                  : pledge.paid > 0 ? call.say("Imelipwa sehemu", "Part paid")
                                                    : call.say("Ameahidi", "Pledged");
        std::string whatsapp;
        // A reminder link is made only for unpaid pledges with a phone. Otherwise whatsapp is an
        // empty string.
        if (!pledge.phone.empty() && !paid) {
            // "Hello, a reminder of your pledge: <link>", its blanks and marks encoded.
            const std::string text = call.say("Habari, kumbusho la ahadi yako: ", "Hello, a reminder of your pledge: ") +
                                     host + "/m/" + drive.id + "/" + std::to_string(pledge.id);
            // The phone is put into the link as stored, without encoding. Only the message text
            // after "?text=" is percent-encoded.
            whatsapp = "https://wa.me/" + pledge.phone + "?text=";
            static const char hex[] = "0123456789ABCDEF";
            // Letters, digits and - _ . ~ pass through. Every other byte becomes %XX, so a space
            // gives "%20", "/" gives "%2F", and each byte of a multi-byte character is encoded
            // separately.
            for (const unsigned char c : text) {
                if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~')
                    whatsapp += char(c);
                else
                    whatsapp += std::string("%") + hex[c >> 4] + hex[c & 15];
            }
        }
        pledges.push_back(JsonObject()
                              .number("id", pledge.id)
                              .text("name", pledge.name)
                              .text("phone", pledge.phone)
                              .number("amount", pledge.amount)
                              .number("paid", pledge.paid)
                              .number("balance", pledge.balance())
                              .text("state", state)
                              .text("state_label", label)
                              .text("whatsapp", whatsapp)
                              .text("url", host + "/m/" + drive.id + "/" + std::to_string(pledge.id))
                              .str());
    }
    std::vector<std::string> gifts;
    // Gifts are stored in arrival order, so walking them backwards lists the newest first.
    for (auto gift = drive.gifts.rbegin(); gift != drive.gifts.rend(); ++gift) // newest first
        gifts.push_back(JsonObject()
                            .text("name", gift->name)
                            .text("method", gift->method)
                            .text("state_label", call.say("Imepokelewa", "Received"))
                            .text("at", iso(gift->at))
                            .number("amount", gift->amount)
                            .str());
    // The drive's public page is /m/<id>. Each pledge's page adds "/<pledge id>" to it, as in the
    // list above.
    return out.text("url", host + "/m/" + drive.id)
        .flag("can_manage", managesDrives(call))
        .raw("pledge_list", array(pledges))
        .raw("gifts_list", array(gifts))
        .str();
}

Reply Business::drives(const Call &call)
{
    const auto asked = call.query.find("status");
    // Without a status query only open drives are listed. "all" lists every drive. Any other
    // value, "closed" included, lists the closed ones, because (status == "open") is then false.
    const std::string status = asked == call.query.end() ? "open" : asked->second;
    std::vector<std::string> items;
    // Keeps _drives order, which puts the newest drive first.
    for (const Drive &drive : _drives)
        if (status == "all" || (status == "open") == drive.open)
            items.push_back(driveJson(drive, call, false));
    return ok(JsonObject().raw("items", array(items)).flag("can_manage", managesDrives(call)).number("minimum", 1000));
}

Reply Business::driveCreate(const Call &call)
{
    // Permission is checked before the fields, so a user without rights gets 403 even for a blank
    // form.
    if (!managesDrives(call))
        return refused(403, call.say("Huna ruhusa ya kuanzisha mchango.", "You may not start a drive."));
    Drive drive;
    drive.title = call.field("title");
    if (drive.title.empty())
        return refused(422, call.say("Weka jina la mchango.", "Enter the drive's name."));
    const std::string ends = call.field("ends_on");
    // An empty end day is allowed. A non-empty one must parse, but the raw text is what gets
    // stored.
    if (!ends.empty() && !parseDay(ends))
        return refused(422, call.say("Siku ya mwisho haieleweki.", "The last day could not be read."));
    drive.story = call.field("description");
    // A missing or unreadable target or minimum becomes 0 rather than being refused.
    drive.target = wholeNumber(call.field("target")).value_or(0);
    drive.minAmount = wholeNumber(call.field("min_amount")).value_or(0);
    drive.endsOn = ends;
    drive.showNames = call.field("show_names") == "1";
    drive.showAmounts = call.field("show_amounts") == "1";
    // Only the exact value "en" gives English. Anything else, including blank, gives "sw".
    drive.language = call.field("language") == "en" ? "en" : "sw";
    // The id is taken only after every check passes, so refused requests leave the "d<n>"
    // numbering without gaps.
    drive.id = "d" + std::to_string(_nextDrive++);
    _drives.insert(_drives.begin(), drive);
    return ok(JsonObject().text("id", drive.id).text("message", call.say("Mchango umeanzishwa.", "The drive has started.")));
}

Reply Business::driveView(const Call &call)
{
    const auto id = call.query.find("id");
    // A missing id query gives the same 404 as an unknown id.
    const Drive *drive = id == call.query.end() ? nullptr : driveById(id->second);
    if (!drive)
        return refused(404, call.say("Mchango huu haupo.", "There is no such drive."));
    return ok(JsonObject().raw("drive", driveJson(*drive, call, true)));
}

Reply Business::driveAction(const Call &call)
{
    Drive *drive = driveById(call.field("id"));
    if (!drive)
        return refused(404, call.say("Mchango huu haupo.", "There is no such drive."));
    // The drive is looked up before the permission check. An unknown id answers 404 even to
    // someone who may not manage drives.
    if (!managesDrives(call))
        return refused(403, call.say("Huna ruhusa ya kusimamia mchango huu.", "You may not manage this drive."));
    const std::string action = call.field("action");
    const auto done = [&call](std::string_view sw, std::string_view en) {
        return ok(JsonObject().text("message", call.say(sw, en)));
    };
    // A blank or unknown pledge field leaves hasPledge false. Only the actions that use a pledge
    // refuse over that.
    const auto pledge = std::find_if(drive->pledges.begin(), drive->pledges.end(), [&call](const Pledge &p) {
        return std::to_string(p.id) == call.field("pledge");
    });
    const bool hasPledge = pledge != drive->pledges.end();
    const bool moneyIn = action == "record";
    // A closed drive still accepts record, reopen and pledge_remove. Every other action, including
    // close and an unknown one, is refused here with "closed" before the checks below.
    if (!drive->open && !moneyIn && action != "reopen" && action != "pledge_remove")
        return refused(422, call.say("Mchango huu umefungwa.", "This drive is closed."));
    if (action == "close") {
        drive->open = false;
        return done("Mchango umefungwa.", "The drive was closed.");
    }
    if (action == "reopen") {
        if (drive->open)
            return refused(422, call.say("Mchango huu unaendelea.", "This drive is open."));
        drive->open = true;
        return done("Mchango umefunguliwa tena.", "The drive is open again.");
    }
    if (action == "remind_all") {
        // Counts the pledges that still have a balance, for the message only. It stamps no
        // reminder dates, so a single remind to the same person later that day is still allowed.
        long long sent = 0;
        for (const Pledge &p : drive->pledges)
            sent += p.balance() > 0 ? 1 : 0;
        const std::string n = std::to_string(sent);
        return done("Vikumbusho " + n + " vimetumwa.", n + " reminders went out.");
    }
    if (action == "remind") {
        if (!hasPledge)
            return refused(404, call.say("Ahadi hii haipo.", "There is no such pledge."));
        const std::tm today = darTime(call.now);
        // At most one reminder per pledge per day, comparing the stored day against today's from
        // darTime. A second try that day answers 429.
        if (pledge->reminded && sameDay(*pledge->reminded, today))
            return refused(429, call.say("Umeshamkumbusha leo.", "A reminder went to this person today already."));
        pledge->reminded = today;
        return done("Kikumbusho kimetumwa kwa " + pledge->name + ".", "A reminder went to " + pledge->name + ".");
    }
    if (action == "pledge_add") {
        // The name is checked before the amount, so a form missing both reports the missing name.
        const std::optional<long long> amount = wholeNumber(call.field("amount"));
        if (call.field("name").empty())
            return refused(422, call.say("Weka jina la aliyeahidi.", "Enter the name of the person."));
        if (!amount || *amount <= 0)
            return refused(422, call.say("Weka kiasi alichoahidi.", "Enter the amount pledged."));
        // A new pledge starts with nothing paid and no reminder, and takes the next id from the
        // shared counter.
        drive->pledges.push_back({_nextPledge++, call.field("name"), call.field("phone"), *amount, 0, std::nullopt});
        return done("Ahadi imeongezwa.", "The pledge was added.");
    }
    if (action == "pledge_remove") {
        if (!hasPledge)
            return refused(404, call.say("Ahadi hii haipo.", "There is no such pledge."));
        // Only pledges with no payments can be removed, so recorded gifts always keep a matching
        // pledge.
        if (pledge->paid > 0)
            return refused(422, call.say("Ahadi iliyolipwa haiwezi kuondolewa.", "A pledge with payments stays."));
        drive->pledges.erase(pledge);
        return done("Ahadi imeondolewa.", "The pledge was removed.");
    }
    if (action == "record") {
        const std::optional<long long> amount = wholeNumber(call.field("amount"));
        if (!amount || *amount <= 0)
            return refused(422, call.say("Weka kiasi kikubwa kuliko 0.", "Enter an amount above 0."));
        const std::string method = call.field("method");
        // "bank" and "mobile_money_other" map to their labels. Any other method, an empty one
        // included, is recorded as cash.
        const std::string how = method == "bank"                 ? call.say("Benki", "Bank")
                                : method == "mobile_money_other" ? call.say("Pesa ya simu", "Mobile money")
                                                                 : call.say("Taslimu", "Cash");
        std::string name = call.field("name");
        // With no pledge field the gift stands alone under the typed name. With an unknown pledge
        // the request is refused before any state changes. With a known one the paid amount goes
        // up and the pledge holder's name replaces the typed name.
        if (!call.field("pledge").empty()) {
            if (!hasPledge)
                return refused(404, call.say("Ahadi hii haipo.", "There is no such pledge."));
            pledge->paid += *amount;
            name = pledge->name;
        }
        // Every recorded amount becomes a gift, including payments against a pledge. A recorded
        // payment therefore raises both "raised" and that pledge's paid amount.
        drive->gifts.push_back({name, how, *amount, call.now});
        return done("Mchango wa " + moneyText(*amount) + " umerekodiwa.", "A gift of " + moneyText(*amount) + " was recorded.");
    }
    // Reached only on an open drive. On a closed one an unknown action was already refused as
    // "closed".
    return refused(422, call.say("Kitendo hiki hakijulikani.", "Unknown action."));
}

} // namespace velmora::local::sample
