// Payment settings, the service plan and the verification documents.

#include "business.h"

namespace velmora::local::sample {

// ------------------------------------ payment settings, plan and documents

std::string Business::paySettingsJson() const
{
    // A payment of TSh 10,000 with the fee of 2.5 %; a share is the customer's part of the fee.
    JsonObject shared;
    // A payment of 10,000 carries a fee of 250 (2.5 %), and the share is the customer's percent of
    // it. For share 25 the loop gives charge 10000 + 62.5 = 10062.5 and net 10000 - 187.5 =
    // 9812.5. The values come from std::to_string of a double, so they print with six decimals.
    for (long long share : {25LL, 50LL, 75LL})
        shared.raw(std::to_string(share), JsonObject()
                                              .raw("charge", std::to_string(10000 + 2.5 * share))
                                              .raw("net", std::to_string(10000 - 2.5 * (100 - share)))
                                              .str());
    // These are fixed figures for the whole 250 fee. The merchant bearing it nets 9750, and the
    // customer bearing it is charged 10250.
    const JsonObject examples = JsonObject()
                                    .raw("merchant", JsonObject().number("charge", 10000).number("net", 9750).str())
                                    .raw("customer", JsonObject().number("charge", 10250).number("net", 10000).str())
                                    .raw("shared", shared.str());
    // Only the flags, bearer, share and contact fields come from the stored settings; the offered
    // shares, fee text and examples are constant. fields() gives members without enclosing braces,
    // since both callers wrap them in "{\"success\":true," ... "}".
    const PaySettings &p = _paySettings;
    return JsonObject()
        .flag("accept_mobile_money", p.mobileMoney)
        .flag("accept_payment_links", p.links)
        .raw("fee", JsonObject()
                        .text("bearer", p.bearer)
                        .number("share", p.share)
                        .raw("shares", "[25,50,75]")
                        .text("text", "2.5%")
                        .flag("customer_on", false)
                        .flag("shared_on", true)
                        .raw("examples", examples.str())
                        .str())
        .raw("notifications", JsonObject()
                                  .text("email", p.email)
                                  .text("sms", p.sms)
                                  .flag("payment_received", p.received)
                                  .flag("payment_failed", p.failed)
                                  .flag("daily_email", p.dailyEmail)
                                  .flag("daily_sms", p.dailySms)
                                  .str())
        .fields();
}

Reply Business::paySettings(const Call &)
{
    // The settings are returned as they stand; defaults are whatever PaySettings starts with.
    return Reply::json("{\"success\":true," + paySettingsJson() + "}");
}

// The "part" field picks which one group is replaced; the other groups keep their stored values.
// The reply echoes the full settings plus a message, so the client can redraw every group from it.
Reply Business::savePaySettings(const Call &call)
{
    const std::string part = call.field("part");
    // A checkbox counts as on only for the exact text "true"; any other value, an empty one
    // included, turns it off.
    const auto yes = [&call](const char *name) { return call.field(name) == "true"; };
    PaySettings &p = _paySettings;
    if (part == "methods") {
        p.mobileMoney = yes("accept_mobile_money");
        p.links = yes("accept_payment_links");
    } else if (part == "fee") {
        const std::string bearer = call.field("fee_bearer");
        const std::optional<long long> share = wholeNumber(call.field("fee_customer_share"));
        // Only "merchant" and "shared" are accepted, matching customer_on false in the settings.
        // Both checks run before anything is assigned, so a refused save leaves the fee as it was.
        if (bearer != "merchant" && bearer != "shared")
            return refused(422, call.say("Chaguo hili halipatikani sasa.", "This choice is not available right now."));
        // A share that is not a whole number, or not one of 25, 50 and 75, is refused.
        if (!share || (*share != 25 && *share != 50 && *share != 75))
            return refused(422, call.say("Chagua sehemu ya mteja.", "Choose the customer's share."));
        p.bearer = bearer;
        p.share = *share;
    } else if (part == "notifications") {
        p.email = call.field("notification_email");
        p.sms = call.field("notification_sms");
        p.received = yes("notify_payment_received");
        p.failed = yes("notify_payment_failed");
        p.dailyEmail = yes("daily_summary_email");
        p.dailySms = yes("daily_summary_sms");
    } else {
        // An unknown or absent part changes nothing and gets 422.
        return refused(422, call.say("Sehemu haijulikani.", "Unknown part."));
    }
    return Reply::json("{\"success\":true," + paySettingsJson() + "," +
                       JsonObject().text("message", call.say("Mipangilio imehifadhiwa.", "Settings saved.")).fields() +
                       "}");
}

Reply Business::subscription(const Call &call)
{
    using std::chrono::hours;
    // The yearly price is ten monthly ones, e.g. 25000 gives 250000. A monthly price of 0 marks
    // the plan free and leaves out daily reports. A limit of 0 means no limit: no "limit" field is
    // sent and priority support is added, so the three plans list 2, 3 and 4 features.
    const auto plan = [&call](const char *name, bool current, bool popular, long long monthly, long long limit,
                              std::string_view sw, std::string_view en) {
        JsonObject out;
        out.text("name", name).flag("current", current).flag("popular", popular).flag("free", monthly == 0);
        out.number("monthly", monthly).number("yearly", monthly * 10);
        if (limit > 0)
            out.number("limit", limit);
        out.text("description", call.say(sw, en));
        std::vector<std::string> features{quoted(call.say("Malipo ya simu", "Mobile money payments")),
                                          quoted(call.say("Viungo vya malipo", "Payment links"))};
        if (monthly > 0)
            features.push_back(quoted(call.say("Ripoti za kila siku", "Daily reports")));
        if (limit == 0)
            features.push_back(quoted(call.say("Msaada wa haraka", "Priority support")));
        return out.raw("features", array(features)).str();
    };
    // A default time_point as end sends an empty "end" string instead of a date.
    const auto entry = [&call](const char *name, const char *cycle, Clock::time_point at, Clock::time_point end,
                               long long amount, const char *status, std::string_view sw, std::string_view en) {
        return JsonObject()
            .text("plan", name)
            .text("cycle", cycle)
            .text("created_at", iso(at))
            .text("end", end == Clock::time_point{} ? std::string() : iso(end))
            .number("amount", amount)
            .text("currency", "TZS")
            .text("status", status)
            .text("status_label", call.say(sw, en))
            .str();
    };
    // The dates are relative to the request time, so the plan always has 12 days left. That
    // matches "ends", days_left and the end of the active history entry.
    const auto day = hours(24);
    return ok(JsonObject()
                  .raw("plan", JsonObject()
                                   .text("name", "Biashara")
                                   .flag("free", false)
                                   .text("ends", iso(call.now + 12 * day))
                                   .number("days_left", 12)
                                   .number("usage", 800)
                                   .number("limit", 1000)
                                   .flag("limit_reached", false)
                                   .str())
                  .raw("plans", array({plan("Bure", false, false, 0, 100, "Kwa kuanza.", "To get started."),
                                       plan("Biashara", true, true, 25000, 1000, "Kwa duka linalokua.",
                                            "For a growing shop."),
                                       plan("Kampuni", false, true, 60000, 0, "Bila kikomo.", "Without a limit.")}))
                  .raw("history",
                       array({entry("Biashara", "monthly", call.now - 18 * day, call.now + 12 * day, 25000, "active",
                                    "Inatumika", "Active"),
                              entry("Biashara", "monthly", call.now - 19 * day, {}, 25000, "failed", "Imeshindwa",
                                    "Failed"),
                              entry("Kampuni", "yearly", call.now - 40 * day, {}, 600000, "cancelled", "Imesitishwa",
                                    "Cancelled"),
                              entry("Biashara", "monthly", call.now - 48 * day, call.now - 18 * day, 25000, "expired",
                                    "Imeisha", "Expired"),
                              entry("Biashara", "monthly", call.now - 2 * hours(1), {}, 25000, "pending", "Inasubiri",
                                    "Pending")})));
}

// The first five documents belong to the business mode and the last three (personal) to the
// personal mode. Upload times are relative to _start, e.g. the TIN certificate 30 days before it.
// Those not given a status keep the Document default.
void Business::addSampleDocuments()
{
    Document tin{"tin", "Cheti cha TIN", "TIN certificate"};
    tin.status = "approved";
    tin.fileName = "tin.pdf";
    tin.uploaded = _start - std::chrono::hours(24 * 30);
    Document licence{"business_licence", "Leseni ya biashara", "Business licence"};
    Document brela{"registration", "Cheti cha usajili (BRELA)", "Registration certificate (BRELA)"};
    brela.status = "rejected";
    brela.fileName = "brela.jpg";
    brela.uploaded = _start - std::chrono::hours(24 * 3);
    brela.noteSw = "Picha haisomeki; piga picha nzima kwenye mwanga.";
    brela.noteEn = "The photo cannot be read; take the whole page in good light.";
    Document directors{"director_ids", "Vitambulisho vya wakurugenzi", "Directors' IDs"};
    directors.multiple = true;
    Document bank{"bank_letter", "Barua ya benki", "Bank letter"};
    bank.required = false;
    Document nida{"nida", "Kitambulisho cha Taifa (NIDA)", "National ID (NIDA)"};
    nida.personal = true;
    nida.hintSw = "Tarakimu 20 zilizo kwenye kadi";
    nida.hintEn = "The 20 digits on the card";
    Document voter{"voter", "Kadi ya mpiga kura", "Voter's card"};
    voter.personal = true;
    Document passport{"passport", "Pasipoti", "Passport"};
    passport.personal = true;
    passport.status = "pending";
    passport.idNumber = "AB1234567";
    passport.uploaded = _start - std::chrono::hours(5);
    _documents = {tin, licence, brela, directors, bank, nida, voter, passport};
}

Reply Business::documents(const Call &call)
{
    // The sample list is filled lazily, on the first documents or upload call.
    if (_documents.empty())
        addSampleDocuments();
    std::vector<std::string> items;
    for (const Document &d : _documents) {
        // Only documents of the current mode are listed; documentCases switches the mode.
        if (d.personal != _personalDocuments)
            continue;
        static const std::map<std::string, std::pair<const char *, const char *>> labels{
            {"missing", {"Haijatumwa", "Not sent"}},
            {"pending", {"Inakaguliwa", "Under review"}},
            {"approved", {"Imekubaliwa", "Approved"}},
            {"rejected", {"Imekataliwa", "Refused"}}};
        // at() throws std::out_of_range for a status missing from the map, so every status stored
        // must be one of these four keys.
        const auto label = labels.at(d.status);
        JsonObject item;
        item.text("type", d.type).text("label", call.say(d.sw, d.en)).text("status", d.status);
        item.text("status_label", call.say(label.first, label.second)).flag("required", d.required);
        // Only an approved document is closed to new uploads.
        item.flag("multiple", d.multiple).flag("can_upload", d.status != "approved");
        if (!d.noteSw.empty())
            item.text("note", call.say(d.noteSw, d.noteEn));
        if (!d.hintSw.empty())
            item.text("hint", call.say(d.hintSw, d.hintEn));
        if (!d.idNumber.empty())
            item.text("id_number", d.idNumber);
        if (!d.fileName.empty())
            item.text("file_name", d.fileName);
        if (d.uploaded != Clock::time_point{})
            item.text("uploaded_at", iso(d.uploaded));
        items.push_back(item.str());
    }
    JsonObject reply;
    reply.raw("items", array(items)).flag("personal", _personalDocuments).text("kyc_status", _kyc);
    // Any KYC state other than "verified" is labelled as under review.
    reply.text("kyc_label", _kyc == "verified" ? call.say("Imethibitishwa", "Verified")
                                               : call.say("Inakaguliwa", "Under review"));
    // The registration details are sent only in business mode.
    if (!_personalDocuments)
        reply.text("registered_as", call.say("Kampuni binafsi", "Private company")).flag("commissioner", true);
    return ok(reply.number("max_mb", 5));
}

Reply Business::uploadDocument(const Call &call)
{
    // The documents are filled here too, so an upload before any listing finds the sample set.
    if (_documents.empty())
        addSampleDocuments();
    std::string type, idNumber;
    std::vector<std::string> files;
    // Text parts named document_type or id_type give the kind, and id_number the number. A file
    // part counts only if it has content, so an empty file is ignored.
    for (const Part &part : call.request.parts) {
        if (part.filename.empty() && (part.name == "document_type" || part.name == "id_type"))
            type = part.content;
        else if (part.filename.empty() && part.name == "id_number")
            idNumber = part.content;
        else if (!part.filename.empty() && !part.content.empty())
            files.push_back(part.filename);
    }
    // The kind must exist in the current mode. A personal kind sent in business mode is as unknown
    // as a made-up one.
    const auto it = std::find_if(_documents.begin(), _documents.end(), [&](const Document &d) {
        return d.type == type && d.personal == _personalDocuments;
    });
    // The kind is checked before the files, so a request lacking both gets the unknown-kind
    // message.
    if (it == _documents.end())
        return refused(422, call.say("Aina ya hati haijulikani.", "Unknown kind of document."));
    if (files.empty())
        return refused(422, call.say("Chagua faili kwanza.", "Choose a file first."));
    // An upload always resets the document to pending and drops any rejection note. A new number
    // or an empty one replaces the stored ID number.
    it->status = "pending";
    it->noteSw.clear();
    it->noteEn.clear();
    // Three files give the name "3 photos"; a single file keeps its own name.
    it->fileName = files.size() == 1 ? files.front() : std::to_string(files.size()) + " photos";
    it->idNumber = idNumber;
    it->uploaded = call.now;
    // Any upload also puts the overall verification back to pending, even after it was verified.
    _kyc = "pending";
    return ok(JsonObject().text("message", call.say("Hati imepokelewa. Tutaikagua hivi karibuni.",
                                                    "Document received. We will review it soon.")));
}

Reply Business::documentCases(const Call &call)
{
    // "?type=personal" selects personal mode and any other type value selects business. Without a
    // type the mode stays, so the page just reports it.
    const auto type = call.query.find("type");
    if (type != call.query.end())
        _personalDocuments = type->second == "personal";
    return page(200, "Velmora", std::string("<p>") + (_personalDocuments ? "personal" : "business") + "</p>");
}

} // namespace velmora::local::sample
