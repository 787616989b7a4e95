// Pay-in-parts plans and the loyalty programme.

#include "business.h"

namespace velmora::local::sample {

namespace {

// "2026-03-09", as plans carry their days.
std::string isoDay(const std::tm &day)
{
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
    return text;
}

// Whether `text` holds `part`, letter case aside.
bool holds(const std::string &text, const std::string &part)
{
    return lowered(text).find(lowered(part)) != std::string::npos;
}

} // namespace

// ------------------------------------------- pay-in-parts plans and loyalty

void Business::addSamplePlans()
{
    using namespace std::chrono;
    // The lambda passes _start moved by whole 24-hour steps through darTime, so a negative offset
    // gives a past day: -6 is six days before _start.
    const auto day = [this](int fromToday) { return darTime(_start + hours(24) * fromToday); };
    // One plan in each state; every other one with a numeric id.
    struct Sample {
        const char *item, *name, *phone;
        long long total, paid;
        int due; // days from today
        const char *note;
        bool collected, cancelled, expired;
    };
    // Read through planStatus with now at _start, these give active (radio), expired (stove),
    // cancelled (bed), collected (phone), completed (sofa), late (fridge) and active (TV); the
    // flags and sums, not the due day alone, decide each state.
    const Sample samples[] = {
        {"Redio na spika", "Salma Rajabu", "255715877302", 95000, 0, 30, "", false, false, false},
        {"Jiko la gesi", "Zawadi Lyimo", "255788534019", 210000, 30000, -75, "", false, false, true},
        {"Kitanda 5x6", "Hassan Mfinanga", "255744102876", 420000, 60000, 25, "", false, true, false},
        {"Simu janja", "Rehema Kimaro", "255767941530", 350000, 350000, -20, "", true, false, false},
        {"Sofa seti", "Baraka Massawe", "255786220194", 900000, 900000, 10, "", false, false, false},
        {"Friji ndogo", "Amina Said", "255713605447", 480000, 120000, -6, "", false, false, false},
        {"TV ya inchi 43", "Juma Mwakyusa", "255754318062", 650000, 250000, 40, "Rangi nyeusi", false, false, false},
    };
    // The array order fixes which counter value each plan draws, so it also fixes which plans get
    // numeric ids.
    for (const Sample &sample : samples) {
        Plan plan;
        // Parity is read before numberPlan advances _nextPlan, so a plan drawn at counter 1 gets
        // the numeric id "101" and the next one gets a "pp" id.
        numberPlan(plan, _nextPlan % 2 == 1);
        plan.item = sample.item;
        plan.name = sample.name;
        plan.phone = sample.phone;
        plan.total = sample.total;
        plan.paid = sample.paid;
        plan.due = day(sample.due);
        plan.note = sample.note;
        plan.collected = sample.collected;
        plan.cancelled = sample.cancelled;
        plan.expired = sample.expired;
        _plans.push_back(std::move(plan));
    }

    // Stamp cards: one short of its reward, one ready, a new one; other numbers have none.
    _loyalty.cards = {{"Juma Mwakyusa", "255754318062", 9, 128500, 7, 2570, _start - hours(3)},
                      {"Amina Said", "255713605447", 14, 215000, 10, 4300, _start - hours(26)},
                      {"", "255786220194", 1, 8000, 1, 160, _start - hours(70)},
                      {"Rehema Kimaro", "255767941530", 4, 61000, 4, 99, _start - hours(120)}};
}

// The plan's id and its LP code come from the same counter value, and the counter then moves on by
// one. With _nextPlan at 7 and numeric true, the id is "107", the code is "LP-0007" and the
// counter becomes 8. With numeric false, the id is "pp" followed by numbered(_idEpoch, 7).
void Business::numberPlan(Plan &plan, bool numeric)
{
    plan.numericId = numeric;
    plan.id = numeric ? std::to_string(100 + _nextPlan) : "pp" + numbered(_idEpoch, _nextPlan);
    char code[16];
    // %04lld pads the counter to at least four digits, so 12 prints as "LP-0012". The
    // post-increment happens after the value is formatted.
    std::snprintf(code, sizeof code, "LP-%04lld", _nextPlan++);
    plan.code = code;
}

// The checks run in a fixed order of precedence. Cancelled beats collected, both beat a full
// payment, and a full payment beats the expired flag. Only plans with none of these are judged by
// date. So a plan that is fully paid and also flagged expired reports "completed". A plan with a
// zero total never counts as completed.
std::string Business::planStatus(const Plan &plan, const Call &call) const
{
    if (plan.cancelled)
        return "cancelled";
    if (plan.collected)
        return "collected";
    if (plan.total > 0 && plan.left() == 0)
        return "completed";
    if (plan.expired)
        return "expired";
    // Whole days are compared through dayKey. A plan due today is still "active" and turns "late"
    // only the day after.
    return dayKey(plan.due) < dayKey(darTime(call.now)) ? "late" : "active";
}

std::string Business::planJson(const Plan &plan, const Call &call) const
{
    const std::string status = planStatus(plan, call);
    // "Open" means the plan still takes payments. partsAction and parts use the same two statuses
    // for this.
    const bool open = status == "active" || status == "late";
    // labels[i] holds the Swahili and English text for words[i], so both arrays must keep the same
    // order and length.
    const std::pair<const char *, const char *> labels[] = {
        {"Analipa", "Paying"},     {"Muda umepita", "Past due"}, {"Amemaliza", "Fully paid"},
        {"Amechukua", "Collected"}, {"Umesitishwa", "Cancelled"}, {"Umekwisha", "Expired"}};
    const char *const words[] = {"active", "late", "completed", "collected", "cancelled", "expired"};
    std::string label;
    // Each of the six statuses planStatus can return appears in words. The loop maps the status to
    // its pair, and call.say picks the language.
    for (std::size_t i = 0; i < std::size(words); ++i)
        if (status == words[i])
            label = call.say(labels[i].first, labels[i].second);
    const std::string host = call.request.header("Host").value_or("127.0.0.1");
    return JsonObject()
        .raw("id", plan.numericId ? plan.id : quoted(plan.id))
        .text("item", plan.item)
        .text("name", plan.name)
        .text("phone", plan.phone)
        .text("code", plan.code)
        .text("status", status)
        .text("status_label", label)
        .flag("open", open)
        .number("total", plan.total)
        .number("paid", plan.paid)
        .number("left", plan.left())
        .text("due_date", isoDay(plan.due))
        .text("note", plan.note)
        .text("whatsapp", phoneDigits(plan.phone))
        .text("link", "http://" + host + "/p/" + plan.code)
        .str();
}

Reply Business::parts(const Call &call)
{
    const auto show = call.query.find("show");
    // Without a show parameter, only paying plans are listed. An unknown show value lists nothing,
    // but the counts are still filled.
    const std::string filter = show == call.query.end() ? "open" : show->second;
    const auto q = call.query.find("q");
    const std::string search = q == call.query.end() ? std::string() : q->second;
    // These counters cover every plan, whatever the filter or search. The list can shrink while
    // the counts stay whole.
    long long open = 0, ready = 0, overdue = 0, collected = 0, toCome = 0;
    std::vector<std::string> plans;
    for (const Plan &plan : _plans) {
        const std::string status = planStatus(plan, call);
        const bool paying = status == "active" || status == "late";
        // Each bool adds 0 or 1.
        open += paying;
        ready += status == "completed";
        overdue += status == "late";
        collected += status == "collected";
        // to_come sums what is left on paying plans only. With the samples at _start, that is
        // 95000 + 360000 + 400000 = 855000.
        if (paying)
            toCome += plan.left();
        const bool shown = filter == "all" || (filter == "open" && paying) || (filter == "ready" && status == "completed") ||
                           (filter == "overdue" && status == "late") || (filter == "collected" && status == "collected");
        // An empty search matches every plan. Otherwise it is a case-blind substring test on name,
        // phone and item. A second test matches phoneDigits(search) against the phone, skipped
        // when that yields nothing.
        const bool found = search.empty() || holds(plan.name, search) || holds(plan.phone, search) ||
                           holds(plan.item, search) ||
                           (!phoneDigits(search).empty() && holds(plan.phone, phoneDigits(search)));
        if (shown && found)
            plans.push_back(planJson(plan, call));
    }
    return ok(JsonObject()
                  .raw("counts", JsonObject()
                                     .number("open", open)
                                     .number("ready", ready)
                                     .number("overdue", overdue)
                                     .number("collected", collected)
                                     .number("all", (long long)_plans.size())
                                     .number("to_come", toCome)
                                     .str())
                  .raw("plans", array(plans))
                  .flag("can_manage", true));
}

Reply Business::partsAction(const Call &call)
{
    // The whole list is scanned, and the last plan whose id equals the posted id is used.
    Plan *plan = nullptr;
    for (Plan &each : _plans)
        if (each.id == call.field("id"))
            plan = &each;
    if (!plan)
        return refused(404, call.say("Mpango huu haupo.", "There is no such plan."));
    // The status is taken once, before any change, so each branch checks the state the plan had
    // when the call arrived.
    const std::string status = planStatus(*plan, call);
    const bool open = status == "active" || status == "late";
    const std::string action = call.field("action");
    // This one refusal is shared by every action that needs a plan still open.
    const Reply closed = refused(422, call.say("Mpango huu haupokei malipo tena.", "This plan takes no more payments."));
    if (action == "cash") {
        if (!open)
            return closed;
        const std::optional<long long> amount = wholeNumber(call.field("amount"));
        if (!amount || *amount <= 0)
            return refused(422, call.say("Weka kiasi kwa tarakimu.", "Enter the amount in digits."));
        // Payments are capped at the total. With total 650000, paid 250000 and a payment of
        // 500000, paid becomes 650000, not 750000.
        plan->paid = std::min(plan->total, plan->paid + *amount);
        // A zero balance after capping means this payment finished the plan. From then on,
        // planStatus reports "completed".
        if (plan->left() == 0)
            return ok(JsonObject().text("message", call.say("Amemaliza kulipa: mkabidhi " + plan->item + ".",
                                                            "Paid in full: hand over the " + plan->item + ".")));
        return ok(JsonObject().text("message", call.say("Taslimu imerekodiwa. Imebaki ", "Cash recorded. Left: ") +
                                                   moneyText(plan->left()) + "."));
    }
    if (action == "remind") {
        if (!open)
            return closed;
        // A reminder changes no state on the plan; only the reply is sent.
        return ok(JsonObject().text("message", call.say("Kikumbusho kimetumwa kwa ", "A reminder went to ") + plan->phone + "."));
    }
    if (action == "extend") {
        if (!open)
            return closed;
        const std::optional<std::tm> due = parseDay(call.field("due_date"));
        // Today or any past day is refused, the same rule partsCreate applies.
        if (!due || dayKey(*due) <= dayKey(darTime(call.now)))
            return refused(422, call.say("Chagua siku ijayo.", "Pick a day after today."));
        plan->due = *due;
        return ok(JsonObject().text("message", call.say("Muda umeongezwa hadi ", "More time given, until ") +
                                                   dayText(*due, call.en) + "."));
    }
    if (action == "collected") {
        // Only a fully paid plan can be handed over. The collected flag then outranks "completed"
        // in planStatus.
        if (status != "completed")
            return refused(422, call.say("Mpango huu bado haujalipwa wote.", "This plan is not fully paid yet."));
        plan->collected = true;
        return ok(JsonObject().text("message", call.say("Imewekwa: mteja amechukua bidhaa.", "Marked: the customer took the item.")));
    }
    if (action == "cancel") {
        // Cancelling is allowed while paying or once fully paid but not yet handed over.
        // Collected, cancelled and expired plans get the shared refusal.
        if (!open && status != "completed")
            return closed;
        plan->cancelled = true;
        return ok(JsonObject().text("message", call.say("Mpango umesitishwa.", "The plan was cancelled.")));
    }
    // An unknown action is reached only after the plan lookup, so a bad id yields 404 before the
    // action is checked.
    return refused(422, call.say("Kitendo hiki hakijulikani.", "Unknown action."));
}

// The fields are checked in order, and the first failure returns its 422. Nothing is stored until
// every check passes.
Reply Business::partsCreate(const Call &call)
{
    Plan plan;
    plan.name = call.field("name");
    plan.phone = call.field("phone");
    plan.item = call.field("item");
    if (plan.name.empty() || plan.item.empty())
        return refused(422, call.say("Weka jina la mteja na bidhaa.", "Enter the customer's name and the item."));
    // The phone must give exactly 12 digits through phoneDigits; the stored phone keeps its typed
    // form.
    if (phoneDigits(plan.phone).size() != 12)
        return refused(422, call.say("Weka namba sahihi ya simu.", "Enter a valid phone number."));
    const std::optional<long long> total = wholeNumber(call.field("total"));
    if (!total || *total <= 0)
        return refused(422, call.say("Weka bei kwa tarakimu.", "Enter the price in digits."));
    plan.total = *total;
    const std::string cash = call.field("cash_now");
    // An empty cash_now means nothing paid yet. Since cash must stay below the price and the due
    // day lies ahead, a new plan always starts "active".
    const std::optional<long long> now = cash.empty() ? std::optional<long long>(0) : wholeNumber(cash);
    if (!now || *now >= plan.total)
        return refused(422, call.say("Taslimu ya sasa iwe chini ya bei.", "Cash now must be below the price."));
    plan.paid = *now;
    const std::string smallest = call.field("min_payment");
    if (!smallest.empty() && !wholeNumber(smallest))
        return refused(422, call.say("Awamu ndogo iwe kwa tarakimu.", "Enter the smallest part in digits."));
    const std::optional<std::tm> due = parseDay(call.field("due_date"));
    if (!due || dayKey(*due) <= dayKey(darTime(call.now)))
        return refused(422, call.say("Chagua siku ijayo.", "Pick a day after today."));
    plan.due = *due;
    // Plans created here always get a "pp" id, whatever the counter's parity.
    numberPlan(plan, false);
    // The phone is copied for the reply because plan is moved into the list on the next line.
    const std::string to = plan.phone;
    // New plans go to the front, so parts lists them first.
    _plans.insert(_plans.begin(), std::move(plan));
    return ok(JsonObject().text("message", call.say("Mpango umeanza. Link imetumwa kwa " + to + ".",
                                                    "The plan started. The link went to " + to + ".")));
}

bool Business::cardReady(const Card &card) const
{
    // In points mode, a card is ready at 100 points. Otherwise it is ready once its stamps reach
    // _loyalty.needed. With needed at 10, 14 stamps are ready and 9 are not.
    return _loyalty.points ? card.points >= 100 : card.stamps >= _loyalty.needed;
}

std::string Business::cardJson(const Card &card, const Call &call) const
{
    JsonObject out;
    out.text("name", card.name).text("phone", card.phone);
    if (_loyalty.points) {
        out.text("progress", call.say("Pointi ", "Points: ") + std::to_string(card.points));
    } else if (cardReady(card)) {
        out.text("progress", call.say("Zawadi iko tayari", "The reward is ready"));
    } else {
        // The empty strings in call.say drop words per language. With 7 of 10 stamps, English
        // reads "7 of 10 stamps" and Swahili reads "Alama 7 kati ya 10".
        out.text("progress", call.say("Alama ", "") + std::to_string(card.stamps) + call.say(" kati ya ", " of ") +
                                 std::to_string(_loyalty.needed) + call.say("", " stamps"));
    }
    // Only the field of the mode in effect follows, points or stamps, never both.
    out.number("visits", card.visits).number("spent", card.spent).flag("ready", cardReady(card));
    if (_loyalty.points)
        out.number("points", card.points);
    else
        out.number("stamps", card.stamps);
    return out.str();
}

std::string Business::loyaltySettings(const Call &call) const
{
    // enabled is always true, and the reward text is fixed here rather than taken from _loyalty.
    return JsonObject()
        .text("type", _loyalty.points ? "points" : "stamps")
        .flag("enabled", true)
        .number("needed", _loyalty.needed)
        .number("stamp_min", _loyalty.stampMin)
        .text("reward", call.say("Sabuni kilo 1 bure", "1 kg of soap free"))
        .number("percent", _loyalty.percent)
        .str();
}

Card *Business::cardOf(const std::string &phone)
{
    // Cards are found by exact equality with phoneDigits of the query, so stored card phones must
    // already be in that form. An empty result never matches, even against a card with a blank
    // phone.
    const std::string digits = phoneDigits(phone);
    for (Card &card : _loyalty.cards)
        if (!digits.empty() && card.phone == digits)
            return &card;
    return nullptr;
}

Reply Business::loyalty(const Call &call)
{
    const auto asked = call.query.find("sort");
    // Without a sort parameter, the newest visit comes first.
    const std::string sort = asked == call.query.end() ? "recent" : asked->second;
    std::vector<const Card *> shown;
    long long returning = 0, ready = 0;
    for (const Card &card : _loyalty.cards) {
        // The stats count every card before the "ready" filter drops any.
        returning += card.visits > 1;
        ready += cardReady(card);
        // Sort "ready" keeps only ready cards and orders them like "recent", because only "best"
        // sorts by spending.
        if (sort != "ready" || cardReady(card))
            shown.push_back(&card);
    }
    // Both sorts are descending. stable_sort keeps the stored order between cards with equal keys.
    if (sort == "best")
        std::stable_sort(shown.begin(), shown.end(), [](const Card *a, const Card *b) { return a->spent > b->spent; });
    else
        std::stable_sort(shown.begin(), shown.end(), [](const Card *a, const Card *b) { return a->last > b->last; });
    std::vector<std::string> members;
    for (const Card *card : shown)
        members.push_back(cardJson(*card, call));
    return ok(JsonObject()
                  .raw("settings", loyaltySettings(call))
                  .raw("stats", JsonObject()
                                    .number("members", (long long)_loyalty.cards.size())
                                    .number("returning", returning)
                                    .number("ready", ready)
                                    .str())
                  .raw("members", array(members)));
}

Reply Business::loyaltyMember(const Call &call)
{
    const auto phone = call.query.find("phone");
    // A missing phone parameter or an unknown number gives member null, not 404.
    const Card *card = phone == call.query.end() ? nullptr : cardOf(phone->second);
    return ok(JsonObject()
                  .raw("member", card ? cardJson(*card, call) : "null")
                  .raw("settings", loyaltySettings(call))
                  .flag("can_redeem", true));
}

Reply Business::loyaltyRedeem(const Call &call)
{
    Card *card = cardOf(call.field("phone"));
    if (!card)
        return refused(404, call.say("Namba hii haina kadi.", "This number has no card."));
    if (!_loyalty.points) {
        if (!cardReady(*card))
            return refused(422, call.say("Zawadi bado haijawa tayari.", "The reward is not ready yet."));
        // Extra stamps carry over: 14 stamps with needed at 10 leave 4.
        card->stamps -= _loyalty.needed;
        return ok(JsonObject().text("message", call.say("Zawadi imetolewa.", "The reward was given.")));
    }
    // In points mode the amount is the number of points spent, and the reply shows it as money,
    // one point per unit.
    const std::optional<long long> amount = wholeNumber(call.field("amount"));
    if (!amount || *amount <= 0)
        return refused(422, call.say("Weka punguzo kwa tarakimu.", "Enter the discount in digits."));
    // Spending every point is allowed; only going below zero is refused.
    if (*amount > card->points)
        return refused(422, call.say("Pointi hazitoshi.", "Not enough points."));
    card->points -= *amount;
    return ok(JsonObject().text("message", call.say("Punguzo la ", "A discount of ") + moneyText(*amount) +
                                               call.say(" limetolewa.", " was given.")));
}

Reply Business::loyaltyCases(const Call &call)
{
    const auto type = call.query.find("type");
    // The mode changes for all later calls. Any type other than "points" selects stamps, and no
    // type leaves the mode unchanged. The page then names the mode now in effect.
    if (type != call.query.end())
        _loyalty.points = type->second == "points";
    return page(200, "Velmora", std::string("<p>") + (_loyalty.points ? "points" : "stamps") + "</p>");
}

} // namespace velmora::local::sample
