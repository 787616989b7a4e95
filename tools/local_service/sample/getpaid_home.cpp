// The dashboard (and the speaker display) and the reports.

#include "business.h"

namespace velmora::local::sample {

namespace {

// Writes the day as YYYY-MM-DD. The text is both the day's "date" in the reports and the seed that
// `steady` turns into that day's made-up figures, so a given day always gets the same figures.
std::string dateText(const std::tm &tm)
{
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

// One decimal, as the service rounds its percentages.
std::string oneDecimal(double value)
{
    // Formats with one decimal, then drops a trailing ".0": 97.5 stays "97.5", while 12.0 becomes
    // "12" and 0.0 becomes "0". The result is written raw into the JSON, so it must remain a valid
    // JSON number.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", value);
    std::string text = buf;
    if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0)
        text.resize(text.size() - 2);
    return text;
}

// Each text comes as a Swahili and English pair, and `home` picks one of each pair with
// `call.say`. Empty button and url texts are sent as empty strings.
struct Announcement {
    const char *id;
    const char *style;
    const char *titleSw, *titleEn, *messageSw, *messageEn, *buttonSw, *buttonEn, *url;
};

// The ids are what `dismissAnnouncement` stores in `_dismissed`, and `home` leaves out any
// announcement whose id is stored there.
const Announcement announcements[] = {
    {"an-links", "info", "Viungo vya malipo sasa vina nembo yako", "Payment links now carry your logo",
     "Wateja wanaona jina na nembo ya duka lako kabla ya kulipa.",
     "Customers see your shop's name and logo before they pay.", "Soma zaidi", "Read more",
     "https://velmora.co.tz/blog/payment-links"},
    {"an-sunday", "success", "Malipo kwa akaunti yako hata Jumapili", "Payouts on Sundays too",
     "Pesa zako zinatumwa kila siku ya wiki sasa.", "Your money is now sent out every day of the week.", "", "", ""},
    {"an-airtel", "warning", "Matengenezo ya Airtel Money usiku wa leo", "Airtel Money maintenance tonight",
     "Kati ya saa 7 na saa 9 usiku malipo ya Airtel Money yanaweza kuchelewa.",
     "Between 01:00 and 03:00 Airtel Money payments may be late.", "", "", ""},
    {"an-fees", "important", "Ada mpya kuanzia tarehe 1 Julai", "New fees from 1 July",
     "Ada ya kutoa pesa kwa benki inashuka hadi TSh 1,000.", "The fee for a bank withdrawal goes down to TSh 1,000.",
     "Angalia ada", "See the fees", "https://velmora.co.tz/fees"},
};

// Compares only the year and month, so callers pass `darTime` results to get Dar es Salaam months.
bool sameMonth(const std::tm &a, const std::tm &b)
{
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon;
}

} // namespace

// -------------------------------------------------------------------- reports

Business::Day Business::day(Clock::time_point at, const std::tm &today) const
{
    // A day's figures come from one of two places. Today's are summed from the stored payments.
    // Every other day's are derived from the date text alone, so past days stay the same between
    // calls.
    const std::tm tm = darTime(at);
    Day d{dateText(tm), 0, 0};
    if (sameDay(tm, today)) {
        for (const Payment &p : _payments) {
            if (sameDay(darTime(p.at), tm)) {
                d.received += p.amount;
                ++d.completed;
            }
        }
        return d;
    }
    // Completed is 2 to 15 and each payment is 6,000 to 12,000. For example, steady gives 3 and
    // then 4: completed = 5 and received = 5 * (6000 + 2000) = 40,000.
    d.completed = 2 + steady(d.date, 14);
    d.received = d.completed * (6000 + 500 * steady(d.date + "a", 13));
    return d;
}

Reply Business::reports(const Call &call)
{
    using namespace std::chrono;
    // Today is worked out once and passed to every `day` call, so all the days are compared
    // against the same date.
    const std::tm today = darTime(call.now);
    std::vector<std::string> days;
    // Runs from 13 days back to 0, which gives 14 days, oldest first, with today last.
    for (int back = 13; back >= 0; --back) {
        const Day d = day(call.now - hours(24 * back), today);
        days.push_back(JsonObject().text("date", d.date).number("received", d.received).number("completed", d.completed).str());
    }
    // Without `period` only the 14 days are sent. With a `period` the full report below is built.
    const auto period = call.query.find("period");
    if (period == call.query.end())
        return ok(JsonObject().raw("days", array(days))); // the home card's figures

    std::vector<std::string> keys;
    // Twelve month keys, ending with this month. A month below zero borrows from the year: if this
    // is February (tm_mon 1), then back 11 gives -10, which becomes 2 of the year before, so
    // "YYYY-03".
    if (period->second == "monthly") {
        for (int back = 11; back >= 0; --back) {
            int month = today.tm_mon - back;
            int year = today.tm_year + 1900;
            while (month < 0) {
                month += 12;
                --year;
            }
            char key[16];
            std::snprintf(key, sizeof key, "%04d-%02d", year, month + 1);
            keys.push_back(key);
        }
    } else if (period->second == "quarterly") {
        // Eight quarter keys, ending with this quarter. For example, with tm_mon 4 the quarter is
        // 1. Back 7 gives -6, then -2, then 2 after two borrows, which is "Q3" two years earlier.
        for (int back = 7; back >= 0; --back) {
            int quarter = today.tm_mon / 3 - back;
            int year = today.tm_year + 1900;
            while (quarter < 0) {
                quarter += 4;
                --year;
            }
            keys.push_back(std::to_string(year) + "-Q" + std::to_string(quarter + 1));
        }
    } else if (period->second == "yearly") {
        for (int back = 2; back >= 0; --back)
            keys.push_back(std::to_string(today.tm_year + 1900 - back));
    } else {
        // Any other period value, including an empty one, is refused before anything else is
        // computed.
        return refused(422, call.say("Kipindi hiki hakijulikani.", "Unknown period."));
    }
    // A quarter is scaled as three months and a year as twelve, so the three kinds of period stay
    // in proportion.
    const long long scale = period->second == "monthly" ? 1 : period->second == "quarterly" ? 3 : 12;
    std::vector<std::string> periods;
    long long last = 0;
    long long before = 0;
    for (const std::string &key : keys) {
        // Monthly revenue is 1,200,000 to 4,750,000. For example, steady 10 gives 1,700,000, and
        // its count is 1,700,000 / 8500 = 200.
        const long long revenue = scale * (1200000 + 50000 * steady(key, 72));
        periods.push_back(JsonObject().text("key", key).number("revenue", revenue).number("count", revenue / 8500).str());
        // When the loop ends, `last` holds the newest period and `before` the one just before it.
        // The growth figure compares the two.
        before = last;
        last = revenue;
    }

    long long received = 0;
    long long completed = 0;
    long long earlier = 0;
    // Days 0 to 29 (today included) make up the last 30 days. Days 30 to 59 fill `earlier`, which
    // is used only for the change percentage.
    for (int back = 0; back < 60; ++back) {
        const Day d = day(call.now - hours(24 * back), today);
        if (back < 30) {
            received += d.received;
            completed += d.completed;
        } else {
            earlier += d.received;
        }
    }
    // Because failed is at least 6, the success-rate division below never divides by zero.
    const long long failed = 6;
    // Fees are 1% rounded to the shilling: 12,350 gives (12,350 + 50) / 100 = 124.
    const long long fees = (received + 50) / 100;
    JsonObject last30;
    // Change is null when the earlier 30 days total 0. Otherwise it is a percentage: 330,000
    // against 300,000 gives "10".
    last30.number("received", received)
        .raw("change", earlier > 0 ? oneDecimal(100.0 * double(received - earlier) / double(earlier)) : "null")
        .raw("success_rate", oneDecimal(100.0 * double(completed) / double(completed + failed)))
        .number("average", completed > 0 ? received / completed : 0)
        .number("completed", completed)
        .number("fees", fees)
        .number("net", received - fees)
        .number("failed", failed)
        .number("lost", 38500);

    struct Share {
        const char *name;
        long long percent;
        double rate;
    };
    // The percents add up to 100, so the three networks split the 30-day totals between them.
    const Share shares[] = {{"M-Pesa", 55, 97.5}, {"Tigo Pesa", 25, 94.2}, {"Airtel Money", 20, 91.8}};
    std::vector<std::string> networks;
    for (const Share &share : shares) {
        // Finished is the completed share scaled by 100 / rate and rounded. For example, 100
        // completed gives M-Pesa 55, and 55 * 100 / 97.5 = 56.4, which rounds to 56.
        const long long through = completed * share.percent / 100;
        const long long finished = static_cast<long long>(double(through) * 100.0 / share.rate + 0.5);
        networks.push_back(JsonObject()
                               .text("name", share.name)
                               .number("received", received * share.percent / 100)
                               .raw("rate", oneDecimal(share.rate))
                               .number("completed", through)
                               .number("finished", finished)
                               .str());
    }
    // The counts 3, 2 and 1 add up to the 6 failed payments above.
    const std::vector<std::string> reasons = {
        JsonObject().text("label", call.say("Mteja alighairi", "The customer cancelled")).number("count", 3).str(),
        JsonObject().text("label", call.say("Salio halitoshi", "Not enough balance")).number("count", 2).str(),
        JsonObject().text("label", call.say("Muda umeisha", "Timed out")).number("count", 1).str(),
    };
    // All-time figures add the last 30 days onto fixed bases. Since the payments base is at least
    // 5,412, the average never divides by zero.
    const long long allRevenue = 48750000 + received;
    const long long allPayments = 5412 + completed;
    return ok(JsonObject()
                  .raw("last30", last30.str())
                  .raw("days", array(days))
                  .raw("periods", array(periods))
                  .raw("growth", before > 0 ? oneDecimal(100.0 * double(last - before) / double(before)) : "null")
                  .raw("networks", array(networks))
                  .raw("reasons", array(reasons))
                  .raw("all_time", JsonObject()
                                       .number("revenue", allRevenue)
                                       .number("payments", allPayments)
                                       .number("average", allRevenue / allPayments)
                                       .raw("success_rate", "96.4")
                                       .str()));
}

// ------------------------------------------------- home and the speaker display

Reply Business::home(const Call &call)
{
    std::vector<std::string> shown;
    // Announcements are sent in table order, skipping the dismissed ones.
    for (const Announcement &a : announcements) {
        if (std::find(_dismissed.begin(), _dismissed.end(), a.id) != _dismissed.end())
            continue;
        shown.push_back(JsonObject()
                            .text("id", a.id)
                            .text("style", a.style)
                            .text("title", call.say(a.titleSw, a.titleEn))
                            .text("message", call.say(a.messageSw, a.messageEn))
                            .text("button_text", call.say(a.buttonSw, a.buttonEn))
                            .text("button_url", a.url)
                            .str());
    }
    JsonObject balance;
    // Current is what is available plus what is on hold.
    balance.number("current", _money.available + _money.onHold)
        .number("available", _money.available)
        .number("on_hold", _money.onHold);
    // The release time is sent only while money is on hold, and it is always 18 hours after now.
    if (_money.onHold > 0)
        balance.text("next_release", iso(call.now + std::chrono::hours(18)));

    const std::tm today = darTime(call.now);
    long long dayAmount = 0, dayCount = 0, monthAmount = 0, monthCount = 0;
    std::vector<std::string> recent;
    // Payments are kept newest first, so the first 8 are the most recent of any status. The day
    // and month totals count only completed payments.
    for (const Payment &p : _payments) {
        if (recent.size() < 8)
            recent.push_back(paymentJson(p, call));
        if (p.status != "completed")
            continue;
        const std::tm at = darTime(p.at);
        if (sameMonth(at, today)) {
            monthAmount += p.amount;
            ++monthCount;
        }
        if (sameDay(at, today)) {
            dayAmount += p.amount;
            ++dayCount;
        }
    }
    Reply reply = ok(JsonObject()
                     .raw("user", userJson(callerOf(call), call))
                     .number("unread", unreadCount())
                     .raw("announcements", array(shown))
                     .raw("balance", balance.str())
                     .raw("today", JsonObject().number("amount", dayAmount).number("count", dayCount).str())
                     .raw("month", JsonObject().number("amount", monthAmount).number("count", monthCount).str())
                     .raw("recent", array(recent)));
    // With a charset the HTTP library sends the body as it is: its brotli at
    // the slowest level would cost tens of milliseconds on every poll.
    reply.contentType = "application/json; charset=utf-8";
    return reply;
}

// Any id is stored, including an empty or unknown one, but never twice. The reply is always a
// success with no fields.
Reply Business::dismissAnnouncement(const Call &call)
{
    const std::string id = call.field("id");
    if (std::find(_dismissed.begin(), _dismissed.end(), id) == _dismissed.end())
        _dismissed.push_back(id);
    return ok(JsonObject());
}

} // namespace velmora::local::sample
