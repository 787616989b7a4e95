// Customers and recurring plans.

#include "business.h"

namespace velmora::local::sample {

namespace {

// This is the smallest amount recurringCreate accepts, and recurringList sends it to clients as
// "minimum".
constexpr long long smallestPlan = 1000;

// Each key has Swahili and English labels. This table is both the set of frequencies
// recurringCreate accepts and the list recurringList offers.
const std::pair<const char *, std::pair<const char *, const char *>> frequencies[] = {
    {"week", {"Kila wiki", "Every week"}},
    {"month", {"Kila mwezi", "Every month"}},
    {"quarter", {"Kila miezi 3", "Every 3 months"}},
};

// An unknown key comes back unchanged, and recurringCreate relies on that to reject it.
std::string frequencyLabel(const std::string &key, const Call &call)
{
    for (const auto &[known, label] : frequencies)
        if (key == known)
            return call.say(label.first, label.second);
    return key;
}

// Any status other than the three named, "ended" included, is labelled as ended.
std::string planStatusLabel(const std::string &status, const Call &call)
{
    if (status == "active")
        return call.say("Inaendelea", "Active");
    if (status == "pending")
        return call.say("Inasubiri mteja", "Waiting");
    if (status == "paused")
        return call.say("Imesimamishwa", "Paused");
    return call.say("Imeisha", "Ended");
}

// The day `steps` schedules after `from`.
std::tm planDay(const std::tm &from, const std::string &frequency, int steps)
{
    // Each step adds 7 days for "week" and 3 months for "quarter". Any other frequency, including
    // an unknown one, steps by one month. Steps may be negative.
    std::tm day = from;
    if (frequency == "week")
        day.tm_mday += 7 * steps;
    else
        day.tm_mon += (frequency == "quarter" ? 3 : 1) * steps;
    // timegm normalises fields that overflow. Day 31 moved into a 30-day month rolls over to the
    // 1st of the next month, and month 14 becomes the next year's March.
    const std::time_t at = timegm(&day);
    std::tm out{};
    // Converting back gives a fully consistent std::tm, with weekday and day of year recomputed.
    gmtime_r(&at, &out);
    return out;
}

// A text as a URI component (the service's WhatsApp links).
std::string uriComponent(std::string_view text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        // Letters, digits and these nine marks pass as they are. Every other byte, each byte of a
        // multi-byte UTF-8 letter included, becomes %XX in upper-case hex: a space gives %20 and
        // ':' gives %3A.
        if (std::isalnum(c) || std::string_view("-_.!~*'()").find(char(c)) != std::string_view::npos) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace

// ------------------------------------------------- customers and recurring plans

void Business::addSampleCustomers()
{
    using namespace std::chrono;
    // Phones as payers write them: with the country's 255 or a leading 0,
    // with blanks or without, one too short to dial; one customer without a
    // name, one inactive.
    static const char *const names[] = {
        "Juma Mwakyusa",   "Amina Said",      "Baraka Massawe", "Rehema Kimaro",  "Hassan Mfinanga",
        "Zawadi Lyimo",    "Salma Rajabu",    "Emmanuel Shirima", "Fatuma Ally",  "Joseph Mollel",
        "Grace Mrema",     "Khamis Juma",     "Neema Urassa",   "Daudi Kisanga",  "Halima Omari",
        "Peter Kweka",     "Mwanaisha Bakari", "Elia Mushi",    "Asha Mohamed",   "Godfrey Temba",
        "Upendo Swai",     "Rashidi Mbwana",  "Agnes Lema",     "Omari Hemedi",   "Janeth Massawe",
        "Said Abdallah",   "Esther Minja",    "Bakari Msuya",   "",               "Lucy Mbise",
    };
    const std::size_t count = std::size(names);
    for (std::size_t i = 0; i < count; ++i) {
        Customer c;
        // Keys run from cu1000 up, one per name, in array order.
        c.key = "cu" + std::to_string(1000 + i);
        c.name = names[i];
        // These are always nine digits starting with 7, from 712000000 to 799999998. For i = 1
        // this gives 719919331.
        const std::string digits = std::to_string(712000000 + (i * 7919331) % 87999999);
        // i = 0 gives "255712000000", i = 1 gives "0719 919 331", i = 2 gives "+255 727 838662"
        // and i = 3 gives "0735757993".
        switch (i % 4) {
        case 0: c.phone = "255" + digits; break;
        case 1: c.phone = "0" + digits.substr(0, 3) + " " + digits.substr(3, 3) + " " + digits.substr(6); break;
        case 2: c.phone = "+255 " + digits.substr(0, 3) + " " + digits.substr(3); break;
        default: c.phone = "0" + digits; break;
        }
        // Orders run from 1 to 17. Spending is orders times a per-order amount of at least 1500,
        // so every customer has spent something.
        c.orders = static_cast<long long>(1 + (i * 5) % 17);
        c.spent = c.orders * static_cast<long long>(1500 + (i * 2750) % 48000);
        // Join days fall 40 to 339 days before _start, and the last order 3 to 902 hours before.
        c.joined = _start - hours(24 * static_cast<long long>(40 + (i * 13) % 300));
        c.last = _start - hours(static_cast<long long>(3 + (i * 37) % 900));
        _customers.push_back(std::move(c));
    }
    // These overrides pick customers by index, so the names array must keep at least ten entries.
    _customers[1].email = "amina.said@example.com";
    _customers[3].orders = 1;
    _customers[3].spent = 7000;
    _customers[6].phone = "0712 3456"; // 8 digits: no call, no WhatsApp
    _customers[9].inactive = true;
}

Reply Business::customers(const Call &)
{
    std::vector<std::string> items;
    long long revenue = 0;
    for (const Customer &c : _customers) {
        // Revenue includes inactive customers.
        revenue += c.spent;
        JsonObject item;
        item.text("key", c.key).text("name", c.name).text("phone", c.phone);
        if (!c.email.empty())
            item.text("email", c.email);
        items.push_back(item.number("total_orders", c.orders)
                            .number("total_spent", c.spent)
                            .text("joined", iso(c.joined))
                            .text("last_order", iso(c.last))
                            .text("status", c.inactive ? "inactive" : "active")
                            .str());
    }
    return ok(JsonObject().raw("items", array(items)).number("total_revenue", revenue).flag("can_manage", true));
}

Reply Business::customerStatus(const Call &call)
{
    const std::string status = call.field("status");
    // The status is checked before the key, so an unknown status gets 422 even for a missing
    // customer.
    if (status != "active" && status != "inactive")
        return refused(422, call.say("Hali hii haijulikani.", "That status is not known."));
    for (Customer &c : _customers) {
        if (c.key != call.field("key"))
            continue;
        c.inactive = status == "inactive";
        // The nameless sample customer is named by phone instead.
        const std::string who = c.name.empty() ? c.phone : c.name;
        return ok(JsonObject().text("message", c.inactive ? call.say(who + " sasa si hai.", who + " is now inactive.")
                                                          : call.say(who + " sasa yuko hai.", who + " is active again.")));
    }
    return refused(404, call.say("Mteja huyu hayupo.", "There is no such customer."));
}

void Business::addSampleRecurring()
{
    using namespace std::chrono;
    const std::tm today = darTime(_start);
    // The first due lands on start, and each entry in done adds one more due a step later,
    // carrying that status with waiting false. A negative startSteps puts the start in the past.
    const auto add = [this, &today](std::string customer, std::string phone, std::string description, long long amount,
                                    std::string frequency, std::string status, int startSteps,
                                    std::optional<long long> total, std::vector<std::string> done) {
        RecurringPlan plan;
        plan.id = "rp" + numbered(_idEpoch, _nextRecurring++);
        plan.customer = std::move(customer);
        plan.phone = std::move(phone);
        plan.description = std::move(description);
        plan.amount = amount;
        plan.frequency = std::move(frequency);
        plan.status = std::move(status);
        plan.start = planDay(today, plan.frequency, startSteps);
        plan.total = total;
        for (std::size_t i = 0; i < done.size(); ++i)
            plan.dues.push_back({planDay(plan.start, plan.frequency, int(i)), done[i], false});
        // Each plan goes to the front, so the last one added is listed first.
        _recurring.insert(_recurring.begin(), std::move(plan));
    };
    // This plan started three months back, and all three of its three payments are paid.
    add("Hassan Mfinanga", "255744102876", "Mchango wa harusi", 50000, "month", "ended", -3, 3,
        {"paid", "paid", "paid"});
    add("Rehema Kimaro", "255767941530", "Bima ya afya", 25000, "month", "paused", -2, std::nullopt,
        {"paid", "paid", "open"});
    add("Baraka Massawe", "0786 220 194", "Maziwa kila wiki", 7000, "week", "pending", 1, std::nullopt, {});
    add("Amina Said", "255713605447", "Kodi ya kibanda", 80000, "month", "active", -3, 12,
        {"paid", "missed", "paid", "open"});
    // front() is the plan just added only because add inserts at the front. This marks the due of
    // the current month, the fourth one after a start three months back, as waiting. The line must
    // stay directly after that add.
    _recurring.front().dues.back().waiting = true;
    add("Juma Mwakyusa", "255754318062", "Ada ya shule, Kidato cha 2", 150000, "month", "active", -2, 10,
        {"paid", "paid", "open"});
}

RecurringPlan *Business::recurringById(const std::string &id)
{
    // The first plan with the id wins; nullptr when none has it.
    for (RecurringPlan &plan : _recurring)
        if (plan.id == id)
            return &plan;
    return nullptr;
}

std::string Business::recurringSummary(const RecurringPlan &plan, const Call &call) const
{
    JsonObject out;
    out.text("id", plan.id)
        .text("customer_name", plan.customer)
        .text("description", plan.description)
        .number("amount", plan.amount)
        .text("frequency_label", frequencyLabel(plan.frequency, call));
    // The next due day is sent only for active plans that still have one.
    if (const RecurringPlan::Due *next = plan.next(); next && plan.status == "active")
        out.text("next_due_on", dayText(next->day, call.en));
    return out.text("status", plan.status).text("status_label", planStatusLabel(plan.status, call)).str();
}

std::string Business::recurringJson(const RecurringPlan &plan, const Call &call) const
{
    const std::string host = call.request.header("Host").value_or("127.0.0.1");
    const std::string url = "http://" + host + "/rp/" + plan.id;
    std::vector<std::string> dues;
    for (const RecurringPlan::Due &due : plan.dues)
        dues.push_back(JsonObject()
                           .text("due_on", dayText(due.day, call.en))
                           .text("status", due.status)
                           .flag("waiting", due.waiting)
                           .number("amount", plan.amount)
                           .str());
    // Only digits are kept. A ten-digit number with a leading 0 becomes the 255 form: "0786 220
    // 194" gives "255786220194". Other lengths stay as they are.
    std::string digits;
    for (const char c : plan.phone)
        if (c >= '0' && c <= '9')
            digits += c;
    if (digits.size() == 10 && digits[0] == '0')
        digits = "255" + digits.substr(1);
    // The invitation follows the plan's own language, not the caller's.
    const std::string invite = plan.language == "en" ? "Please agree to your payment plan here: " + url
                                                     : "Tafadhali kubali mpango wako wa malipo hapa: " + url;
    JsonObject out;
    out.text("customer_name", plan.customer)
        .text("description", plan.description)
        .number("amount", plan.amount)
        .text("frequency_label", frequencyLabel(plan.frequency, call))
        .text("status", plan.status)
        .text("status_label", planStatusLabel(plan.status, call))
        .text("customer_phone", plan.phone)
        .text("start_on", dayText(plan.start, call.en));
    if (const RecurringPlan::Due *next = plan.next(); next && plan.status == "active")
        out.text("next_due_on", dayText(next->day, call.en));
    // null means the plan has no set number of payments.
    out.raw("total_payments", plan.total ? std::to_string(*plan.total) : "null")
        .number("paid_count", plan.count("paid"))
        .number("paid_amount", plan.count("paid") * plan.amount)
        .number("missed_count", plan.count("missed"))
        .number("missed_amount", plan.count("missed") * plan.amount)
        .text("url", url)
        .text("whatsapp", plan.status == "pending" ? "https://wa.me/" + digits + "?text=" + uriComponent(invite) : "")
        .flag("can_manage", true)
        .raw("dues", array(dues));
    return out.str();
}

Reply Business::recurringList(const Call &call)
{
    const auto asked = call.query.find("show");
    // Without a show parameter, only active plans are listed. "missed" selects plans with any
    // missed due, and other values must equal a status exactly.
    const std::string filter = asked == call.query.end() ? "active" : asked->second;
    const std::tm today = darTime(call.now);
    long long active = 0, expected = 0, received = 0, missedCount = 0, missedAmount = 0;
    std::vector<std::string> items;
    for (const RecurringPlan &plan : _recurring) {
        if (plan.status == "active") {
            ++active;
            const RecurringPlan::Due *next = plan.next();
            // The expected total counts active plans whose next due falls in today's calendar
            // month, by year and month.
            if (next && next->day.tm_year == today.tm_year && next->day.tm_mon == today.tm_mon)
                expected += plan.amount;
        }
        // Receipts this month are summed over every plan, paused and ended ones included.
        for (const RecurringPlan::Due &due : plan.dues)
            if (due.status == "paid" && due.day.tm_year == today.tm_year && due.day.tm_mon == today.tm_mon)
                received += plan.amount;
        // Missed totals cover all plans, whatever the filter.
        missedCount += plan.count("missed");
        missedAmount += plan.count("missed") * plan.amount;
        const bool listed = filter == "all" || (filter == "missed" ? plan.count("missed") > 0 : filter == plan.status);
        if (listed)
            items.push_back(recurringSummary(plan, call));
    }
    std::vector<std::string> offered;
    // Frequencies are offered in table order.
    for (const auto &[key, label] : frequencies)
        offered.push_back(JsonObject().text("key", key).text("label", call.say(label.first, label.second)).str());
    return ok(JsonObject()
                  .raw("stats", JsonObject()
                                    .number("active", active)
                                    .number("expected", expected)
                                    .number("received", received)
                                    .number("missed_count", missedCount)
                                    .number("missed_amount", missedAmount)
                                    .str())
                  .raw("items", array(items))
                  .raw("frequencies", array(offered))
                  .number("minimum", smallestPlan)
                  .flag("can_manage", true));
}

Reply Business::recurringView(const Call &call)
{
    const auto id = call.query.find("id");
    // A missing id and an unknown id both end in 404.
    const RecurringPlan *plan = id == call.query.end() ? nullptr : recurringById(id->second);
    if (!plan)
        return refused(404, call.say("Mpango huu haupo.", "There is no such plan."));
    return ok(JsonObject().raw("plan", recurringJson(*plan, call)));
}

Reply Business::recurringAction(const Call &call)
{
    RecurringPlan *plan = recurringById(call.field("id"));
    if (!plan)
        return refused(404, call.say("Mpango huu haupo.", "There is no such plan."));
    const std::string action = call.field("action");
    // status is a reference, so it would follow a change. Each branch returns right after changing
    // it.
    const std::string &status = plan->status;
    // The allowed moves are an invitation while pending, pause from active, resume from paused,
    // and stop from any status but ended. Any other pair falls through to the refusal.
    if (action == "invite" && status == "pending")
        return acceptedLater(call.say("Mwaliko umetumwa kwa " + plan->phone + ".", "The invitation went to " + plan->phone + "."));
    if (action == "pause" && status == "active") {
        plan->status = "paused";
        return acceptedLater(call.say("Mpango umesimamishwa.", "The plan is paused."));
    }
    if (action == "resume" && status == "paused") {
        plan->status = "active";
        return acceptedLater(call.say("Mpango unaendelea.", "The plan runs again."));
    }
    if (action == "stop" && (status == "pending" || status == "active" || status == "paused")) {
        plan->status = "ended";
        return acceptedLater(call.say("Mpango umeachwa kabisa.", "The plan was stopped for good."));
    }
    return refusedLater(call, "Mpango huu hauwezi kufanya hivyo sasa.", "This plan cannot do that now.");
}

Reply Business::recurringCreate(const Call &call)
{
    RecurringPlan plan;
    plan.customer = call.field("customer_name");
    if (plan.customer.empty())
        return refusedLater(call, "Weka jina la mteja.", "Enter the customer's name.");
    plan.phone = call.field("customer_phone");
    // At least nine digits must appear anywhere in the text; blanks and signs are ignored.
    if (std::count_if(plan.phone.begin(), plan.phone.end(), [](char c) { return c >= '0' && c <= '9'; }) < 9)
        return refusedLater(call, "Weka namba ya simu ya mteja.", "Enter the customer's phone number.");
    plan.description = call.field("description");
    const std::optional<long long> amount = wholeNumber(call.field("amount"));
    if (!amount || *amount < smallestPlan)
        return refusedLater(call, "Kiasi cha chini ni " + moneyText(smallestPlan) + ".",
                            "The smallest amount is " + moneyText(smallestPlan) + ".");
    plan.amount = *amount;
    plan.frequency = call.field("frequency");
    // A frequency outside the table comes back unchanged from frequencyLabel and is refused.
    if (frequencyLabel(plan.frequency, call) == plan.frequency)
        return refusedLater(call, "Chagua ratiba.", "Choose how often.");
    const std::optional<std::tm> start = parseDay(call.field("start_on"));
    // Today is allowed here, whereas partsCreate needs a day after today.
    if (!start || dayKey(*start) < dayKey(darTime(call.now)))
        return refusedLater(call, "Tarehe ya kwanza si sahihi.", "The first date is not right.");
    plan.start = *start;
    const std::string total = call.field("total_payments");
    if (!total.empty()) {
        // A value wholeNumber rejects, or zero, is refused; an empty field leaves the count unset.
        plan.total = wholeNumber(total);
        if (!plan.total || *plan.total == 0)
            return refusedLater(call, "Idadi ya malipo si sahihi.", "The number of payments is not right.");
    }
    // Anything but "en" stores Swahili.
    plan.language = call.field("language") == "en" ? "en" : "sw";
    plan.id = "rp" + numbered(_idEpoch, _nextRecurring++);
    // The SMS flag only changes the reply text.
    const bool sms = call.field("send_sms") == "1";
    // The name is copied because plan is moved into the list next, at the front.
    const std::string who = plan.customer;
    _recurring.insert(_recurring.begin(), std::move(plan));
    return acceptedLater(sms ? call.say("Mpango umehifadhiwa. " + who + " amepata SMS ya kukubali.",
                                        "Plan saved. " + who + " got an SMS to agree.")
                             : call.say("Mpango umehifadhiwa. Tuma kiungo chake kwa " + who + ".",
                                        "Plan saved. Send its link to " + who + "."));
}

} // namespace velmora::local::sample
