// Money out: the withdrawal screen, the payout account and automatic
// payouts, and the site page that switches the withdrawal's cases.

#include "business.h"

namespace velmora::local::sample {

namespace {

// Amounts here are whole numbers, as amountOf reads them. withdrawRequest refuses anything below
// withdrawMinimum. withdrawInstant needs at least instantMinimum and at most the smaller of
// instantMax and the available balance, and it adds instantFee on top of the normal fee.
constexpr long long withdrawMinimum = 1000;
constexpr long long instantMinimum = 5000;
constexpr long long instantMax = 300000;
constexpr long long instantFee = 1500;
// autoMinimum is the least balance payoutSchedule accepts for the "threshold" schedule.
// newAccountWait is how long after savedAt a withdrawal to the saved account is given a holdUntil.
constexpr long long autoMinimum = 50000;
constexpr auto newAccountWait = std::chrono::hours(24);

struct SampleBank {
    const char *code;
    const char *name;
};
// The banks the withdraw screen lists. bankByCode compares a request's bank_code with code
// exactly, so the match is case-sensitive.
const SampleBank sampleBanks[] = {{"CRDB", "CRDB Bank"}, {"NMB", "NMB Bank"}, {"NBC", "NBC Bank"}, {"EXIM", "Exim Bank"}};

// Linear search over the static table. It returns a pointer into that table, which lives for the
// whole program, or nullptr when no code matches.
const SampleBank *bankByCode(std::string_view code)
{
    for (const SampleBank &bank : sampleBanks)
        if (code == bank.code)
            return &bank;
    return nullptr;
}

// A whole amount from a request field ("25000" or 25000); -1 when it is none.
long long amountOf(const std::string &text)
{
    // The char is cast to unsigned char because std::isdigit is undefined for negative values
    // other than EOF.
    const auto digit = [](unsigned char c) { return std::isdigit(c) != 0; };
    // Only plain digits are accepted, at most 15 of them, so std::stoll can neither overflow nor
    // throw. An empty field, a sign, a blank or a decimal point gives -1, and each caller's
    // lower-bound check then refuses it.
    if (text.empty() || text.size() > 15 || !std::all_of(text.begin(), text.end(), digit))
        return -1;
    return std::stoll(text);
}

// A Tanzanian mobile number in the international form, or "".
std::string mobileNumber(std::string_view text)
{
    // A nine-digit result of phoneDigits gets the 255 prefix, so 712345678 becomes 255712345678.
    std::string digits = phoneDigits(text);
    if (digits.size() == 9)
        digits = "255" + digits;
    // The number is kept only when it has twelve digits, starts with 255 and its fourth digit is 6
    // or 7. Otherwise the empty result is what callers test for as invalid.
    const bool ok = digits.size() == 12 && digits.rfind("255", 0) == 0 && (digits[3] == '6' || digits[3] == '7');
    return ok ? digits : std::string();
}

// "0712 *** 678" of "255712345678".
std::string maskedPhone(const std::string &international)
{
    // Expects the twelve-digit form mobileNumber returns. The 255 is swapped for a leading 0, then
    // the first four and last three characters are kept: 255712345678 becomes 0712345678, then
    // "0712 *** 678".
    const std::string local = "0" + international.substr(3);
    return local.substr(0, 4) + " *** " + local.substr(local.size() - 3);
}

// The fee is 500 plus one percent (integer division), capped at the amount so the net never goes
// below zero. For example, 120000 gives 1700, 1000 gives 510 and 300 gives 300. These numbers
// match the fixed 500 and percent 1 that withdraw advertises.
long long normalFee(long long amount)
{
    return std::min(amount, 500 + amount / 100);
}

} // namespace

// ------------------------------------------------------------ money out

std::string Business::statusLabel(const std::string &status, bool en)
{
    static const std::map<std::string, std::pair<const char *, const char *>> labels = {
        {"pending", {"Inasubiri", "Waiting"}},        {"approved", {"Imeidhinishwa", "Approved"}},
        {"processing", {"Inatumwa", "Being sent"}},   {"completed", {"Imelipwa", "Paid"}},
        {"rejected", {"Imekataliwa", "Rejected"}},    {"failed", {"Imeshindwa", "Failed"}},
        {"cancelled", {"Imesitishwa", "Cancelled"}},
    };
    const auto it = labels.find(status);
    // A status with no label goes out unchanged.
    if (it == labels.end())
        return status;
    // Each pair holds the Swahili label first and the English label second; en picks the second.
    return en ? it->second.second : it->second.first;
}

void Business::makeMoney()
{
    using namespace std::chrono;
    // Placing savedAt forty days before the start keeps the sample saved account well past
    // newAccountWait.
    _money.savedAt = _start - hours(24 * 40);
    // Seeds one past withdrawal with the normal fee. Its id comes from the same counter
    // takeWithdrawal uses, so later ids continue the sequence. Because each record is pushed to
    // the front, calling these oldest first leaves history newest first.
    const auto record = [this](long long amount, std::string method, std::string account, std::string status,
                               Clock::time_point at, std::string reference, std::string noteSw, std::string noteEn) {
        Withdrawal w;
        w.id = "W" + numbered(_idEpoch, _money.nextWithdrawal++);
        w.amount = amount;
        w.method = std::move(method);
        w.account = std::move(account);
        w.fee = normalFee(amount);
        w.status = std::move(status);
        w.at = at;
        w.reference = std::move(reference);
        w.noteSw = std::move(noteSw);
        w.noteEn = std::move(noteEn);
        _money.history.push_front(w);
    };
    // Called oldest first (nine days, four days, then twenty hours ago) so the deque ends up
    // newest first.
    record(120000, "M-Pesa", "0754 *** 387", "completed", _start - hours(24 * 9), "MP5K2J8QX1", "", "");
    record(30000, "CRDB Bank", "****4410", "rejected", _start - hours(24 * 4), "",
           "Jina la akaunti halilingani na benki.", "The account name does not match the bank's.");
    record(45000, "M-Pesa", "0754 *** 387", "approved", _start - hours(20), "", "", "");

    // Bulk payouts: one batch in every state, one with nobody yet, a held line.
    const auto batch = [this](std::string id, std::string title, std::string code, hours ago,
                              std::vector<std::pair<std::string, int>> states, long long amount) {
        Batch b{std::move(id), std::move(title), std::move(code), _start - ago, {}};
        // The payer index starts at the batch code's length, which is 7 for every code here. It
        // advances by one per line and wraps modulo the payers array.
        std::size_t payer = b.code.size();
        for (const auto &[status, count] : states) {
            for (int i = 0; i < count; ++i) {
                PayoutLine line;
                line.payer = &payers[payer++ % std::size(payers)];
                // The amount uses the index after it was advanced. For the first line of pb-2071
                // the payer is payers[7 % size], the index becomes 8, and the amount is 85000 +
                // 5000 * 0 = 85000. The next line gets 85000 + 5000 * 1 = 90000.
                line.amount = amount + 5000 * (payer % 4);
                line.status = status;
                if (status == "completed")
                    line.reference = "BP" + std::to_string(700000 + payer * 37);
                if (status == "failed") {
                    line.noteSw = "Namba hii haijasajiliwa kwa pesa ya simu.";
                    line.noteEn = "This number is not registered for mobile money.";
                }
                b.lines.push_back(line);
            }
        }
        _money.batches.push_back(std::move(b));
    };
    batch("pb-2071", "Wasambazaji wa mchele", "BP-2071", hours(3), {{"pending", 3}, {"approved", 1}}, 85000);
    // Marks the second line of pb-2071, its second "pending" payout, as held. This relies on
    // back() being the batch just built, which has four lines.
    _money.batches.back().lines[1].held = true;
    batch("pb-2063", "Mawakala wa Kariakoo", "BP-2063", hours(26),
          {{"completed", 3}, {"processing", 1}, {"failed", 2}}, 40000);
    batch("pb-2057", "Bonasi ya Desemba", "BP-2057", hours(24 * 6), {{"failed", 2}}, 25000);
    batch("pb-2041", "Mishahara ya Novemba", "BP-2041", hours(24 * 20), {{"completed", 6}}, 350000);
    // An empty state list makes a batch with no lines.
    batch("pb-2080", "Orodha mpya", "BP-2080", hours(1), {}, 0);
}

// net_amount is never negative because every stored fee is capped at its amount. The optional
// fields appear only when set. note is chosen by noteEn being non-empty, and call.say then picks
// the language.
std::string Business::withdrawalJson(const Withdrawal &w, const Call &call) const
{
    JsonObject o;
    o.text("id", w.id)
        .number("amount", w.amount)
        .text("method", w.method)
        .text("account", w.account)
        .number("fee", w.fee)
        .number("net_amount", w.amount - w.fee)
        .text("status", w.status)
        .text("status_label", statusLabel(w.status, call.en))
        .text("created_at", iso(w.at));
    if (!w.reference.empty())
        o.text("reference", w.reference);
    if (!w.noteEn.empty())
        o.text("note", call.say(w.noteSw, w.noteEn));
    if (w.holdUntil)
        o.text("hold_until", iso(*w.holdUntil));
    return o.str();
}

std::string Business::autoText(const Call &call) const
{
    static const char *const daysSw[] = {"Jumatatu", "Jumanne", "Jumatano", "Alhamisi", "Ijumaa", "Jumamosi", "Jumapili"};
    static const char *const daysEn[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    // The amount to keep is appended to every schedule except off.
    const std::string keep = call.say(", ukiacha ", ", keeping ") + moneyText(_money.keep);
    if (_money.schedule == "daily")
        return call.say("Kila siku", "Every day") + keep;
    if (_money.schedule == "weekly") {
        // weekday is clamped to 1..7 before becoming a zero-based index, so a stored value outside
        // that range cannot index past the arrays; 1 is Monday.
        const std::size_t day = std::size_t(std::clamp(_money.weekday, 1LL, 7LL) - 1);
        return call.say(std::string("Kila ") + daysSw[day], std::string("Every ") + daysEn[day]) + keep;
    }
    if (_money.schedule == "threshold")
        return call.say("Salio likifika ", "When the balance reaches ") + moneyText(_money.threshold) + keep;
    return call.say("Zimezimwa", "Off");
}

Reply Business::withdraw(const Call &call)
{
    using namespace std::chrono;
    JsonObject balance;
    // current is available plus onHold.
    balance.number("available", _money.available)
        .number("current", _money.available + _money.onHold)
        .number("on_hold", _money.onHold);
    if (_money.onHold > 0)
        balance.text("next_release", iso(call.now + hours(18)));

    JsonObject reply;
    reply.raw("balance", balance.str());
    if (_money.block)
        reply.text("block", call.say("Kutoa pesa kumesimamishwa kwa muda tunapokagua akaunti yako.",
                                     "Withdrawals are paused for a while as we review your account."));
    if (hasSaved())
        reply.raw("saved", JsonObject().text("type", _money.savedType).text("label", _money.savedLabel).str());
    std::vector<std::string> banks;
    for (const SampleBank &bank : sampleBanks)
        banks.push_back(JsonObject().text("code", bank.code).text("name", bank.name).str());
    reply.raw("banks", array(banks)).text("bank_method", "bank_transfer");
    std::vector<std::string> mobile;
    // In the bank_only case mobile_methods goes out as an empty array.
    if (!_money.bankOnly)
        for (const char *name : {"M-Pesa", "Tigo Pesa", "Airtel Money", "HaloPesa"})
            mobile.push_back(JsonObject().text("name", name).str());
    reply.raw("mobile_methods", array(mobile));
    // The maximum is the whole available balance; the fee is taken out of the amount, not added to
    // it.
    reply.number("minimum", withdrawMinimum).number("maximum", _money.available);
    reply.raw("fee", JsonObject().number("fixed", 500).number("percent", 1).str());
    JsonObject instant;
    // When instantOff is set, ready is false and a problem text explains why, but the limits are
    // still sent.
    instant.flag("ready", !_money.instantOff)
        .number("fee", instantFee)
        .number("max", instantMax)
        .number("minimum", instantMinimum);
    if (_money.instantOff)
        instant.text("problem", call.say("Tuma sasa itawezekana baada ya malipo ya kwanza kwenda akaunti hii kufika.",
                                         "Send now works once the first payout to this account has arrived."));
    reply.raw("instant", instant.str());
    std::vector<std::string> weekdays;
    static const char *const daysSw[] = {"Jumatatu", "Jumanne", "Jumatano", "Alhamisi", "Ijumaa", "Jumamosi", "Jumapili"};
    static const char *const daysEn[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    for (int n = 1; n <= 7; ++n)
        weekdays.push_back(JsonObject().number("n", n).text("name", call.say(daysSw[n - 1], daysEn[n - 1])).str());
    reply.raw("auto", JsonObject()
                          .flag("available", true)
                          .text("text", autoText(call))
                          .text("schedule", _money.schedule)
                          .number("weekday", _money.weekday)
                          .raw("weekdays", array(weekdays))
                          .number("threshold", _money.threshold)
                          .number("keep", _money.keep)
                          .number("minimum", autoMinimum)
                          .str());
    std::vector<std::string> history;
    for (const Withdrawal &w : _money.history)
        history.push_back(withdrawalJson(w, call));
    reply.raw("history", array(history));
    return slowly(ok(reply), milliseconds(400));
}

Reply Business::wrongPassword(const Call &call) const
{
    return refusedLater(call, "Nenosiri si sahihi.", "Wrong password.");
}

// Shared by both kinds of withdrawal. The fee is the normal fee plus extraFee, capped at the
// amount. The whole amount leaves available at once. push_front makes this record history.front(),
// which withdrawRequest then reads to set holdUntil. An optional note is copied into both
// languages.
void Business::takeWithdrawal(const Call &call, long long amount, std::string method, std::string account,
                               std::string status, long long extraFee)
{
    Withdrawal w;
    w.id = "W" + numbered(_idEpoch, _money.nextWithdrawal++);
    w.amount = amount;
    w.method = std::move(method);
    w.account = std::move(account);
    w.fee = std::min(amount, normalFee(amount) + extraFee);
    w.status = std::move(status);
    w.at = call.now;
    if (!call.field("note").empty()) {
        w.noteSw = "Ujumbe wako: " + call.field("note");
        w.noteEn = "Your note: " + call.field("note");
    }
    _money.available -= amount;
    _money.history.push_front(w);
}

Reply Business::withdrawRequest(const Call &call)
{
    using namespace std::chrono;
    // The password is checked before the block, amount, balance and destination, so a wrong
    // password is reported even while withdrawals are paused.
    if (call.field("password") != passwordOf(callerOf(call)))
        return wrongPassword(call);
    if (_money.block)
        return refusedLater(call, "Kutoa pesa kumesimamishwa.", "Withdrawals are paused.");
    // amountOf's -1 for a missing or non-digit field falls below withdrawMinimum, so such input
    // gets the minimum message.
    const long long amount = amountOf(call.field("amount"));
    if (amount < withdrawMinimum)
        return refusedLater(call, "Kiwango cha chini ni " + moneyText(withdrawMinimum) + ".",
                            "The minimum is " + moneyText(withdrawMinimum) + ".");
    if (amount > _money.available)
        return refusedLater(call, "Salio halitoshi.", "Your balance is not enough.");
    const std::string to = call.field("to");
    std::string method;
    std::string account;
    bool toSaved = false;
    if (to == "saved") {
        if (!hasSaved())
            return refusedLater(call, "Hakuna akaunti iliyohifadhiwa.", "There is no saved account.");
        std::tie(method, account) = savedParts();
        toSaved = true;
    } else if (to == "mobile") {
        const std::string phone = mobileNumber(call.field("phone"));
        // bank_only refuses a mobile destination with the same message as a bad number.
        if (phone.empty() || _money.bankOnly)
            return refusedLater(call, "Namba ya simu si sahihi.", "That phone number is not right.");
        method = "M-Pesa";
        account = maskedPhone(phone);
    } else if (to == "bank") {
        const SampleBank *bank = bankByCode(call.field("bank_code"));
        const std::string number = call.field("account_number");
        if (!bank || number.size() < 4 || call.field("account_name").empty())
            return refusedLater(call, "Taarifa za benki hazijakamilika.", "The bank details are not complete.");
        method = bank->name;
        // Only the last four digits are kept. The size check above makes this substr valid.
        account = "****" + number.substr(number.size() - 4);
    } else {
        return refusedLater(call, "Chagua pesa inakwenda wapi.", "Choose where the money goes.");
    }
    takeWithdrawal(call, amount, method, account, "pending", 0);
    // Only a saved destination can be held, and only within newAccountWait of savedAt; the hold
    // ends at savedAt plus 24 hours. For example, an account saved at 10:00 and a request at 15:00
    // give a hold until 10:00 the next day.
    if (toSaved && call.now - _money.savedAt < newAccountWait)
        _money.history.front().holdUntil = _money.savedAt + newAccountWait;
    return acceptedLater(call.say("Tumepokea ombi lako la kutoa " + moneyText(amount) +
                                                               ". Utajulishwa likishalipwa.",
                                                           "We received your request to withdraw " + moneyText(amount) +
                                                               ". You will be told when it is paid."));
}

Reply Business::withdrawInstant(const Call &call)
{
    using namespace std::chrono;
    if (call.field("password") != passwordOf(callerOf(call)))
        return wrongPassword(call);
    // Send now needs a saved account: it always pays to savedParts.
    if (_money.block || !hasSaved() || _money.instantOff)
        return refusedLater(call, "Tuma sasa haipatikani sasa.", "Send now cannot be used now.");
    const long long amount = amountOf(call.field("amount"));
    if (amount < instantMinimum)
        return refusedLater(call, "Kiwango cha chini cha Tuma sasa ni " + moneyText(instantMinimum) + ".",
                  "The least for Send now is " + moneyText(instantMinimum) + ".");
    // The cap is whichever is smaller: with 200000 available, 250000 is refused even though
    // instantMax is 300000.
    if (amount > std::min(instantMax, _money.available))
        return refusedLater(call, "Kiasi hiki ni zaidi ya kinachoruhusiwa.", "That is more than you can send now.");
    const auto [method, account] = savedParts();
    // The status starts as processing, and the fee includes instantFee. For example, 10000 costs
    // 500 + 100 + 1500 = 2100.
    takeWithdrawal(call, amount, "Send now · " + method, account, "processing", instantFee);
    return acceptedLater(call.say(moneyText(amount) + " zinatumwa kwenda " + _money.savedLabel + ".",
                                                           moneyText(amount) + " is on its way to " + _money.savedLabel + "."));
}

Reply Business::payoutAccount(const Call &call)
{
    using namespace std::chrono;
    if (call.field("password") != passwordOf(callerOf(call)))
        return wrongPassword(call);
    const std::string type = call.field("type");
    if (type == "remove") {
        // Removing the account also turns automatic payouts off, because payoutSchedule allows
        // only "off" without a saved account.
        _money.saved = false;
        _money.noSaved = false;
        _money.schedule = "off";
        return acceptedLater(call.say("Akaunti ya kupokea malipo imeondolewa.",
                                                               "The payout account was removed."));
    }
    if (type == "mobile") {
        const std::string phone = mobileNumber(call.field("phone"));
        if (phone.empty())
            return refusedLater(call, "Andika namba ya simu sahihi, mf. 0712 345 678.",
                                "Type a valid phone number, e.g. 0712 345 678.");
        _money.savedType = "mobile";
        _money.savedLabel = "M-Pesa · " + maskedPhone(phone);
    } else if (type == "bank") {
        const SampleBank *bank = bankByCode(call.field("bank_code"));
        const std::string number = call.field("account_number");
        if (!bank || number.size() < 4 || call.field("account_name").empty())
            return refusedLater(call, "Chagua benki na andika namba na jina la akaunti.",
                                "Choose the bank and type the account number and name.");
        _money.savedType = "bank";
        _money.savedLabel = std::string(bank->name) + " · ****" + number.substr(number.size() - 4);
    } else {
        return refusedLater(call, "Chagua aina ya akaunti.", "Choose the kind of account.");
    }
    _money.saved = true;
    _money.noSaved = false;
    // Saving or replacing the account restarts savedAt, so withdrawRequest holds a withdrawal to
    // it for the next 24 hours.
    _money.savedAt = call.now;
    return acceptedLater(call.say("Akaunti imehifadhiwa. Malipo ya kwanza kwenda kwake yanasubiri saa 24.",
                                                           "Account saved. The first payout to it waits 24 hours."));
}

Reply Business::payoutSchedule(const Call &call)
{
    using namespace std::chrono;
    const std::string schedule = call.field("schedule");
    if (schedule != "off" && schedule != "daily" && schedule != "weekly" && schedule != "threshold")
        return refusedLater(call, "Chagua ratiba.", "Choose a schedule.");
    // "off" can be chosen without a saved account.
    if (schedule != "off" && !hasSaved())
        return refusedLater(call, "Hifadhi akaunti ya kupokea malipo kwanza.", "Save a payout account first.");
    // Each field is -1 when absent or not plain digits.
    const long long weekday = amountOf(call.field("weekday"));
    const long long threshold = amountOf(call.field("threshold"));
    const long long keep = amountOf(call.field("keep"));
    if (schedule == "weekly" && (weekday < 1 || weekday > 7))
        return refusedLater(call, "Chagua siku.", "Choose a day.");
    if (schedule == "threshold" && threshold < autoMinimum)
        return refusedLater(call, "Kiasi kiwe angalau " + moneyText(autoMinimum) + ".",
                            "The amount must be at least " + moneyText(autoMinimum) + ".");
    // keep is required for every schedule, off included, so an empty keep field is refused.
    if (keep < 0)
        return refusedLater(call, "Andika kiasi cha kuacha kwa tarakimu.", "Type the amount to keep in digits.");
    _money.schedule = schedule;
    // weekday and threshold are stored only when valid. Choosing daily without them keeps their
    // earlier values.
    if (weekday >= 1 && weekday <= 7)
        _money.weekday = weekday;
    if (threshold >= 0)
        _money.threshold = threshold;
    _money.keep = keep;
    return acceptedLater(call.say("Malipo ya moja kwa moja yamehifadhiwa.", "Automatic payouts saved."));
}

// The switches of the withdrawal page, for trying its cases by hand:
// /sample/withdraw?case=block,no_saved,bank_only,instant_not_ready (or "normal").
Reply Business::withdrawCases(const Call &call)
{
    const auto it = call.query.find("case");
    // Without a case parameter the switches stay as they were and the page only reports them.
    if (it != call.query.end()) {
        const std::string &cases = it->second;
        // Matching is by substring, so each name found anywhere in the value turns its switch on
        // and the rest off. "normal" contains none of the names, so it turns all of them off.
        const auto has = [&cases](std::string_view name) { return cases.find(name) != std::string::npos; };
        _money.block = has("block");
        _money.noSaved = has("no_saved");
        _money.bankOnly = has("bank_only");
        _money.instantOff = has("instant_not_ready");
    }
    std::string now;
    // Names the switches that are on, in this fixed order and separated by commas; "normal" when
    // none is on.
    for (const auto &[on, name] : {std::pair{_money.block, "block"}, std::pair{_money.noSaved, "no_saved"},
                                   std::pair{_money.bankOnly, "bank_only"}, std::pair{_money.instantOff, "instant_not_ready"}})
        if (on)
            now += std::string(now.empty() ? "" : ", ") + name;
    return page(200, "Velmora", "<p>" + (now.empty() ? std::string("normal") : now) + "</p>");
}

} // namespace velmora::local::sample
