// Statements, verified statements and the sales assistant.

#include "business.h"

namespace velmora::local::sample {

namespace {

// The months of the statements, newest first: the current month of Dar es
// Salaam and the eleven before it.
constexpr int statementMonthCount = 12;
// For this month back, sampleMonth returns only the opening balance and no rows, so its closing
// equals its opening.
constexpr int emptyMonth = 7; // months back: the month without movements
// The cap on askQuestion calls, counted per member key in _questionsAsked.
constexpr long long questionsPerDay = 20;

struct SampleMonth {
    int year = 0;
    int month = 0; // 1 to 12
    // The year has four digits and the month two, so keys compare as text in time order.
    // statementVerify relies on this when it checks from > to.
    std::string key() const
    {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d-%02d", year, month);
        return buf;
    }
    std::string label(bool en) const
    {
        static const char *const namesEn[] = {"January", "February", "March", "April", "May", "June", "July",
                                              "August", "September", "October", "November", "December"};
        static const char *const namesSw[] = {"Januari", "Februari", "Machi", "Aprili", "Mei", "Juni", "Julai",
                                              "Agosti", "Septemba", "Oktoba", "Novemba", "Desemba"};
        // month must be 1 to 12, because it indexes the name tables directly.
        return std::string((en ? namesEn : namesSw)[month - 1]) + " " + std::to_string(year);
    }
};

// Counts months from 1900 using tm_year (years since 1900) and tm_mon (0 to 11), subtracts `back`,
// and splits the count again. With tm_mon 1 and back 3, it wraps to month 11 of the year before.
SampleMonth monthsBack(Clock::time_point now, int back)
{
    const std::tm today = darTime(now);
    int index = today.tm_year * 12 + today.tm_mon - back;
    return {index / 12 + 1900, index % 12 + 1};
}

// The month of `key` among the statement months, or -1.
int monthIndex(Clock::time_point now, const std::string &key)
{
    // Rebuilds each of the twelve offered keys and compares them in turn. An empty key, a
    // malformed key or a month outside that window gives -1.
    for (int back = 0; back < statementMonthCount; ++back)
        if (monthsBack(now, back).key() == key)
            return back;
    return -1;
}

// One movement of a sample month. Numbers are written as JSON text, so that
// a few can carry a decimal point.
struct Movement {
    std::string at, typeSw, typeEn, description, reference;
    std::optional<std::string> gross, fee;
    std::string amount;
    // Positive for money in and negative for money out. This, not the amount text, is what moves
    // the balance and the in and out totals.
    long long value = 0; // the amount in shillings
    std::string payer;
};

struct MonthFigures {
    long long opening = 0, in = 0, out = 0;
    std::vector<Movement> rows;
    // Equals the running balance after the last row, since in and out are the sums of the positive
    // values and of the negative values' sizes.
    long long closing() const { return opening + in - out; }
};

// Steady made-up movements: hundreds a month of payments, withdrawals and
// refunds, among them descriptions with a comma, quotes, a line feed and a
// formula, and one payment with decimals. Withdrawals and refunds have no
// "gross"; refunds have no fee.
MonthFigures sampleMonth(Clock::time_point now, int back)
{
    const SampleMonth month = monthsBack(now, back);
    MonthFigures figures;
    // Every month has an opening balance, including the empty month.
    figures.opening = 150000 + steady(month.key(), 40) * 10000;
    if (back == emptyMonth)
        return figures;
    // The generator is seeded from the year and month, so the same month always gives the same
    // rows. statementMonth and askQuestion each rebuild the month and still agree.
    std::mt19937 random(static_cast<unsigned>(month.year * 100 + month.month));
    // Between 180 and 399 movements.
    const int count = 180 + static_cast<int>(random() % 220);
    // Up to yesterday in the current month; 07:00 to 20:00 each day, in order.
    const int days = back == 0 ? std::max(1, darTime(now).tm_mday - 1) : 28;
    constexpr int open = 13 * 60;
    for (int k = 0; k < count; ++k) {
        Movement row;
        // Spreads the movements evenly over days × 780 opening minutes, in order. For example,
        // count 200, days 28 and k 100 give minute 10920, which is day 15 at 07:00.
        const int minute = static_cast<int>(static_cast<long long>(k) * days * open / count);
        char at[40];
        std::snprintf(at, sizeof at, "%04d-%02d-%02dT%02d:%02d:%02d+03:00", month.year, month.month,
                      1 + minute / open, 7 + minute % open / 60, minute % 60, static_cast<int>(random() % 60));
        row.at = at;
        const Payer &payer = payers[random() % std::size(payers)];
        // kind 0 to 6 gives a payment, 7 to 8 a withdrawal and 9 a refund.
        const unsigned kind = random() % 10;
        if (k == 15) {
            // Decimals as the service writes them: "12.5" and a whole "1238.0".
            row.typeSw = "Malipo";
            row.typeEn = "Payment";
            row.description = payer.name;
            row.payer = payer.name;
            row.reference = "VLM" + std::to_string(400000 + random() % 100000);
            row.gross = "1250.5";
            row.fee = "12.5";
            row.amount = "1238.0";
            row.value = 1238;
        } else if (kind < 7) {
            const long long gross = 500 + static_cast<long long>(random() % 200) * 500;
            // The fee is 1% rounded to the nearest shilling, so a gross of 1500 gives a fee of 15.
            // The value credited is gross minus fee.
            const long long fee = (gross + 50) / 100;
            row.typeSw = "Malipo";
            row.typeEn = "Payment";
            row.description = payer.name;
            row.payer = payer.name;
            row.reference = "VLM" + std::to_string(400000 + random() % 100000);
            row.gross = std::to_string(gross);
            row.fee = std::to_string(fee);
            row.value = gross - fee;
        } else if (kind < 9) {
            row.typeSw = "Kutoa pesa";
            row.typeEn = "Withdrawal";
            row.description = "M-Pesa · 0754 *** 387";
            row.reference = "WD" + std::to_string(10000 + random() % 90000);
            row.fee = "1000";
            // The fee text of 1000 is shown, but the value holds only the withdrawn sum, so the
            // balance does not drop by the fee.
            row.value = -(10000 + static_cast<long long>(random() % 20) * 5000);
        } else {
            row.typeSw = "Marejesho";
            row.typeEn = "Refund";
            row.description = std::string("Refund · ") + payer.name;
            row.value = -(1000 + static_cast<long long>(random() % 20) * 1000);
        }
        // These overrides come after the kind was drawn, so the row keeps its type and value. Row
        // 20 also gets a reference that starts with '-'. Since count is at least 180, every listed
        // k occurs.
        switch (k) {
        case 3: row.description = "Duka la Juma, Kariakoo"; break;
        case 5: row.description = "Amina \"Mama Ntilie\" Said"; break;
        case 8: row.description = "Oda ya jumla\nMzigo wa pili"; break;
        case 12: row.description = "=HYPERLINK(\"http://example.com\")"; break;
        case 20: row.description = "+255 754 318 062"; row.reference = "-OLD-7"; break;
        default: break;
        }
        // The k = 15 row keeps its "1238.0" text; every other row shows its value as a whole
        // number.
        if (row.amount.empty())
            row.amount = std::to_string(row.value);
        (row.value > 0 ? figures.in : figures.out) += row.value > 0 ? row.value : -row.value;
        figures.rows.push_back(std::move(row));
    }
    return figures;
}

} // namespace

// ------------------------------------------- statements and the assistant

Reply Business::statements(const Call &call)
{
    // Twelve months, newest first, with the key and a label in the caller's language.
    std::vector<std::string> months;
    for (int back = 0; back < statementMonthCount; ++back) {
        const SampleMonth month = monthsBack(call.now, back);
        months.push_back(JsonObject().text("month", month.key()).text("label", month.label(call.en)).str());
    }
    return ok(JsonObject().raw("months", array(months)));
}

// The month comes from the query. A key outside the twelve offered months gives 404.
Reply Business::statementMonth(const Call &call)
{
    const std::string key = queryValue(call, "month");
    const int back = monthIndex(call.now, key);
    if (back < 0)
        return refused(404, call.say("Hakuna taarifa ya mwezi huo.", "There is no statement for that month."));
    const MonthFigures figures = sampleMonth(call.now, back);
    std::vector<std::string> rows;
    rows.reserve(figures.rows.size());
    long long balance = figures.opening;
    for (const Movement &row : figures.rows) {
        // The balance runs from the opening value, so after the last row it equals the closing
        // value.
        balance += row.value;
        JsonObject out;
        out.text("at", row.at)
            .text("type_label", call.en ? row.typeEn : row.typeSw)
            .text("description", row.description)
            .text("reference", row.reference);
        // gross and fee are inserted as raw JSON numbers and left out when absent, so withdrawals
        // carry no gross and refunds carry neither.
        if (row.gross)
            out.raw("gross", *row.gross);
        if (row.fee)
            out.raw("fee", *row.fee);
        out.raw("amount", row.amount).number("balance", balance);
        rows.push_back(out.str());
    }
    JsonObject reply;
    reply.text("month", key)
        .text("label", monthsBack(call.now, back).label(call.en))
        .text("business_name", "Duka la Mama Neema")
        .text("account_code", "582914")
        .number("opening", figures.opening)
        .number("closing", figures.closing())
        .number("money_in", figures.in)
        .number("money_out", figures.out);
    // Withdrawals still on their way count only in the current month.
    if (back == 0)
        reply.number("waiting", 35000);
    reply.raw("rows", array(rows));
    return slowly(ok(reply), std::chrono::milliseconds(600));
}

std::string Business::codeJson(const StatementCode &code, const Call &call) const
{
    const int from = monthIndex(call.now, code.from);
    const int to = monthIndex(call.now, code.to);
    const std::string fromLabel = from < 0 ? code.from : monthsBack(call.now, from).label(call.en);
    const std::string toLabel = to < 0 ? code.to : monthsBack(call.now, to).label(call.en);
    JsonObject out;
    out.text("code", code.code)
        .text("code_show", code.show)
        .text("period", code.from == code.to ? fromLabel : fromLabel + " – " + toLabel)
        .text("note", code.note);
    if (!code.views.empty())
        out.raw("views", code.views);
    return out.text("state", code.state)
        .text("link", "http://" + call.request.header("Host").value_or("127.0.0.1") + "/v/" + code.show)
        .str();
}

Reply Business::statementChecks(const Call &call)
{
    // The three sample codes are made once, on the first call, relative to that call's time.
    // Numbering then continues from c-4.
    if (!_codesMade) {
        _codesMade = true;
        const auto key = [&call](int back) { return monthsBack(call.now, back).key(); };
        _codes = {{"c-3", "VS-7K4P-2Q9M", key(5), key(0), "CRDB Bank", "4", "valid"},
                  {"c-2", "VS-3HRT-8LWA", key(8), key(3), "", "\"2\"", "revoked"},
                  {"c-1", "VS-9PQX-1BZD", key(11), key(6), "SACCO ya Upendo", "", "expired"}};
        _nextCode = 4;
    }
    std::vector<std::string> checks;
    for (const StatementCode &code : _codes)
        checks.push_back(codeJson(code, call));
    return ok(JsonObject().raw("checks", array(checks)));
}

Reply Business::statementVerify(const Call &call)
{
    const std::string from = call.field("from");
    const std::string to = call.field("to");
    // Both months must be among the twelve offered; the text comparison of the keys then puts them
    // in order.
    if (monthIndex(call.now, from) < 0 || monthIndex(call.now, to) < 0)
        return refusedLater(call, "Chagua miezi iliyopo.", "Choose months that are offered.");
    if (from > to)
        return refusedLater(call, "Mwezi wa kuanza uwe kabla ya mwezi wa mwisho.",
                            "The first month must come before the last one.");
    static const char letters[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string show = "VS-";
    for (int i = 0; i < 9; ++i)
        show += i == 4 ? '-' : letters[_random() % (sizeof letters - 1)];
    // New codes go to the front, so the list stays newest first. They start with views 0 and state
    // valid.
    _codes.insert(_codes.begin(), {"c-" + std::to_string(_nextCode++), show, from, to, call.field("note"), "0", "valid"});
    return slowly(ok(JsonObject()
                         .text("message", call.say("Taarifa iliyothibitishwa iko tayari.", "The verified statement is ready."))
                         .raw("check", codeJson(_codes.front(), call))),
                  moneyDelay);
}

// Looks codes up by their internal c-N name, not by the shown VS code. Only a valid code can be
// stopped; an expired or revoked one is refused, and an unknown one gives a delayed 404.
Reply Business::statementRevoke(const Call &call)
{
    const std::string code = call.field("code");
    for (StatementCode &known : _codes) {
        if (known.code != code)
            continue;
        if (known.state != "valid")
            return refusedLater(call, "Msimbo huu haufanyi kazi tena.", "This code no longer works.");
        known.state = "revoked";
        return acceptedLater(call.say("Msimbo umesimamishwa.", "The code was stopped."));
    }
    return slowly(refused(404, call.say("Msimbo haupo.", "There is no such code.")), moneyDelay);
}

Reply Business::askInfo(const Call &call)
{
    // ready is true only for the owner role, the same test askQuestion uses to allow questions.
    const bool ready = callerOf(call).role == std::string_view("owner");
    const std::vector<std::string> suggestions =
        call.en ? std::vector<std::string>{quoted("How did this month go against the last?"),
                                           quoted("Who are my best customers?"), quoted("Which are my busiest days?")}
                : std::vector<std::string>{quoted("Mwezi huu umeendaje ukilinganisha na uliopita?"),
                                           quoted("Wateja wangu bora ni akina nani?"),
                                           quoted("Siku zangu zenye mauzo mengi ni zipi?")};
    // The suggestions are quoted beforehand because array joins its items as they are.
    return ok(JsonObject().flag("ready", ready).raw("suggestions", array(suggestions)));
}

Reply Business::askQuestion(const Call &call)
{
    const Member &member = callerOf(call);
    if (member.role != std::string_view("owner"))
        return refusedLater(call, "Msaidizi wa mauzo hajawashwa.", "The sales assistant is not switched on.");
    // The map entry starts at zero on a member's first question. The count rises before the answer
    // is built, so the first answer reports 19 left.
    long long &asked = _questionsAsked[member.key];
    if (asked >= questionsPerDay)
        return refusedLater(call, "Maswali ya leo yameisha. Jaribu kesho.", "Today's questions are used up. Try tomorrow.");
    ++asked;
    // The question is lowered and searched for English and Swahili words. Customers are checked
    // before days, so a question naming both gets the customer answer.
    const std::string question = lowered(call.field("question"));
    const MonthFigures now = sampleMonth(call.now, 0);
    std::string answer;
    if (question.find("customer") != std::string::npos || question.find("wateja") != std::string::npos ||
        question.find("mteja") != std::string::npos) {
        // Only payments set a payer, so each total is what that payer paid net of fees this month.
        std::map<std::string, long long> byPayer;
        for (const Movement &row : now.rows)
            if (!row.payer.empty())
                byPayer[row.payer] += row.value;
        std::vector<std::pair<long long, std::string>> best;
        for (const auto &[name, total] : byPayer)
            best.push_back({total, name});
        // Sorting through reverse iterators orders totals from highest to lowest, with ties by
        // name descending. At most three are listed.
        std::sort(best.rbegin(), best.rend());
        answer = call.say("Wateja wako bora mwezi huu:", "Your best customers this month:");
        for (std::size_t i = 0; i < best.size() && i < 3; ++i)
            answer += "\n" + std::to_string(i + 1) + ". " + best[i].second + " (" + moneyText(best[i].first) + ")";
    } else if (question.find("day") != std::string::npos || question.find("siku") != std::string::npos) {
        answer = call.say("Siku zenye mauzo mengi ni Ijumaa na Jumamosi, hasa kati ya saa 10 jioni na saa 1 usiku.",
                          "Your busiest days are Friday and Saturday, mostly between 4 pm and 7 pm.");
    } else {
        // Any other question compares money in this month with the month before.
        const MonthFigures before = sampleMonth(call.now, 1);
        answer = call.say("Mwezi huu umepokea " + moneyText(now.in) + ", mwezi uliopita " + moneyText(before.in) + ".",
                          "This month you received " + moneyText(now.in) + ", last month " + moneyText(before.in) +
                              ".");
    }
    return slowly(ok(JsonObject().text("answer", answer).number("left", questionsPerDay - asked)),
                  std::chrono::milliseconds(1200));
}

} // namespace velmora::local::sample
