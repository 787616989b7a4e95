// Payments and refunds: the weeks before the start, the payments that keep
// arriving, the payments list and one payment, refunds and asking for one.

#include "business.h"

namespace velmora::local::sample {

namespace {

// Amounts to choose from when `newPayment` gets no positive amount.
const long long amounts[] = {15000, 2500, 48500, 7000, 3500, 12000, 1500, 26000, 9500, 5000};

// One of the seven choices is empty, so some payments carry no description.
const char *const descriptions[] = {"Sukari kilo 2", "Mchele kilo 5", "Mafuta ya kupikia lita 3", "Unga wa sembe",
                                    "Sabuni na vocha", "Mkate na maziwa", ""};

// `addPayment` drops from the back (the oldest end) whenever a deque grows past this.
constexpr std::size_t kept = 500; // oldest payments and notifications beyond this are forgotten

// Works on a copy and lowers it byte by byte with `std::tolower`, so the search below ignores
// letter case.
std::string lower(std::string text)
{
    for (char &c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

Payment Business::newPayment(Clock::time_point at, long long amount, const std::string &phone)
{
    // There are 32 characters. `sizeof - 1` leaves out the terminating nul, so indexes run from 0
    // to 31, and each reference is "VM" plus 8 of them.
    static const char refChars[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    Payment p;
    // The counter is post-incremented, so each new payment gets the next count in its id.
    p.id = numbered(_idEpoch, _nextPayment++);
    // An amount of zero or less means a pick from `amounts`.
    p.amount = amount > 0 ? amount : amounts[_random() % std::size(amounts)];
    p.at = at;
    p.payer = payers[_random() % std::size(payers)];
    p.phone = phone;
    p.description = descriptions[_random() % std::size(descriptions)];
    p.reference = "VM";
    for (int i = 0; i < 8; ++i)
        p.reference += refChars[_random() % (sizeof refChars - 1)];
    return p;
}

void Business::addHistory()
{
    using namespace std::chrono;
    // About six weeks, one or two a day, oldest first; every few one that
    // did not go through. Today stays for the few that follow.
    constexpr int days = 41;
    // Adds one payment per day, from 41 days before `_start` down to 1, each shifted by -300 to
    // +299 minutes. Each one goes to the front, so the day before the start ends at index 0.
    for (int i = days; i >= 1; --i) {
        Payment p = newPayment(_start - hours(24 * i) + minutes(int(_random() % 600)) - minutes(300));
        // Checks run in order, so the first match wins. Failed: i = 3, 10, 17, 24, 31, 38.
        // Cancelled: i = 5, 16, 27 (38 is already failed). Pending: i = 1, 14, 40. The rest keep
        // the status `newPayment` leaves.
        if (i % 7 == 3)
            p.status = "failed";
        else if (i % 11 == 5)
            p.status = "cancelled";
        else if (i % 13 == 1)
            p.status = "pending";
        _payments.push_front(p);
    }
    // Refunds asked for on three of them.
    const struct {
        int age; // the payment, counted from the newest of the history
        const char *status;
        const char *reason;
        const char *noteSw;
        const char *noteEn;
    } asked[] = {
        {30, "rejected", "Mteja alibadilisha mawazo", "Malipo yamepita siku 21.", "The payment is older than 21 days."},
        {12, "completed", "Bidhaa imerudishwa", "Pesa zimetumwa kwa simu ya mteja.", "The money was sent to the customer's phone."},
        {2, "pending", "Amelipa mara mbili", "", ""},
    };
    for (const auto &a : asked) {
        // Age is an index from the front, where index 0 is i = 1. So age 30 is i = 31, age 12 is i
        // = 13, and age 2 is i = 3.
        Payment &p = _payments[std::size_t(a.age)];
        // Forced to completed because a refund needs a completed payment. This overrides the rules
        // above: ages 30 and 2 (i = 31 and 3) had been marked failed.
        p.status = "completed";
        Refund r;
        r.id = "RF" + numbered(_idEpoch, _nextRefund++);
        r.paymentId = p.id;
        // Half in whole shillings, for example 2,500 gives 1,250.
        r.amount = p.amount / 2;
        r.reason = a.reason;
        r.at = p.at + std::chrono::hours(3);
        r.status = a.status;
        r.noteSw = a.noteSw;
        r.noteEn = a.noteEn;
        // A rejected refund leaves the refundable amount as it was.
        if (r.status != "rejected")
            p.refunded += r.amount;
        // Each refund goes to the front, so the age-2 refund (the newest) is listed first.
        _refunds.push_front(r);
    }
}

Payment &Business::addPayment(Clock::time_point at, bool unread, long long amount, const std::string &phone)
{
    const Payment p = newPayment(at, amount, phone);
    // New payments go to the front, which keeps `_payments` newest first for every list and
    // search.
    _payments.push_front(p);

    // Every payment added here also gets an inbox notification in both languages, unread as the
    // caller asks.
    Notification n;
    n.id = "n" + numbered(_idEpoch, _nextNote++);
    n.titleSw = "Malipo yamepokelewa";
    n.titleEn = "Payment received";
    n.textSw = moneyText(p.amount) + " kutoka kwa " + p.payer.name + " kupitia " + p.payer.channel + ".";
    n.textEn = moneyText(p.amount) + " from " + p.payer.name + " by " + p.payer.channel + ".";
    n.tone = "green";
    n.at = at;
    n.unread = unread;
    _notes.push_front(n);

    // Each call adds one to each deque and trims at most one, which keeps both at or under `kept`.
    // The reference returned is still valid, because a deque keeps references to the remaining
    // elements when it grows or shrinks at its ends.
    if (_payments.size() > kept)
        _payments.pop_back();
    if (_notes.size() > kept)
        _notes.pop_back();
    return _payments.front();
}

void Business::catchUp(Clock::time_point now)
{
    // A zero or negative interval means no payments keep arriving.
    if (_every.count() <= 0)
        return;
    // The number of interval slots since the start. For example, a 90 s interval with 5 minutes
    // elapsed gives 300,000 / 90,000 = 3. If now is before the start, the count is negative and
    // nothing is added.
    const long long due = std::chrono::duration_cast<std::chrono::milliseconds>(now - _start) / _every;
    // `_arrived` remembers the slots already filled, so each call adds only the new ones. Each is
    // dated at its own slot, not at now.
    while (_arrived < due) {
        ++_arrived;
        addPayment(_start + _every * _arrived, true);
    }
}

Payment *Business::find(const std::string &id)
{
    // Searches newest first and returns a pointer into the deque. A payment trimmed past `kept` is
    // no longer found.
    for (Payment &p : _payments)
        if (p.id == id)
            return &p;
    return nullptr;
}

std::string Business::receiptJson(const Payment &p, const Call &call) const
{
    // The code is "RC" plus the id's last six characters. `numbered` gives at least six digits of
    // count, so `substr` stays in range.
    const std::string code = "RC" + p.id.substr(p.id.size() - 6);
    const std::string url = "http://" + call.request.header("Host").value_or("127.0.0.1") + "/r/" + code;
    const std::string message =
        call.en ? "Receipt from Duka la Mama Neema: " + moneyText(p.amount) + ", reference " + p.reference + ". Check it: " + url
                : "Risiti kutoka Duka la Mama Neema: " + moneyText(p.amount) + ", kumbukumbu " + p.reference + ". Ikague: " + url;
    return JsonObject().text("url", url).text("message", message).text("code", code).str();
}

std::string Business::paymentJson(const Payment &p, const Call &call) const
{
    // `created_at` is always 20 seconds before the payment's time, and `completed_at` is sent only
    // for completed payments.
    const bool completed = p.status == "completed";
    JsonObject out;
    out.text("id", p.id)
        .text("status", p.status)
        .number("amount", p.amount)
        .text("currency", "TZS")
        .text("created_at", iso(p.at - std::chrono::seconds(20)));
    if (completed)
        out.text("completed_at", iso(p.at));
    out.text("customer_name", p.payer.name)
        .text("phone_number", p.phone.empty() ? std::string(p.payer.phone) : p.phone)
        .text("description", p.description)
        .text("reference", p.reference)
        .text("origin_system", p.payer.channel)
        .text("origin_label", "Lipa Namba");
    if (p.status == "failed")
        out.text("failure", call.say("Salio la mteja halitoshi.", "The customer's balance was too low."));
    // Payments that did not complete get no fee, receipt or refund fields.
    if (!completed)
        return out.str();
    // For example, 12,550 gives (12,550 + 50) / 100 = 126, which is half a shilling rounded up.
    const long long fee = (p.amount + 50) / 100; // 1%, to the shilling
    out.number("fee", fee).number("net_amount", p.amount - fee).raw("receipt", receiptJson(p, call));
    // The refund object appears only while something is left to refund, so a fully refunded
    // payment has none.
    if (p.refunded < p.amount)
        out.raw("refund", JsonObject().number("refundable", p.amount - p.refunded).str());
    return out.str();
}

Reply Business::payments(const Call &call)
{
    // status: "all" (or none), "completed", "failed", "cancelled"; "pending" is anything else.
    const std::string status = queryValue(call, "status");
    const std::string range = queryValue(call, "range");
    // The query is lowered once here, and each payment's texts are lowered in `matches`, so the
    // search ignores case.
    const std::string q = lower(queryValue(call, "q"));
    long long offset = 0;
    // `stoll` throws on an empty or non-numeric text, which leaves 0. A negative offset is raised
    // to 0.
    try {
        offset = std::max(0LL, std::stoll(queryValue(call, "offset")));
    } catch (...) {
        offset = 0; // absent, as the alert poll asks
    }
    const std::tm today = darTime(call.now);
    // "today" means the calendar day in Dar es Salaam. "7" and "30" mean the last 7 or 30 times 24
    // hours. Any other value includes every payment.
    const auto inRange = [&](const Payment &p) {
        if (range == "today")
            return sameDay(darTime(p.at), today);
        if (range == "7" || range == "30")
            return p.at >= call.now - std::chrono::hours(24 * std::stoi(range));
        return true;
    };
    const auto hasStatus = [&](const Payment &p) {
        if (status.empty() || status == "all")
            return true;
        if (status == "pending")
            return p.status != "completed" && p.status != "failed" && p.status != "cancelled";
        return p.status == status;
    };
    const auto matches = [&](const Payment &p) {
        if (q.empty())
            return true;
        for (const std::string &text : {std::string(p.payer.name), std::string(p.payer.phone), p.reference, p.description})
            if (lower(text).find(q) != std::string::npos)
                return true;
        return false;
    };

    std::vector<std::string> items;
    long long matched = 0;
    long long completedAmount = 0;
    long long completedCount = 0;
    for (const Payment &p : _payments) {
        if (!hasStatus(p) || !inRange(p) || !matches(p))
            continue;
        // Matches before the offset are counted but not sent, and at most `pageSize` are sent. For
        // example, offset 20 with 45 matches sends matches 20 to 39, and has_more is 40 < 45,
        // which is true.
        if (matched >= offset && items.size() < pageSize)
            items.push_back(paymentJson(p, call));
        ++matched;
        // The completed totals cover every match, not just this page. With the status filter set
        // to failed or cancelled, they stay at 0.
        if (p.status == "completed") {
            completedAmount += p.amount;
            ++completedCount;
        }
    }
    return ok(JsonObject()
                  .raw("items", array(items))
                  .flag("has_more", offset + (long long)items.size() < matched)
                  .raw("completed", JsonObject()
                                        .flag("only_completed", status == "completed")
                                        .number("amount", completedAmount)
                                        .number("count", completedCount)
                                        .str()));
}

Reply Business::payment(const Call &call)
{
    // A missing id is looked up as an empty text and ends in the 404.
    const Payment *p = find(queryValue(call, "id"));
    if (!p)
        return refused(404, call.say("Malipo haya hayapo.", "There is no such payment."));
    return ok(JsonObject().raw("payment", paymentJson(*p, call)));
}

std::string Business::refundJson(const Refund &r, const Call &call)
{
    // The payment may have been trimmed away. In that case the customer name is empty and the
    // payment fields are left out.
    const Payment *p = find(r.paymentId);
    // Any status other than completed or rejected is labelled as waiting.
    const char *sw = r.status == "completed" ? "Imekamilika" : r.status == "rejected" ? "Imekataliwa" : "Inasubiri";
    const char *en = r.status == "completed" ? "Completed" : r.status == "rejected" ? "Rejected" : "Waiting";
    JsonObject out;
    out.text("id", r.id)
        .text("status", r.status)
        .text("status_label", call.say(sw, en))
        .number("amount", r.amount)
        .text("customer_name", p ? p->payer.name : "")
        .text("created_at", iso(r.at));
    if (p)
        out.text("payment_reference", p->reference).number("payment_amount", p->amount);
    out.text("reason", r.reason);
    // Only refunds with an English note get a "note". Those asked for through `requestRefund` have
    // none.
    if (!r.noteEn.empty())
        out.text("note", call.say(r.noteSw, r.noteEn));
    return out.str();
}

Reply Business::refunds(const Call &call)
{
    std::vector<std::string> items;
    for (const Refund &r : _refunds)
        items.push_back(refundJson(r, call));
    return ok(JsonObject().flag("enabled", true).raw("items", array(items)));
}

Reply Business::requestRefund(const Call &call)
{
    const auto field = [&call](const char *key) {
        const auto it = call.fields.find(key);
        return it == call.fields.end() ? std::string() : it->second;
    };
    // Checks run in this order: the payment exists, it is completed with something left to refund,
    // the amount is valid, and then the password.
    Payment *p = find(field("payment"));
    if (!p)
        return refused(404, call.say("Malipo haya hayapo.", "There is no such payment."));
    const long long refundable = p->amount - p->refunded;
    if (p->status != "completed" || refundable <= 0)
        return refused(400, call.say("Malipo haya hayawezi kurudishwa.", "This payment cannot be refunded."));
    const std::string digits = field("amount");
    long long amount = 0;
    // Only digits, and fewer than 12 of them, so `stoll` cannot overflow. Anything else leaves the
    // amount at 0 and asks for an amount.
    const bool number = !digits.empty() && digits.size() < 12 &&
                        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (number)
        amount = std::stoll(digits);
    if (amount <= 0)
        return refused(400, call.say("Andika kiasi cha kurudisha.", "Type the amount to refund."));
    // For example, an amount of 15,000 with 7,500 already refunded leaves 7,500, so asking for
    // 8,000 is refused with "TSh 7,500".
    if (amount > refundable)
        return refused(400, call.say("Unaweza kurudisha hadi ", "You can refund at most ") + moneyText(refundable) + ".");
    if (field("password") != passwordOf(callerOf(call)))
        return refused(403, call.say("Nenosiri si sahihi.", "The password is not correct."));

    // Raised at once although the refund is still pending, so a second request can only ask for
    // what is left.
    p->refunded += amount;
    Refund r;
    r.id = "RF" + numbered(_idEpoch, _nextRefund++);
    r.paymentId = p->id;
    r.amount = amount;
    r.reason = field("reason");
    r.at = call.now;
    r.status = "pending";
    _refunds.push_front(r);
    return ok(JsonObject().text("message", call.say("Ombi la kurudisha " + moneyText(amount) + " limepokelewa.",
                                                    "The refund of " + moneyText(amount) + " was asked for.")));
}

} // namespace velmora::local::sample
