// What the areas share: the time of Dar es Salaam, texts, numbers and answers.

#include "common.h"

namespace velmora::local::sample {

// ------------------------------------------------------- Dar es Salaam time

// East Africa Time: UTC+3 all year.
std::tm darTime(Clock::time_point at)
{
    const std::time_t t = Clock::to_time_t(at) + 3 * 3600;
    std::tm tm{};
    gmtime_r(&t, &tm);
    return tm;
}

std::string iso(Clock::time_point at)
{
    const std::tm tm = darTime(at);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S+03:00", &tm);
    return buf;
}

bool sameDay(const std::tm &a, const std::tm &b)
{
    return a.tm_year == b.tm_year && a.tm_yday == b.tm_yday;
}

// The inbox shows "when" as the service formats it.
std::string whenText(Clock::time_point at, Clock::time_point now, bool en)
{
    static const char *const monthsEn[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char *const monthsSw[] = {"Jan", "Feb", "Mac", "Apr", "Mei", "Jun",
                                           "Jul", "Ago", "Sep", "Okt", "Nov", "Des"};
    const std::tm tm = darTime(at);
    const std::tm today = darTime(now);
    char hm[8];
    std::strftime(hm, sizeof hm, "%H:%M", &tm);
    const char *month = (en ? monthsEn : monthsSw)[tm.tm_mon];
    if (sameDay(tm, today))
        return std::string(en ? "Today" : "Leo") + ", " + hm;
    if (tm.tm_year == today.tm_year)
        return std::to_string(tm.tm_mday) + " " + month + ", " + hm;
    return std::to_string(tm.tm_mday) + " " + month + " " + std::to_string(tm.tm_year + 1900);
}

// The invoice's day as the service writes it: "16 Mar 2026" ("16 Mac 2026").
std::string dayText(const std::tm &day, bool en)
{
    static const char *const monthsEn[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char *const monthsSw[] = {"Jan", "Feb", "Mac", "Apr", "Mei", "Jun",
                                           "Jul", "Ago", "Sep", "Okt", "Nov", "Des"};
    return std::to_string(day.tm_mday) + " " + (en ? monthsEn : monthsSw)[day.tm_mon] + " " +
           std::to_string(day.tm_year + 1900);
}

// Days compare by year, then day of the year.
long dayKey(const std::tm &day)
{
    return long(day.tm_year) * 1000 + day.tm_yday;
}

// "2026-03-09" as a day; none for any other text.
std::optional<std::tm> parseDay(const std::string &text)
{
    int year = 0, month = 0, day = 0;
    char tail = 0;
    if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &tail) != 3)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    const std::time_t at = timegm(&tm); // also fills the day of the year
    if (at == std::time_t(-1) || tm.tm_mday != day || tm.tm_mon != month - 1)
        return std::nullopt;
    return tm;
}

std::string moneyText(long long amount)
{
    const std::string digits = std::to_string(amount);
    std::string text = "TSh ";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += ',';
        text += digits[i];
    }
    return text;
}

// A whole number of shillings from the digits of a text field; none for
// anything else (an empty text included).
std::optional<long long> wholeNumber(const std::string &text)
{
    if (text.empty() || text.size() > 15 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoll(text);
}

// A number from 0 to `range` - 1 that stays the same for the same text.
long long steady(std::string_view text, long long range)
{
    std::uint64_t hash = 1469598103934665603ull;
    for (const char c : text)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return static_cast<long long>(hash % static_cast<std::uint64_t>(range));
}

// The epoch's digits, then the business's own count of six digits or more.
std::string numbered(long long epoch, long long count)
{
    std::string digits = std::to_string(count);
    if (digits.size() < 6)
        digits.insert(0, 6 - digits.size(), '0');
    return std::to_string(epoch) + digits;
}

// A phone number as digits in the international form: "0754 210 387" and
// "+255754210387" are both "255754210387".
std::string phoneDigits(std::string_view text)
{
    std::string digits;
    for (const char c : text)
        if (std::isdigit(static_cast<unsigned char>(c)))
            digits += c;
    if (digits.size() == 10 && digits[0] == '0')
        digits = "255" + digits.substr(1);
    return digits;
}

std::string lowered(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// A small page of the site, for the browser.
Reply page(int status, std::string_view title, const std::string &bodyHtml)
{
    Reply reply;
    reply.status = status;
    reply.contentType = "text/html; charset=utf-8";
    reply.body = "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + std::string(title) +
                 "</title></head><body style=\"font-family:sans-serif;max-width:32em;margin:3em auto\"><h1>" +
                 std::string(title) + "</h1>" + bodyHtml + "</body></html>";
    return reply;
}

Reply slowly(Reply reply, std::chrono::milliseconds delay)
{
    reply.delay = delay;
    return reply;
}

std::string queryValue(const Call &call, const char *key)
{
    const auto it = call.query.find(key);
    return it == call.query.end() ? std::string() : it->second;
}

Reply refusedLater(const Call &call, std::string_view sw, std::string_view en)
{
    return slowly(refused(422, call.say(sw, en)), moneyDelay);
}

Reply acceptedLater(const std::string &message)
{
    return slowly(ok(JsonObject().text("message", message)), moneyDelay);
}

} // namespace velmora::local::sample
