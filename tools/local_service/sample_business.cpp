/*
 * Runs an in-memory sample merchant backend that answers the mobile app's calls under /api/app/
 * and a few browser pages, all through one Business object. A request enters through the callable
 * that sampleBusiness returns. Business::answer looks up its method and path in one of two route
 * tables, reads the query and JSON body once into a Call, and then, under one mutex, adds any
 * payments the clock has made due before calling the matching member. Members build replies with
 * the small JSON writer helpers at the top and read or change state seeded at construction:
 * payments, sign-ins, sales, invoices, money out, shop, plans, events and support records. Delay
 * and fault switches set through site pages change how later API replies are sent.
 */
#include "sample_business.h"

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace velmora::local {

namespace {

using Clock = std::chrono::system_clock;

// ---------------------------------------------------------------- JSON out

std::string quoted(std::string_view text)
{
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // The cast keeps bytes of 0x80 and above, which are negative as a signed char, from
            // being taken for control characters and escaped.
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                // Only bytes below 0x20 reach here, so the high digit is always 0 or 1 and the low
                // digit comes from the last four bits.
                out += hex[(c >> 4) & 0xf];
                out += hex[c & 0xf];
            } else {
                out += c; // UTF-8 passes through
            }
        }
    }
    out += '"';
    return out;
}

// An object written field by field, in the order given.
class JsonObject {
public:
    // Each writer appends one member and returns the object so calls chain. text escapes its
    // value, number and flag write bare JSON literals, and raw inserts text that is already JSON,
    // which is how nested objects and arrays are added.
    JsonObject &text(std::string_view key, std::string_view value) { return raw(key, quoted(value)); }
    JsonObject &number(std::string_view key, long long value) { return raw(key, std::to_string(value)); }
    JsonObject &flag(std::string_view key, bool value) { return raw(key, value ? "true" : "false"); }
    // Keys go out in call order and are not checked for repeats; writing the same key twice puts
    // it in the output twice.
    JsonObject &raw(std::string_view key, std::string_view json)
    {
        // A comma goes before every field but the first, so the field list stays valid without a
        // trailing comma to strip.
        if (!_fields.empty())
            _fields += ',';
        _fields += quoted(key);
        _fields += ':';
        _fields += json;
        return *this;
    }
    // Wraps the collected fields in braces; an object with no fields gives {}.
    std::string str() const { return "{" + _fields + "}"; }
    // The fields without braces, so ok() and the payment settings replies can splice them into a
    // larger object next to their own fields.
    const std::string &fields() const { return _fields; }

private:
    // The comma-separated "key":value pairs written so far.
    std::string _fields;
};

// Joins items that are already JSON texts with commas inside brackets; an empty vector gives [].
// The items are not checked or escaped again.
std::string array(const std::vector<std::string> &items)
{
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ',';
        out += items[i];
    }
    return out + "]";
}

// {"success":true, then the payload's fields}
Reply ok(const JsonObject &payload)
{
    // The success flag is always the first field. An empty payload adds nothing, so the body is
    // just the flag with no dangling comma.
    std::string body = "{\"success\":true";
    if (!payload.fields().empty())
        body += "," + payload.fields();
    return Reply::json(body + "}");
}

Reply refused(int status, std::string_view message)
{
    // An error reply: the HTTP status given plus a body with success false and the message,
    // escaped as a JSON string.
    return Reply::json(JsonObject().flag("success", false).text("message", message).str(), status);
}

// ----------------------------------------------------------------- JSON in

// Reads the top-level fields of a JSON object whose values are texts,
// numbers or booleans (as their text); a nested object or list is kept as
// its JSON text. Enough for the few request bodies that the sample reads.
class FieldReader {
public:
    // Keeps only a view of the text, so the text must outlive the reader; answer builds it on the
    // request body, which lives for the whole call.
    explicit FieldReader(std::string_view json) : _s(json) {}

    // Reads one level of fields. Any malformed piece ends the reading and returns what was read so
    // far, so a body that is not an object, or is empty, yields an empty map. A key given twice
    // keeps its last value.
    std::map<std::string, std::string> fields()
    {
        std::map<std::string, std::string> out;
        space();
        // Leading whitespace was skipped, so any body whose first character is not an opening
        // brace yields no fields.
        if (!eat('{'))
            return out;
        space();
        if (eat('}'))
            return out;
        // Each turn reads one "key": value pair; the loop ends at the closing brace, at a missing
        // comma or at the end of the text.
        while (_i < _s.size()) {
            space();
            std::string key;
            if (!string(key))
                return out;
            space();
            if (!eat(':'))
                return out;
            space();
            std::string value;
            // The value's first character picks how it is read: a quote for a string, a bracket
            // for nested JSON, anything else for a bare literal.
            if (peek() == '"') {
                if (!string(value))
                    return out;
                out[key] = value;
            } else if (peek() == '{' || peek() == '[') {
                const std::size_t from = _i;
                // The nested value is kept as its raw JSON text, which objectsOf later splits for
                // invoice items.
                if (!skipNested())
                    return out;
                out[key] = std::string(_s.substr(from, _i - from)); // a nested value as its JSON text
            } else {
                // Numbers, true, false and null are kept as their text, read up to a comma, brace
                // or whitespace. For example "amount": 25000, gives "25000", and a JSON true gives
                // "true", which the handlers compare as text.
                const std::size_t from = _i;
                while (_i < _s.size() && _s[_i] != ',' && _s[_i] != '}' && !std::isspace(static_cast<unsigned char>(_s[_i])))
                    ++_i;
                out[key] = std::string(_s.substr(from, _i - from));
            }
            space();
            // After a value only a closing brace or a comma may follow; a brace ends the object,
            // and anything else ends the reading with the fields read so far.
            if (eat('}') || !eat(','))
                return out;
        }
        return out;
    }

private:
    // Past the end it returns NUL, so callers can compare without a bounds check; a real NUL byte
    // in the text looks the same.
    char peek() const { return _i < _s.size() ? _s[_i] : '\0'; }
    // Moves past the character only when it matches, so callers can test and consume in one step.
    bool eat(char c)
    {
        if (peek() != c)
            return false;
        ++_i;
        return true;
    }
    void space()
    {
        // Advances over whitespace as isspace sees it; the cast keeps bytes above 0x7f out of its
        // negative range.
        while (_i < _s.size() && std::isspace(static_cast<unsigned char>(_s[_i])))
            ++_i;
    }
    // Encodes one code point as one to four UTF-8 bytes by its range. For example 0xE9 is below
    // 0x800, so it becomes 0xC0 | 3 = 0xC3 and then 0x80 | 0x29 = 0xA9.
    static void utf8(std::string &out, std::uint32_t cp)
    {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xc0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3f));
        } else if (cp < 0x10000) {
            out += char(0xe0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3f));
            out += char(0x80 | (cp & 0x3f));
        } else {
            out += char(0xf0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3f));
            out += char(0x80 | ((cp >> 6) & 0x3f));
            out += char(0x80 | (cp & 0x3f));
        }
    }
    // Reads exactly four hex digits of either case into cp. It fails when fewer than four
    // characters remain or a digit is not hex; on failure _i has already moved past the digits
    // read.
    bool hex4(std::uint32_t &cp)
    {
        if (_i + 4 > _s.size())
            return false;
        // Each digit shifts the value left by four bits before it is or-ed in, so "00e9" builds up
        // to 0xE9.
        cp = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = _s[_i++];
            cp <<= 4;
            if (c >= '0' && c <= '9')
                cp |= std::uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                cp |= std::uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                cp |= std::uint32_t(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }
    // Reads a quoted string starting at the opening quote and decodes its escapes into out. It
    // returns false when the closing quote never comes, which makes the caller stop reading
    // fields.
    bool string(std::string &out)
    {
        if (!eat('"'))
            return false;
        while (_i < _s.size()) {
            const char c = _s[_i++];
            if (c == '"')
                return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            // The character after the backslash is read with peek, so a backslash at the very end
            // reads NUL and the loop then ends without a closing quote.
            const char e = peek();
            ++_i;
            switch (e) {
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                std::uint32_t cp = 0;
                if (!hex4(cp))
                    return false;
                if (cp >= 0xd800 && cp < 0xdc00 && eat('\\') && eat('u')) {
                    std::uint32_t low = 0;
                    if (!hex4(low))
                        return false;
                    cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
                }
                utf8(out, cp);
                break;
            }
            // Every other escaped character stands for itself, which covers the quote, the
            // backslash and the slash.
            default: out += e; break; // " \ /
            }
        }
        return false;
    }
    // Skips a nested object or list, counting brackets of both kinds. Strings are read whole so
    // brackets inside them do not count. It returns true just past the bracket that brings the
    // depth back to zero.
    bool skipNested()
    {
        int depth = 0;
        while (_i < _s.size()) {
            const char c = peek();
            if (c == '"') {
                std::string ignored;
                if (!string(ignored))
                    return false;
                continue;
            }
            // Every non-quote character is consumed before it is looked at, so the first bracket
            // raises the depth to one.
            ++_i;
            if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                return true;
        }
        return false;
    }

    // The JSON text being read; owned by the caller.
    std::string_view _s;
    // Position of the next unread character in _s.
    std::size_t _i = 0;
};

// Decodes a URL query part: '+' becomes a space and %XX becomes that byte. A '%' not followed by
// two hex digits is kept as it is.
std::string percentDecoded(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            // The two hex digits were already checked, so stoi in base 16 cannot throw here; "%41"
            // gives the byte 0x41, and i then skips both digits.
            out += char(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// Splits a query string into decoded key and value pairs. Pairs are separated by '&' and split at
// their first '='.
std::map<std::string, std::string> queryOf(std::string_view query)
{
    std::map<std::string, std::string> out;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const std::size_t eq = pair.find('=');
        // An empty piece, as between "&&", is skipped. A key without '=' maps to an empty value,
        // and a repeated key keeps its last value.
        if (!pair.empty())
            out[percentDecoded(pair.substr(0, eq))] = eq == std::string_view::npos ? "" : percentDecoded(pair.substr(eq + 1));
        // With no '&' left, the whole rest was the last pair and the loop ends on the empty view.
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    }
    return out;
}

// ------------------------------------------------------- Dar es Salaam time

// East Africa Time: UTC+3 all year.
std::tm darTime(Clock::time_point at)
{
    // Shifts the time by three hours and breaks it down as UTC, so the fields read as the local
    // time at UTC+3 whatever the process's own time zone is.
    const std::time_t t = Clock::to_time_t(at) + 3 * 3600;
    std::tm tm{};
    // gmtime_r is the POSIX reentrant form, which writes into the caller's struct rather than
    // shared storage.
    gmtime_r(&t, &tm);
    return tm;
}

// Formats a time as ISO 8601 with a fixed +03:00 offset, matching the three-hour shift darTime
// applied.
std::string iso(Clock::time_point at)
{
    const std::tm tm = darTime(at);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S+03:00", &tm);
    return buf;
}

// Compares year and day of the year; both structs must come from darTime for this to be a local
// calendar day.
bool sameDay(const std::tm &a, const std::tm &b)
{
    return a.tm_year == b.tm_year && a.tm_yday == b.tm_yday;
}

// The inbox shows "when" as the service formats it.
std::string whenText(Clock::time_point at, Clock::time_point now, bool en)
{
    // Picks one of three forms from the local days of the time and of now. The same day gives
    // "Today, HH:MM" (or its Swahili word), the same year gives "day Mon, HH:MM", and an older
    // year gives "day Mon YYYY" without the time.
    static const char *const monthsEn[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char *const monthsSw[] = {"Jan", "Feb", "Mac", "Apr", "Mei", "Jun",
                                           "Jul", "Ago", "Sep", "Okt", "Nov", "Des"};
    const std::tm tm = darTime(at);
    const std::tm today = darTime(now);
    char hm[8];
    // The eight-byte buffer fits "HH:MM" and its terminating NUL.
    std::strftime(hm, sizeof hm, "%H:%M", &tm);
    const char *month = (en ? monthsEn : monthsSw)[tm.tm_mon];
    if (sameDay(tm, today))
        return std::string(en ? "Today" : "Leo") + ", " + hm;
    if (tm.tm_year == today.tm_year)
        return std::to_string(tm.tm_mday) + " " + month + ", " + hm;
    return std::to_string(tm.tm_mday) + " " + month + " " + std::to_string(tm.tm_year + 1900);
}

// Groups the digits in threes from the right. For example 1234567 has seven digits, so commas go
// before the digits at positions 1 and 4, giving "TSh 1,234,567".
std::string moneyText(long long amount)
{
    const std::string digits = std::to_string(amount);
    std::string text = "TSh ";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes wherever the count of digits still to come is a multiple of three, except
        // at the very start.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += ',';
        text += digits[i];
    }
    return text;
}

// ------------------------------------------------------------ the business

// The first part of every id a business makes: the wall-clock time it was
// made, in milliseconds (13 digits until the year 2286), and later than any
// other business of this process. A restarted service starts later, so it
// never repeats an id that an app running meanwhile has seen.
long long idEpoch()
{
    // One counter shared by every Business of the process. The loop stores the larger of the clock
    // and one past the last epoch, so two businesses made in the same millisecond still differ:
    // with last 1000 and now 1000, the epoch is 1001.
    static std::atomic<long long> last{0};
    const long long now =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
    long long previous = last.load();
    long long epoch = 0;
    do {
        // compare_exchange_weak reloads previous when another thread changed last first, so the
        // next turn recomputes from the newer value.
        epoch = std::max(now, previous + 1);
    } while (!last.compare_exchange_weak(previous, epoch));
    return epoch;
}

// The epoch's digits, then the business's own count of six digits or more.
std::string numbered(long long epoch, long long count)
{
    // The count is padded to at least six digits: count 7 becomes 000007 after the epoch's digits.
    // Counts above 999999 just grow longer, and since the epoch has a fixed width the ids stay
    // distinct.
    std::string digits = std::to_string(count);
    if (digits.size() < 6)
        digits.insert(0, 6 - digits.size(), '0');
    return std::to_string(epoch) + digits;
}

struct Payer {
    const char *name;
    const char *phone;
    const char *channel;
};

// Payers that newPayment, the payout batches and the shop orders pick by index; each has a name, a
// twelve-digit phone in international form and a network label.
const Payer payers[] = {
    {"Juma Mwakyusa", "255754318062", "M-Pesa"},      {"Amina Said", "255713605447", "Tigo Pesa"},
    {"Baraka Massawe", "255786220194", "Airtel Money"}, {"Rehema Kimaro", "255767941530", "M-Pesa"},
    {"Hassan Mfinanga", "255744102876", "M-Pesa"},    {"Zawadi Lyimo", "255788534019", "Airtel Money"},
    {"Salma Rajabu", "255715877302", "Tigo Pesa"},    {"Emmanuel Shirima", "255756019483", "M-Pesa"},
    {"Fatuma Ally", "255782660915", "Airtel Money"},  {"Joseph Mollel", "255769373208", "M-Pesa"},
};

// Amounts newPayment picks from when no amount is given.
const long long amounts[] = {15000, 2500, 48500, 7000, 3500, 12000, 1500, 26000, 9500, 5000};

// The last description is empty, so some random payments carry no description.
const char *const descriptions[] = {"Sukari kilo 2", "Mchele kilo 5", "Mafuta ya kupikia lita 3", "Unga wa sembe",
                                    "Sabuni na vocha", "Mkate na maziwa", ""};

// Permission keys userJson turns into "can" flags: all are true for the owner, and all but "team"
// for anyone else.
const char *const permissions[] = {
    "payments.view", "payments.request", "withdraw",       "refunds.view",   "reports",
    "documents",     "support",          "team",           "settings",       "links.view",
    "events.view",   "events.checkin",   "invoices.view",  "recurring.view", "parts.view",
    "loyalty.view",  "customers.view",   "contributions.view",
};

// Who can sign in, by password or by the stand-in Google page. The manager
// is asked for the e-mail code every time.
struct Member {
    // Matched by memberByKey against the "account" query of the auth/google page.
    const char *key; // the stand-in Google page's name for the account
    const char *firstName;
    const char *lastName;
    const char *email;
    const char *phone;
    const char *password;
    const char *role;
    // login and googleCode send a member with this set to the e-mail code step rather than signing
    // them in.
    bool askedForCode;
};

// The first entry is the owner, whom callerOf and signInEveryToken fall back to; the second has a
// non-owner role and askedForCode set.
const Member members[] = {
    {"neema", "Neema", "Mushi", "mama.neema@example.com", "255754210387", "neema2024", "owner", false},
    {"rehema", "Rehema", "Kweka", "rehema.kweka@example.com", "255713480265", "rehema2024", "manager", true},
};

// The e-mail code the sample "sends"; valid for ten minutes after sign-in.
constexpr std::string_view emailCode = "482913";
// Counted from when the code step started, not from the last resend, so resending never makes a
// code live longer.
constexpr auto codeLife = std::chrono::minutes(10);
// How long the app must wait before asking for another code after the first one.
constexpr auto firstGap = std::chrono::seconds(30);
// The wait after each resend; resendCode switches a step's gap to this.
constexpr auto resendGap = std::chrono::seconds(60);

// A phone number as digits in the international form: "0754 210 387" and
// "+255754210387" are both "255754210387".
std::string phoneDigits(std::string_view text)
{
    // Keeps only the digits. A ten-digit number starting with 0 gets the country prefix 255 in
    // place of the 0, so "0712 345 678" becomes "255712345678"; other lengths come back as plain
    // digits.
    std::string digits;
    for (const char c : text)
        if (std::isdigit(static_cast<unsigned char>(c)))
            digits += c;
    if (digits.size() == 10 && digits[0] == '0')
        digits = "255" + digits.substr(1);
    return digits;
}

// Lower-cases byte by byte, so only ASCII letters change.
std::string lowered(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// "r•••@example.com": where a code went, as the service says it.
std::string masked(std::string_view email)
{
    // Keeps the first character and everything from the '@' on, with dots between. A text without
    // '@', or starting with it, becomes just the dots.
    const std::size_t at = email.find('@');
    if (at == std::string_view::npos || at == 0)
        return "•••";
    return std::string(email.substr(0, 1)) + "•••" + std::string(email.substr(at));
}

// Exact match against the member keys; nullptr when none fits.
const Member *memberByKey(std::string_view key)
{
    for (const Member &m : members)
        if (key == m.key)
            return &m;
    return nullptr;
}

// An identifier matches by e-mail, compared lower-cased, or by its phone digits in international
// form.
const Member *memberByIdentifier(std::string_view identifier)
{
    const std::string email = lowered(identifier);
    const std::string phone = phoneDigits(identifier);
    // The phone test needs digits, so an identifier without any can only match by e-mail.
    for (const Member &m : members)
        if (email == m.email || (!phone.empty() && phone == m.phone))
            return &m;
    return nullptr;
}

// base64url without "=", as the app sends its verifier's challenge.
std::string base64url(const unsigned char *data, std::size_t size)
{
    // Each three bytes form a 24-bit chunk written as four 6-bit letters. A last group of one byte
    // gives two letters and of two bytes three, with no padding, so a 32-byte digest becomes 43
    // letters.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    for (std::size_t i = 0; i < size; i += 3) {
        // Missing second and third bytes of the last group count as zero bits; the letters that
        // would rest only on them are left out below.
        const std::uint32_t chunk = (std::uint32_t(data[i]) << 16) | (i + 1 < size ? std::uint32_t(data[i + 1]) << 8 : 0) |
                                    (i + 2 < size ? std::uint32_t(data[i + 2]) : 0);
        out += alphabet[(chunk >> 18) & 63];
        out += alphabet[(chunk >> 12) & 63];
        if (i + 1 < size)
            out += alphabet[(chunk >> 6) & 63];
        if (i + 2 < size)
            out += alphabet[chunk & 63];
    }
    return out;
}

// The S256 challenge of a verifier.
std::string challengeOf(std::string_view verifier)
{
    // SHA-256 of the verifier's bytes, then base64url without padding, so a challenge is always 43
    // letters long.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A failed digest gives an empty challenge, which never equals a stored one because
    // isChallenge only lets 43-letter challenges be bound.
    if (EVP_Digest(verifier.data(), verifier.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return {};
    return base64url(digest, length);
}

bool isChallenge(std::string_view text)
{
    // The shape of an S256 challenge: exactly 43 characters from the base64url alphabet.
    return text.size() == 43 && std::all_of(text.begin(), text.end(), [](unsigned char c) {
               return std::isalnum(c) || c == '-' || c == '_';
           });
}

// A 302 reply with the target in Location; no-store keeps the browser from caching a hop that
// carries a one-time code.
Reply redirect(const std::string &location)
{
    Reply reply;
    reply.status = 302;
    reply.contentType = "text/plain";
    reply.headers = {{"Location", location}, {"Cache-Control", "no-store"}};
    return reply;
}

// A small page of the site, for the browser.
Reply page(int status, std::string_view title, const std::string &bodyHtml)
{
    // Wraps a title and body HTML in a minimal page; both are inserted as they are, without HTML
    // escaping.
    Reply reply;
    reply.status = status;
    reply.contentType = "text/html; charset=utf-8";
    reply.body = "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + std::string(title) +
                 "</title></head><body style=\"font-family:sans-serif;max-width:32em;margin:3em auto\"><h1>" +
                 std::string(title) + "</h1>" + bodyHtml + "</body></html>";
    return reply;
}

struct Payment {
    std::string id;
    long long amount = 0;
    Clock::time_point at;
    Payer payer{};
    // When set, paymentJson sends this number in place of the payer's own phone.
    std::string phone; // the number a sale was prompted to, in place of the payer's own
    std::string description;
    std::string reference;
    std::string status = "completed"; // or "pending", "failed", "cancelled"
    // Grows when a refund is asked for; rejected sample refunds do not add to it, and paymentJson
    // offers amount minus this as refundable.
    long long refunded = 0;           // asked back so far
};

struct Refund {
    std::string id;
    std::string paymentId;
    long long amount = 0;
    std::string reason;
    Clock::time_point at;
    // Decides the status label refundJson sends; any value other than completed or rejected reads
    // as waiting.
    std::string status; // "pending", "completed", "rejected"
    std::string noteSw, noteEn;
};

struct Notification {
    std::string id;
    std::string titleSw, titleEn, textSw, textEn;
    std::string tone;
    Clock::time_point at;
    // Counted by unreadCount and cleared by readNotifications.
    bool unread = false;
};

// A ticket of one of the business's events; let in once.
struct Ticket {
    std::string code; // twelve letters and digits, as in its link ".../t/<code>"
    std::string holder;
    std::string typeSw, typeEn;
    std::string event;
    // Set on the first scan at the gate; later scans of the same ticket report it as used.
    bool in = false;
    // When the ticket was first let in; shown on later scans as HH:MM local time.
    Clock::time_point at;
};

struct Event {
    const char *id;
    // Tickets sold per event id, read by checkIn and eventJson; an id not listed counts as zero
    // sold.
    long long sold;
};

// Per-event sale counts, one per event id.
const Event events[] = {{"ev1", 120}, {"ev2", 60}};

// A sale of the sale protocol. It waits once a prompt went to the
// customer's phone and is paid the business's sale wait after it; a prompt
// to `failingPhone` fails; a sale left open past `saleLife` expires.
struct Sale {
    std::string id;
    long long amount = 0;
    std::string note;
    // Moves from open to waiting when prompted, then to paid through advance; it can also become
    // failed, cancelled or expired.
    std::string state = "open";
    std::string phone;
    std::string reference; // of the payment, once paid
    // created starts the expiry clock, prompted starts the wait for payment, and paid is set to
    // the moment the sale counts as paid.
    Clock::time_point created, prompted, paid;
};

// What one request asks, read once.
struct Call {
    // A reference to the request, so a Call must not outlive the request it was built from.
    const Request &request;
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> fields; // of a JSON body
    // Read from a request header for API calls; answer resets it from the "lang" query for site
    // pages.
    bool en = false;
    // One clock reading per call, so every time in one reply agrees with the others.
    Clock::time_point now;

    // Chooses between the two texts by the call's language.
    std::string say(std::string_view sw, std::string_view english) const { return std::string(en ? english : sw); }
    // An absent header reads as the empty token, which the token-keyed maps treat like any other
    // key.
    std::string token() const { return request.header("X-Velmora-Token").value_or(""); }
    // An absent field and an empty one both come back as an empty text.
    std::string field(const std::string &name) const
    {
        const auto it = fields.find(name);
        return it == fields.end() ? std::string() : it->second;
    }
};

// A sign-in waiting for its e-mail code, by device token.
struct TwoStep {
    // Points into the static members table, so it never dangles.
    const Member *member = nullptr;
    // Bounds the step's life through codeLife.
    Clock::time_point started;
    // When the last code went out; resendCode measures the wait from here.
    Clock::time_point sent;
    // How long after sent a new code may be asked for: firstGap at first, resendGap after each
    // resend.
    std::chrono::seconds gap{0};
};

// A code the stand-in Google page handed out, bound to the app's challenge.
struct GoogleCode {
    const Member *member = nullptr;
    // The S256 challenge the app sent to the page; googleCode checks the app's verifier against
    // it.
    std::string challenge;
    // When the code was made; googleCode refuses it five minutes later.
    Clock::time_point made;
};

// An invoice of the sample business. Its state follows from what was paid,
// its due day and whether it was sent or cancelled.
struct Invoice {
    // One line of an invoice; total() multiplies quantity by price.
    struct Item {
        std::string description;
        long long quantity = 0;
        long long price = 0;
    };
    // A payment recorded on an invoice.
    struct Paid {
        long long amount = 0;
        std::string method;
        std::string note;
        Clock::time_point at;
        // A payment that is not counted is still listed but adds nothing to paid() and does not
        // lower the balance.
        bool counted = true;
    };
    std::string id;
    std::string number;
    std::string customer;
    std::string phone;
    std::string email;
    std::string language = "sw";
    std::vector<Item> items;
    // Compared with today through dayKey to find overdue invoices.
    std::tm due{}; // a day of Dar es Salaam
    std::string notes;
    bool allowPartial = false;
    // Sent to the app as it is; nothing here enforces it when a payment is recorded.
    long long minPartial = 0;
    bool reminders = true;
    // Raised by each send after the first.
    long long reminderCount = 0;
    bool sent = false;
    bool cancelled = false;
    std::vector<Paid> payments;

    // The sum of quantity times price over the items; an invoice without items totals 0.
    long long total() const
    {
        long long sum = 0;
        for (const Item &item : items)
            sum += item.quantity * item.price;
        return sum;
    }
    // Only counted payments add up.
    long long paid() const
    {
        long long sum = 0;
        for (const Paid &p : payments)
            sum += p.counted ? p.amount : 0;
        return sum;
    }
    // Never below zero, so an overpaid invoice shows a balance of 0. For example a total of 90000
    // with 40000 counted gives 50000.
    long long balance() const { return std::max(0LL, total() - paid()); }
};

// A customer of the sample business, as the customers screen lists them.
struct Customer {
    std::string key;
    std::string name;
    // Stored as written; the customers screen gets it unchanged.
    std::string phone; // as the payer wrote it: with or without 255, blanks
    std::string email;
    long long orders = 0;
    long long spent = 0;
    // joined and last are sent as ISO times; last is the latest order.
    Clock::time_point joined, last;
    // Toggled by customerStatus and sent as "inactive" or "active".
    bool inactive = false;
};

// A recurring plan of the sample business: "pending" until the customer
// agrees, then "active", "paused" or "ended".
struct RecurringPlan {
    struct Due {
        std::tm day{};
        // Counted by count() and searched by next(); "open" marks a due still to come.
        std::string status; // "paid", "missed" or "open"
        // Sent as the due's waiting flag.
        bool waiting = false;
    };
    std::string id;
    std::string customer;
    std::string phone;
    std::string description;
    long long amount = 0;
    std::string frequency = "month";
    std::string status = "pending";
    std::string language = "sw";
    std::tm start{};
    // The number of payments the plan runs for; recurringJson sends null when there is none.
    std::optional<long long> total; // none: until stopped
    std::vector<Due> dues;

    // How many dues carry the given status.
    long long count(std::string_view of) const
    {
        return std::count_if(dues.begin(), dues.end(), [of](const Due &due) { return due.status == of; });
    }
    // The first open due in list order, or nullptr when none is left.
    const Due *next() const
    {
        for (const Due &due : dues)
            if (due.status == "open")
                return &due;
        return nullptr;
    }
};

// How the sample's events look; their tickets are the business's tickets of the same event.
struct SampleEvent {
    const char *id;
    const char *title;
    const char *whenSw, *whenEn;
    const char *venue;
    bool cancelled;
    // eventJson leaves capacity out when it is 0.
    long long capacity; // 0: none given
    long long revenue;
    // eventJson turns it into a link on the request's host; nullptr gives no image.
    const char *picture; // a path of the site, or none
    // Sent by eventView as the count of people waiting.
    long long waiting;
};

// The third event is cancelled, which eventJson shows and eventSales refuses to open or close.
const SampleEvent sampleEvents[] = {
    {"ev1", "Usiku wa Taarab Mlimani", "Jumamosi 14 Mac, 19:00", "Saturday 14 Mar, 19:00", "Mlimani City Hall", false,
     200, 3400000, "sample/pictures/taarab.ppm", 3},
    {"ev2", "Semina ya Biashara Ndogo", "Jumanne 17 Mac, 09:00", "Tuesday 17 Mar, 09:00", "Golden Tulip, Masaki",
     false, 0, 0, nullptr, 0},
    {"ev3", "Bonanza la Pasaka", "Jumapili 5 Apr, 14:00", "Sunday 5 Apr, 14:00", "Coco Beach", true, 150, 0, nullptr,
     0},
};

// The whole sample merchant. answer dispatches each request to one member under _mutex; the
// members share the seeded state below, and the constructor fills all of it before the first call.
class Business {
public:
    // every sets how often a made-up payment arrives (0 turns arrivals off); saleWait is how long
    // a prompted sale waits before it counts as paid.
    Business(std::chrono::milliseconds every, std::chrono::milliseconds saleWait);
    // The only entry point for requests; it locks the business for the whole call.
    Reply answer(const Request &request);

private:
    using Route = Reply (Business::*)(const Call &);
    // Both tables map a method and path pair to a member function; answer chooses the table by
    // whether the path starts with /api/app/.
    static const std::map<std::pair<std::string_view, std::string_view>, Route> &routes();
    static const std::map<std::pair<std::string_view, std::string_view>, Route> &sitePages();

    // Routes, by path under /api/app/.
    Reply hello(const Call &call);
    Reply me(const Call &call);
    Reply logout(const Call &call);
    Reply notifications(const Call &call);
    Reply readNotifications(const Call &call);
    Reply payments(const Call &call);
    Reply checkIn(const Call &call);
    Reply qr(const Call &call);
    Reply saveQr(const Call &call);
    Reply reports(const Call &call);
    Reply createSale(const Call &call);
    Reply saleStatus(const Call &call);
    Reply promptSale(const Call &call);
    Reply cancelSale(const Call &call);
    Reply payment(const Call &call);
    Reply refunds(const Call &call);
    Reply requestRefund(const Call &call);
    Reply login(const Call &call);
    Reply verifyCode(const Call &call);
    Reply resendCode(const Call &call);
    Reply googleCode(const Call &call);

    // Pages of the site outside /api/app/, for the browser.
    Reply googlePage(const Call &call);
    Reply getStarted(const Call &call);

    std::string userJson(const Member &member, const Call &call) const;
    Reply signedIn(const Member &member, const Call &call);
    Reply askForCode(const Member &member, const Call &call);
    // The token's code step while its code is still good, else none.
    TwoStep *codeStep(const Call &call);
    static Reply codeExpired(const Call &call);
    Reply changePassword(const Call &call);
    std::string passwordOf(const Member &member) const
    {
        const auto changed = _passwords.find(member.key);
        return changed == _passwords.end() ? std::string(member.password) : changed->second;
    }
    Reply twoFactor(const Call &call);
    Reply twoFactorAction(const Call &call);
    // The member the call's token signed in; the owner for a token the sample did not sign in (a test's).
    const Member &callerOf(const Call &call) const;

    // Adds the payments that the arrival schedule has made due by now.
    void catchUp(Clock::time_point now);
    // A payment that arrives now: completed, with its notification; of a
    // random payer and amount, or of the given ones.
    Payment &addPayment(Clock::time_point at, bool unread, long long amount = 0, const std::string &phone = {});
    // The payments and refunds of the weeks before the service started.
    void addHistory();
    // Makes a payment with a fresh id and reference without storing it.
    Payment newPayment(Clock::time_point at, long long amount = 0, const std::string &phone = {});
    // Searches only the payments still kept, so one trimmed away by the kept limit can no longer
    // be found.
    Payment *find(const std::string &id);
    std::string refundJson(const Refund &r, const Call &call);
    // Moves a sale to the state its times call for; reads and changes only that sale and, when it
    // is paid, the payments.
    void advance(Sale &sale, Clock::time_point now);
    Sale *findSale(const std::string &id);
    std::string saleJson(const Sale &sale, const Call &call) const;
    // The number of notifications with the unread flag set.
    int unreadCount() const;
    std::string paymentJson(const Payment &p, const Call &call) const;
    std::string notificationJson(const Notification &n, const Call &call) const;
    // The pay-address fields shared by qr and saveQr.
    JsonObject qrFields(const Call &call) const;

    // One day's figures for the reports: today's from the payments made,
    // the days before steady made-up ones.
    struct Day {
        std::string date;
        long long received;
        long long completed;
    };
    // The figures of the local day containing at; today's come from the stored payments, other
    // days from steady.
    Day day(Clock::time_point at, const std::tm &today) const;


    // Held by answer across each whole call, so no member locks anything itself.
    std::mutex _mutex;
    // Read once at construction; both the arrival schedule and the seeded sample history count
    // from it.
    const Clock::time_point _start;
    // Zero or less turns the made-up arrivals off.
    const std::chrono::milliseconds _every;
    // The delay from prompt to payment that advance applies.
    const std::chrono::milliseconds _saleWait;
    // How many scheduled arrivals catchUp has added; each call adds only the ones beyond this.
    long long _arrived = 0;           // payments made since the start
    // push_front in addHistory and addPayment keeps index 0 the newest; addPayment trims it to
    // kept entries.
    std::deque<Payment> _payments;    // newest first
    std::deque<Notification> _notes;  // newest first
    std::deque<Refund> _refunds;      // newest first
    // Seeded from random_device, so sample payers, amounts, references and tokens differ from run
    // to run.
    std::mt19937 _random;
    // Taken once per business, so all its ids share one prefix that no other business of the
    // process uses.
    const long long _idEpoch;
    long long _nextPayment = 1;
    long long _nextNote = 1;
    // Empty until saveQr stores one; every link built on the pay address is empty until then.
    std::string _handle;          // the pay address's name; none at start
    std::vector<Ticket> _tickets; // of the business's events
    long long _nextSale = 1;
    std::map<std::string, Sale> _sales;
    long long _nextRefund = 1;
    // Pointers into the static members table, so they never dangle.
    std::map<std::string, const Member *> _signedIn; // device token to member
    std::map<std::string, TwoStep> _twoStep;         // device token to its code step
    // Entries are erased when used, whether or not the exchange then succeeds.
    std::map<std::string, GoogleCode> _googleCodes;  // one-time code to what it stands for
    // passwordOf prefers these, so a change applies to every token of that member for the rest of
    // the run.
    std::map<std::string, std::string> _passwords; // member key to a password changed by "settings/password"
    // Two-step sign-in: off at first; "start" picks a way that "enable"
    // turns on with the sample code, then the backup codes work once each.
    struct TwoFactor {
        // Turned on by "enable" and back off by "disable", which resets the whole struct.
        bool active = false;
        std::string method = "app";
        // Empty when no start is waiting; "enable" moves it into method.
        std::string pending; // the way started and not yet enabled
        // Replaced by a fresh set on enable and on "backup".
        std::vector<std::string> backup;
    } _twoFactor;
    // Ten codes of eight random digits with a dash after the fourth.
    std::vector<std::string> newBackupCodes();
    // A fixed masked target for sms or e-mail, empty otherwise.
    std::string twoStepTarget(const std::string &method) const;

    // Withdrawals, the payout account, automatic payouts and bulk payouts.
    Reply withdraw(const Call &call);
    Reply withdrawRequest(const Call &call);
    Reply withdrawInstant(const Call &call);
    Reply payoutAccount(const Call &call);
    Reply payoutSchedule(const Call &call);
    Reply payouts(const Call &call);
    Reply payoutBatch(const Call &call);
    Reply withdrawCases(const Call &call);
    struct Withdrawal {
        std::string id;
        long long amount = 0;
        std::string method, account;
        long long fee = 0;
        std::string status;
        Clock::time_point at;
        std::string reference, noteSw, noteEn;
        // Set when the withdrawal went to a saved account less than newAccountWait old.
        std::optional<Clock::time_point> holdUntil;
    };
    struct PayoutLine {
        const Payer *payer = nullptr;
        long long amount = 0;
        std::string status;
        std::string reference, noteSw, noteEn;
        // Sent as the line's held flag; makeMoney sets it on one line.
        bool held = false;
    };
    struct Batch {
        std::string id, title, code;
        Clock::time_point at;
        std::vector<PayoutLine> lines;
    };
    // The money side of the business, as "withdraw" shows it. The switches of
    // the site's "sample/withdraw" page make it blocked, without a saved
    // account, bank only or without "Send now".
    struct Money {
        // Lowered by takeWithdrawal by each withdrawal's full amount; on hold is never touched.
        long long available = 486500;
        long long onHold = 50000;
        bool saved = true;
        std::string savedType = "mobile";
        std::string savedLabel = "M-Pesa · 0754 *** 387";
        Clock::time_point savedAt;
        std::string schedule = "off";
        long long weekday = 1;
        long long threshold = 0;
        long long keep = 0;
        std::deque<Withdrawal> history; // newest first
        long long nextWithdrawal = 1;
        // Set by the sample/withdraw page; they change what withdraw shows and what the withdrawal
        // actions accept.
        bool block = false, noSaved = false, bankOnly = false, instantOff = false;
        std::vector<Batch> batches;
    } _money;
    void makeMoney();
    std::string withdrawalJson(const Withdrawal &w, const Call &call) const;
    std::string autoText(const Call &call) const;
    // A saved account counts only while it is saved and the page has not switched it off.
    bool hasSaved() const { return _money.saved && !_money.noSaved; }
    // The saved account's label split at " · ": how it is paid, and where to.
    std::pair<std::string, std::string> savedParts() const
    {
        // The separator holds a multi-byte middle dot, so its byte length is taken from the same
        // literal to skip it whole. A label without it gives the label and an empty second part.
        const std::size_t mark = _money.savedLabel.find(" · ");
        if (mark == std::string::npos)
            return {_money.savedLabel, std::string()};
        return {_money.savedLabel.substr(0, mark), _money.savedLabel.substr(mark + std::string_view(" · ").size())};
    }
    Reply wrongPassword(const Call &call) const;
    // Takes a withdrawal from the balance and puts its record, with its fee and the call's note, first in the history.
    void takeWithdrawal(const Call &call, long long amount, std::string method, std::string account, std::string status,
                         long long extraFee);
    // Invoices: the list by state with its figures, one invoice, and its actions.
    Reply invoices(const Call &call);
    Reply invoiceView(const Call &call);
    Reply invoiceSend(const Call &call);
    Reply invoiceRecord(const Call &call);
    Reply invoiceCancel(const Call &call);
    Reply invoiceCreate(const Call &call);
    void addSampleInvoices();
    // Gives the invoice the next id and number and puts it first.
    const Invoice &file(Invoice invoice);
    Invoice *invoiceById(const std::string &id);
    // The invoice an action's "id" names while neither paid nor cancelled; else null and the refusal.
    Invoice *openInvoice(const Call &call, Reply &refusal);
    std::string invoiceState(const Invoice &invoice, const Call &call) const;
    std::string invoiceSummary(const Invoice &invoice, const Call &call) const;
    std::string invoiceJson(const Invoice &invoice, const Call &call) const;
    std::vector<Invoice> _invoices; // newest first
    long long _nextInvoice = 1;

    // Statements, verified statements and the sales assistant: twelve months
    // (one without movements), the codes made of them, and an assistant that
    // is on for the owner and off for the manager, with questions counted.
    Reply statements(const Call &call);
    Reply statementMonth(const Call &call);
    Reply statementChecks(const Call &call);
    Reply statementVerify(const Call &call);
    Reply statementRevoke(const Call &call);
    Reply askInfo(const Call &call);
    Reply askQuestion(const Call &call);
    struct StatementCode {
        std::string code, show, from, to, note, views, state;
    };
    std::string codeJson(const StatementCode &code, const Call &call) const;
    std::vector<StatementCode> _codes; // newest first
    bool _codesMade = false;
    long long _nextCode = 1;
    std::map<std::string, long long> _questionsAsked; // member key to questions asked
    // Online shop (the shop screen, its product editor and settings): the
    // orders in every state, the products with the pictures it serves, the
    // settings. The shop's link needs the pay address; "sample/shop?manage=0"
    // takes "can_manage" away (1 gives it back).
    struct ShopOrder {
        // The shop orders are found by this number, which shopOrder reads with wholeNumber.
        long long id = 0; // sent as a JSON number
        std::string code, status;
        Clock::time_point at;
        struct Item {
            std::string name;
            long long qty = 0;
            long long price = 0;
        };
        std::vector<Item> items;
        bool delivery = false;
        std::string address;
        long long fee = 0;
        std::string customer, phone, whatsapp, note;
        // The delivery fee plus quantity times price over the items.
        long long total() const
        {
            long long sum = fee;
            for (const Item &item : items)
                sum += item.qty * item.price;
            return sum;
        }
    };
    struct ShopProduct {
        std::string id, name, description, status = "active";
        long long price = 0;
        std::optional<long long> stock;
        // The raw bytes sample/picture serves; empty means no picture and no image link.
        std::string picture; // the bytes "sample/picture" serves; none without a picture
        std::string pictureType;
        // Raised on each picture change and put in the image link, so the app loads the new
        // picture rather than a cached one.
        long long version = 0;
    };
    struct Shop {
        bool manage = true;
        bool enabled = true;
        std::string intro = "Karibu! Bidhaa safi kila siku.";
        bool pickup = true;
        std::string pickupNote = "Dukani Sinza, kila siku saa 2 asubuhi hadi saa 2 usiku";
        bool delivery = true;
        // Without a value the shop settings leave the delivery fee out.
        std::optional<long long> fee = 3000;
        std::vector<ShopOrder> orders; // newest first
        std::vector<ShopProduct> products;
        // The id of the next shop order; the sample orders take the first six.
        long long nextOrder = 4101;
        long long nextProduct = 1;
    } _shop;
    void addSampleShop();
    std::string shopOrderJson(const ShopOrder &order, const Call &call) const;
    std::string shopProductJson(const ShopProduct &product, const Call &call) const;
    Reply shop(const Call &call);
    Reply shopOrder(const Call &call);
    Reply shopProductDelete(const Call &call);
    Reply shopProduct(const Call &call);
    Reply shopSettings(const Call &call);
    Reply shopPicture(const Call &call);
    Reply shopCases(const Call &call);
    // Customers and recurring plans (the customers, recurring plans and new
    // plan screens): the customers with their status, the plans by filter
    // with the month's figures, one plan, its actions and a new one.
    Reply customers(const Call &call);
    Reply customerStatus(const Call &call);
    Reply recurringList(const Call &call);
    Reply recurringView(const Call &call);
    Reply recurringAction(const Call &call);
    Reply recurringCreate(const Call &call);
    void addSampleCustomers();
    void addSampleRecurring();
    RecurringPlan *recurringById(const std::string &id);
    std::string recurringSummary(const RecurringPlan &plan, const Call &call) const;
    std::string recurringJson(const RecurringPlan &plan, const Call &call) const;
    std::vector<Customer> _customers;
    std::vector<RecurringPlan> _recurring; // newest first
    long long _nextRecurring = 1;

    // Pay-in-parts plans and the loyalty programme (the plans and loyalty screens).
    struct Plan {
        std::string id;
        // Set by numberPlan; planJson then writes the id without quotes.
        bool numericId = false; // its "id" goes out as a JSON number
        std::string item, name, phone, code, note;
        long long total = 0, paid = 0;
        std::tm due{}; // a day of Dar es Salaam
        bool collected = false, cancelled = false, expired = false;
        // What is still to pay, never below zero.
        long long left() const { return std::max(0LL, total - paid); }
    };
    struct Card {
        std::string name, phone;
        long long visits = 0, spent = 0, stamps = 0, points = 0;
        Clock::time_point last;
    };
    // The programme: stamps at first; the site's "sample/loyalty?type=points" switches it.
    struct Loyalty {
        // Switches cardReady, cardJson and loyaltyRedeem between the stamp and points rules.
        bool points = false;
        // needed stamps make a reward ready; stampMin and percent are only sent in the settings.
        long long needed = 10, stampMin = 5000, percent = 2;
        std::vector<Card> cards;
    } _loyalty;
    Reply parts(const Call &call);
    Reply partsAction(const Call &call);
    Reply partsCreate(const Call &call);
    Reply loyalty(const Call &call);
    Reply loyaltyMember(const Call &call);
    Reply loyaltyRedeem(const Call &call);
    Reply loyaltyCases(const Call &call);
    void addSamplePlans();
    // Gives the plan the next id (a number, or a text) and code.
    void numberPlan(Plan &plan, bool numeric);
    std::string planStatus(const Plan &plan, const Call &call) const;
    std::string planJson(const Plan &plan, const Call &call) const;
    bool cardReady(const Card &card) const;
    std::string cardJson(const Card &card, const Call &call) const;
    std::string loyaltySettings(const Call &call) const;
    Card *cardOf(const std::string &phone);
    std::vector<Plan> _plans; // newest first
    long long _nextPlan = 1;

    // Payment settings, the plan and the verification documents (the account screens).
    struct PaySettings {
        bool mobileMoney = true, links = true;
        std::string bearer = "merchant";
        long long share = 50;
        std::string email = "mama.neema@example.com", sms = "0754210387";
        bool received = true, failed = true, dailyEmail = false, dailySms = false;
    } _paySettings;
    struct Document {
        std::string type, sw, en;
        bool required = true, multiple = false, personal = false;
        std::string status = "missing", noteSw, noteEn, hintSw, hintEn;
        std::string fileName, idNumber;
        // A default time point means never uploaded; documents then leaves uploaded_at out.
        Clock::time_point uploaded{};
    };
    std::vector<Document> _documents;
    // The site's "sample/documents?type=personal" shows the personal account's ID page.
    bool _personalDocuments = false;
    // Becomes "pending" on any upload; userJson and documents show it.
    std::string _kyc = "verified";
    Reply paySettings(const Call &call);
    Reply savePaySettings(const Call &call);
    Reply subscription(const Call &call);
    Reply documents(const Call &call);
    Reply uploadDocument(const Call &call);
    Reply documentCases(const Call &call);
    // The settings' fields, without the braces.
    std::string paySettingsJson() const;
    void addSampleDocuments();

    // "sample/delay?path=P&ms=N" (a site page) holds every API answer whose
    // path starts with P for N milliseconds, until it is set to 0.
    Reply delayPage(const Call &call);
    // Path prefix to an added delay; answer applies the longest one whose prefix matches an API
    // path.
    std::map<std::string, std::chrono::milliseconds> _delays;
    // "sample/fault?path=P&kind=K" (a site page) makes every API call whose
    // path starts with P do its work and then close its connection without
    // an answer: kind "unanswered" always, "reused" on a kept-alive
    // connection only; kind "none" ends it.
    Reply faultPage(const Call &call);
    // Path prefix to a reply mode; only API answers are affected.
    std::map<std::string, Reply::Mode> _faults;

    // Payment links and contribution drives (the links screen, the drives
    // list and a drive's page). The owner manages both; the manager may make
    // links but neither delete them nor manage drives.
    struct Link {
        long long id = 0;
        std::string description;
        std::string type; // "fixed", "dynamic" or "custom"
        // Only the ones set are sent; a fixed link has an amount, a dynamic one from and to, a
        // custom one neither.
        std::optional<long long> amount, from, to;
        std::string currency; // none sent when empty
        long long payments = 0;
        bool active = true;
    };
    struct Pledge {
        long long id = 0;
        std::string name, phone;
        long long amount = 0, paid = 0;
        // remind refuses a second reminder on the same local day.
        std::optional<std::tm> reminded; // the Dar es Salaam day of its last SMS reminder
        // What is still pledged, never below zero.
        long long balance() const { return std::max(0LL, amount - paid); }
    };
    struct Gift {
        std::string name, method;
        long long amount = 0;
        Clock::time_point at;
    };
    struct Drive {
        std::string id, title, story, endsOn, language = "sw";
        long long target = 0, minAmount = 0;
        bool showNames = true, showAmounts = false, open = true;
        std::vector<Pledge> pledges;
        std::vector<Gift> gifts;
    };
    Reply links(const Call &call);
    Reply linkCreate(const Call &call);
    Reply linkDelete(const Call &call);
    Reply drives(const Call &call);
    Reply driveCreate(const Call &call);
    Reply driveView(const Call &call);
    Reply driveAction(const Call &call);
    void addSampleLinksAndDrives();
    std::string linkJson(const Link &link, const Call &call) const;
    std::string driveJson(const Drive &drive, const Call &call, bool whole) const;
    Drive *driveById(const std::string &id);
    // Only the owner manages drives and deletes links; a token that never signed in counts as the
    // owner through callerOf.
    bool managesDrives(const Call &call) const { return std::string_view(callerOf(call).role) == "owner"; }
    std::vector<Link> _links; // newest first
    // Link ids are small numbers; the sample links start here and new ones continue.
    long long _nextLink = 41;
    std::vector<Drive> _drives; // newest first
    long long _nextDrive = 1;
    long long _nextPledge = 1;
    // The dashboard and the payment speaker display: the summary ("home")
    // with an announcement of each style, and closing one ("home/dismiss"),
    // which keeps it away for the rest of the run.
    Reply home(const Call &call);
    Reply dismissAnnouncement(const Call &call);
    // Announcement ids home leaves out; they stay for the rest of the run.
    std::vector<std::string> _dismissed;

public:
    // Every token "app/hello" issues starts signed in as the owner (for the
    // benchmarks, which start the app afresh each run).
    bool signInEveryToken = false;
    // Events and tickets: the events list, one event with its ticket types
    // and buyers (searched by name), and opening or closing its sales.
    Reply eventList(const Call &call);
    Reply eventView(const Call &call);
    Reply eventSales(const Call &call);
    Reply eventPicture(const Call &call); // a site page: the first event's banner
    std::string eventJson(const struct SampleEvent &event, const Call &call, bool detail) const;
    long long insideOf(const std::string &event, const std::string &holder = {}) const;
    // One entry per sampleEvents id; eventJson reads it with at(), which throws for an id missing
    // here.
    std::map<std::string, bool> _salesOpen{{"ev1", true}, {"ev2", false}, {"ev3", false}};
    // Support tickets, customer complaints and the team, as their screens see them.
    struct Said {
        // saidJson sends it under the key its caller chooses.
        std::string who; // "merchant", "admin" or "system"; for complaints "business", "payer" or "velmora"
        std::string sw, en;
        Clock::time_point at;
    };
    struct SupportTicket {
        std::string id, code, subject, category, priority;
        std::string status = "open";
        bool unread = false;
        std::vector<Said> messages;
    };
    struct Complaint {
        std::string id, code, reasonSw, reasonEn, customer, phone, reference;
        long long amount = 0;
        Clock::time_point at;
        bool open = true;
        bool canAnswer = true;
        std::vector<Said> notes;
    };
    struct TeamMember {
        long long id = 0;
        std::string firstName, lastName, email, phone, role;
        std::string status = "active";
        bool twoFactor = false;
        // Sent as must_change_password; invite and resend set it.
        bool mustChange = false;
    };
    Reply support(const Call &call);
    Reply supportView(const Call &call);
    Reply supportAction(const Call &call);
    Reply complaints(const Call &call);
    Reply complaintView(const Call &call);
    Reply complaintReply(const Call &call);
    Reply team(const Call &call);
    Reply teamAction(const Call &call);
    void addSampleAccount();
    // A new ticket with the next id and code, first in the list.
    SupportTicket &openTicket(std::string subject, std::string category, std::string priority);
    static std::string saidJson(const std::vector<Said> &said, const Call &call, const char *whoKey, bool labelled);
    std::string ticketSummary(const SupportTicket &ticket, const Call &call) const;
    std::string complaintSummary(const Complaint &complaint, const Call &call) const;
    std::string memberJson(const TeamMember &member, const Call &call) const;
    std::vector<SupportTicket> _supportTickets; // newest first
    long long _nextSupportTicket = 1;
    std::vector<Complaint> _complaints; // newest first
    std::vector<TeamMember> _team;
    // The sample team uses the ids just below this.
    long long _nextMember = 304;
};

// addPayment drops the oldest payment or notification beyond this count.
constexpr std::size_t kept = 500; // oldest payments and notifications beyond this are forgotten
// The page size of the payments and notifications lists.
constexpr std::size_t pageSize = 20;
// An open or failed sale expires this long after it was created.
constexpr std::chrono::minutes saleLife{30};
// The range createSale accepts, in whole shillings.
constexpr long long smallestSale = 100;
// Both bounds are inclusive.
constexpr long long largestSale = 5000000;
// Compared with the phone's digits, so spaces or dashes in the typed number do not matter.
constexpr std::string_view failingPhone = "0700000000"; // its digits

// Method and path under /api/app/ (without the query) to the member that
// answers it. A screen that calls a new path adds its line here.
const std::map<std::pair<std::string_view, std::string_view>, Business::Route> &Business::routes()
{
    // Built once on first use; a function-local static is initialized once even when first used
    // from several threads. The keys are views of string literals, which live for the whole
    // program.
    static const std::map<std::pair<std::string_view, std::string_view>, Route> table = {
        {{"GET", "app/hello"}, &Business::hello},
        {{"GET", "app/me"}, &Business::me},
        {{"POST", "app/logout"}, &Business::logout},
        {{"GET", "notifications"}, &Business::notifications},
        {{"POST", "notifications/read"}, &Business::readNotifications},
        {{"GET", "payments"}, &Business::payments},
        {{"POST", "events/checkin"}, &Business::checkIn},
        {{"GET", "qr"}, &Business::qr},
        {{"POST", "qr/save"}, &Business::saveQr},
        {{"GET", "reports"}, &Business::reports},
        {{"POST", "request/create"}, &Business::createSale},
        {{"GET", "request/status"}, &Business::saleStatus},
        {{"POST", "request/prompt"}, &Business::promptSale},
        {{"POST", "request/cancel"}, &Business::cancelSale},
        {{"GET", "payments/view"}, &Business::payment},
        {{"GET", "refunds"}, &Business::refunds},
        {{"POST", "refunds/request"}, &Business::requestRefund},
        {{"POST", "auth/login"}, &Business::login},
        {{"POST", "auth/verify_2fa"}, &Business::verifyCode},
        {{"POST", "auth/resend_2fa"}, &Business::resendCode},
        {{"POST", "auth/google_code"}, &Business::googleCode},
        {{"POST", "settings/password"}, &Business::changePassword},
        {{"GET", "twofactor"}, &Business::twoFactor},
        {{"POST", "twofactor/action"}, &Business::twoFactorAction},
        {{"GET", "withdraw"}, &Business::withdraw},
        {{"POST", "withdraw/request"}, &Business::withdrawRequest},
        {{"POST", "withdraw/instant"}, &Business::withdrawInstant},
        {{"POST", "payout/account"}, &Business::payoutAccount},
        {{"POST", "payout/schedule"}, &Business::payoutSchedule},
        {{"GET", "payouts"}, &Business::payouts},
        {{"GET", "payouts/view"}, &Business::payoutBatch},
        {{"GET", "invoices"}, &Business::invoices},
        {{"GET", "invoices/view"}, &Business::invoiceView},
        {{"POST", "invoices/send"}, &Business::invoiceSend},
        {{"POST", "invoices/record"}, &Business::invoiceRecord},
        {{"POST", "invoices/cancel"}, &Business::invoiceCancel},
        {{"POST", "invoices/create"}, &Business::invoiceCreate},
        {{"GET", "statements"}, &Business::statements},
        {{"GET", "statements/month"}, &Business::statementMonth},
        {{"GET", "statements/checks"}, &Business::statementChecks},
        {{"POST", "statements/verify"}, &Business::statementVerify},
        {{"POST", "statements/revoke"}, &Business::statementRevoke},
        {{"GET", "ask"}, &Business::askInfo},
        {{"POST", "ask"}, &Business::askQuestion},
        {{"GET", "links"}, &Business::links},
        {{"POST", "links/create"}, &Business::linkCreate},
        {{"POST", "links/delete"}, &Business::linkDelete},
        {{"GET", "michango"}, &Business::drives},
        {{"POST", "michango/create"}, &Business::driveCreate},
        {{"GET", "michango/view"}, &Business::driveView},
        {{"POST", "michango/action"}, &Business::driveAction},
        {{"GET", "home"}, &Business::home},
        {{"POST", "home/dismiss"}, &Business::dismissAnnouncement},
        {{"GET", "shop"}, &Business::shop},
        {{"POST", "shop/order"}, &Business::shopOrder},
        {{"POST", "shop/product_delete"}, &Business::shopProductDelete},
        {{"POST", "shop/product"}, &Business::shopProduct},
        {{"POST", "shop/settings"}, &Business::shopSettings},
        {{"GET", "customers"}, &Business::customers},
        {{"POST", "customers/status"}, &Business::customerStatus},
        {{"GET", "recurring"}, &Business::recurringList},
        {{"GET", "recurring/view"}, &Business::recurringView},
        {{"POST", "recurring/action"}, &Business::recurringAction},
        {{"POST", "recurring/create"}, &Business::recurringCreate},
        {{"GET", "events"}, &Business::eventList},
        {{"GET", "events/view"}, &Business::eventView},
        {{"POST", "events/sales"}, &Business::eventSales},
        {{"GET", "support"}, &Business::support},
        {{"GET", "support/view"}, &Business::supportView},
        {{"POST", "support/action"}, &Business::supportAction},
        {{"GET", "complaints"}, &Business::complaints},
        {{"GET", "complaints/view"}, &Business::complaintView},
        {{"POST", "complaints/reply"}, &Business::complaintReply},
        {{"GET", "team"}, &Business::team},
        {{"POST", "team/action"}, &Business::teamAction},
        {{"GET", "parts"}, &Business::parts},
        {{"POST", "parts/action"}, &Business::partsAction},
        {{"POST", "parts/create"}, &Business::partsCreate},
        {{"GET", "loyalty"}, &Business::loyalty},
        {{"GET", "loyalty/member"}, &Business::loyaltyMember},
        {{"POST", "loyalty/redeem"}, &Business::loyaltyRedeem},
        {{"GET", "paysettings"}, &Business::paySettings},
        {{"POST", "paysettings/save"}, &Business::savePaySettings},
        {{"GET", "subscription"}, &Business::subscription},
        {{"GET", "documents"}, &Business::documents},
        {{"POST", "documents/upload"}, &Business::uploadDocument},
    };
    // A method or path not listed here gets the 404 refusal in answer.
    return table;
}

// Method and path of a site page (without the leading "/") to its member.
const std::map<std::pair<std::string_view, std::string_view>, Business::Route> &Business::sitePages()
{
    // The same shape as the API table, for pages outside /api/app/ that a browser opens; the path
    // has no leading slash.
    static const std::map<std::pair<std::string_view, std::string_view>, Route> table = {
        {{"GET", "auth/google"}, &Business::googlePage},
        {{"GET", "get-started"}, &Business::getStarted},
        {{"GET", "sample/withdraw"}, &Business::withdrawCases},
        {{"GET", "sample/pictures/taarab.ppm"}, &Business::eventPicture},
        {{"GET", "sample/delay"}, &Business::delayPage},
        {{"GET", "sample/fault"}, &Business::faultPage},
        {{"GET", "sample/picture"}, &Business::shopPicture},
        {{"GET", "sample/shop"}, &Business::shopCases},
        {{"GET", "sample/loyalty"}, &Business::loyaltyCases},
        {{"GET", "sample/documents"}, &Business::documentCases},
    };
    // Every page here takes its language from the "lang" query.
    return table;
}

// Members are initialized in declaration order, so _start is read before _idEpoch and both before
// any sample data is built.
Business::Business(std::chrono::milliseconds every, std::chrono::milliseconds saleWait)
    : _start(Clock::now()), _every(every), _saleWait(saleWait), _random(std::random_device{}()),
      _idEpoch(idEpoch())
{
    using namespace std::chrono;
    Notification welcome;
    // The first notification id of this business, from the same counter addPayment uses.
    welcome.id = "n" + numbered(_idEpoch, _nextNote++);
    welcome.titleSw = "Karibu Velmora";
    welcome.titleEn = "Welcome to Velmora";
    welcome.textSw = "Duka lako liko tayari kupokea malipo.";
    welcome.textEn = "Your shop is ready to take payments.";
    welcome.tone = "blue";
    // Dated five hours before the start so it sorts behind the first sample payments.
    welcome.at = _start - hours(5);
    _notes.push_front(welcome);

    // The three sample tickets, as code, holder, Swahili and English type and event id; checkIn
    // and eventView read them.
    _tickets = {{"K7Q2M9XW4TRA", "Juma Mwakyusa", "VIP", "VIP", "ev1"},
                {"P3N8D5LH2VZE", "Amina Said", "Kawaida", "Regular", "ev1"},
                {"B6R4T8YC3MQJ", "Baraka Massawe", "Kawaida", "Regular", "ev2"}};

    // The history must come before any other payment: its refunds index the deque by position from
    // the newest history payment, which only holds while nothing newer has been added.
    addHistory();
    // Four payments from 190 to 17 minutes before the start, added oldest first so the newest ends
    // up at the front.
    const minutes ago[] = {minutes(190), minutes(115), minutes(48), minutes(17)};
    for (std::size_t i = 0; i < std::size(ago); ++i)
        addPayment(_start - ago[i], i + 1 == std::size(ago)); // the latest one not read yet
    // The rest of the sample areas; each fills its own state and none depends on another.
    makeMoney();
    addSampleInvoices();
    addSampleLinksAndDrives();
    addSampleShop();
    addSampleCustomers();
    addSampleRecurring();
    addSampleAccount();
    addSamplePlans();
}

Payment Business::newPayment(Clock::time_point at, long long amount, const std::string &phone)
{
    // The letters of a payment reference; I, O, 0 and 1 are not among them.
    static const char refChars[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    Payment p;
    p.id = numbered(_idEpoch, _nextPayment++);
    // A positive amount is kept; zero or less picks one of the sample amounts.
    p.amount = amount > 0 ? amount : amounts[_random() % std::size(amounts)];
    p.at = at;
    p.payer = payers[_random() % std::size(payers)];
    p.phone = phone;
    p.description = descriptions[_random() % std::size(descriptions)];
    p.reference = "VM";
    // Eight characters follow "VM"; sizeof minus one leaves out the string's NUL.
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
    // One payment for each of the 41 days before the start, from the oldest. Each is moved by
    // random() % 600 - 300 minutes, so up to five hours either way.
    for (int i = days; i >= 1; --i) {
        // At day 10 the jitter stays within the day before and after, so each history payment
        // lands about ten days back.
        Payment p = newPayment(_start - hours(24 * i) + minutes(int(_random() % 600)) - minutes(300));
        // A few days get other states in this order of tests: day 10 (10 % 7 == 3) failed, day 5
        // (5 % 11 == 5) cancelled, day 14 (14 % 13 == 1) pending.
        if (i % 7 == 3)
            p.status = "failed";
        else if (i % 11 == 5)
            p.status = "cancelled";
        else if (i % 13 == 1)
            p.status = "pending";
        // push_front after an oldest-first loop leaves the newest history payment at index 0.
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
    // age counts from index 0, the payment of one day before the start, so age 30 is the payment
    // of 31 days before.
    for (const auto &a : asked) {
        Payment &p = _payments[std::size_t(a.age)];
        // A refund needs a completed payment, so each chosen one is forced to completed whatever
        // its pattern gave.
        p.status = "completed";
        Refund r;
        r.id = "RF" + numbered(_idEpoch, _nextRefund++);
        r.paymentId = p.id;
        // Half the amount, rounded down: 15000 gives 7500.
        r.amount = p.amount / 2;
        r.reason = a.reason;
        r.at = p.at + std::chrono::hours(3);
        r.status = a.status;
        r.noteSw = a.noteSw;
        r.noteEn = a.noteEn;
        // A rejected refund leaves the payment fully refundable.
        if (r.status != "rejected")
            p.refunded += r.amount;
        _refunds.push_front(r);
    }
}

Payment &Business::addPayment(Clock::time_point at, bool unread, long long amount, const std::string &phone)
{
    // The payment and its notification share the time at and get consecutive ids from their own
    // counters.
    const Payment p = newPayment(at, amount, phone);
    _payments.push_front(p);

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

    // Both deques are trimmed to kept after the push, so the oldest entries go first.
    if (_payments.size() > kept)
        _payments.pop_back();
    if (_notes.size() > kept)
        _notes.pop_back();
    // The front is the payment just added; the reference holds until the deque next changes.
    return _payments.front();
}

void Business::catchUp(Clock::time_point now)
{
    // With arrivals off no payment is ever added here.
    if (_every.count() <= 0)
        return;
    // The number of arrivals the schedule has made due by now. For example, every 60000 ms and 150
    // s elapsed give 2.
    const long long due = std::chrono::duration_cast<std::chrono::milliseconds>(now - _start) / _every;
    while (_arrived < due) {
        ++_arrived;
        // Each arrival is stamped at its scheduled time, not at now, so a poll after a long gap
        // adds back-dated arrivals in order, all unread.
        addPayment(_start + _every * _arrived, true);
    }
}

int Business::unreadCount() const
{
    // Counts over all kept notifications, not only the page shown.
    int n = 0;
    for (const Notification &note : _notes)
        n += note.unread ? 1 : 0;
    return n;
}

Payment *Business::find(const std::string &id)
{
    // Linear search by id; the pointer holds until the deque changes.
    for (Payment &p : _payments)
        if (p.id == id)
            return &p;
    return nullptr;
}

std::string Business::paymentJson(const Payment &p, const Call &call) const
{
    // Only completed payments carry a completion time, fees, a receipt and refund figures.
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
    // A failed payment carries a fixed reason text.
    if (p.status == "failed")
        out.text("failure", call.say("Salio la mteja halitoshi.", "The customer's balance was too low."));
    if (!completed)
        return out.str();
    // One percent rounded to the nearest shilling, halves up: 48500 gives 485 and 2500 gives 25.
    const long long fee = (p.amount + 50) / 100; // 1%, to the shilling
    // The last six characters of the id are the padded count from numbered, so receipt codes of
    // one business differ.
    const std::string code = "RC" + p.id.substr(p.id.size() - 6);
    // The link is built on the Host the app used, so it opens on the same address; without the
    // header it points at the loopback address.
    const std::string url = "http://" + call.request.header("Host").value_or("127.0.0.1") + "/r/" + code;
    const std::string message =
        call.en ? "Receipt from Duka la Mama Neema: " + moneyText(p.amount) + ", reference " + p.reference + ". Check it: " + url
                : "Risiti kutoka Duka la Mama Neema: " + moneyText(p.amount) + ", kumbukumbu " + p.reference + ". Ikague: " + url;
    out.number("fee", fee)
        .number("net_amount", p.amount - fee)
        .raw("receipt", JsonObject().text("url", url).text("message", message).text("code", code).str());
    // The refund object appears only while part of the amount can still be refunded.
    if (p.refunded < p.amount)
        out.raw("refund", JsonObject().number("refundable", p.amount - p.refunded).str());
    return out.str();
}

std::string Business::notificationJson(const Notification &n, const Call &call) const
{
    // Texts are picked by the call's language and the time is told relative to the call's own now.
    return JsonObject()
        .text("id", n.id)
        .text("title", call.en ? n.titleEn : n.titleSw)
        .text("text", call.en ? n.textEn : n.textSw)
        .flag("unread", n.unread)
        .text("tone", n.tone)
        .text("when", whenText(n.at, call.now, call.en))
        .str();
}

Reply Business::answer(const Request &request)
{
    // A path starting with this prefix is an API call; any other is a site page.
    static constexpr std::string_view prefix = "/api/app/";
    const bool api = request.path.rfind(prefix, 0) == 0;
    // The prefix, or the leading slash of a site page, is cut before decoding, so a path such as
    // payments%2Fview decodes to payments/view and matches its entry.
    const std::string path = percentDecoded(std::string_view(request.path).substr(api ? prefix.size() : 1));
    const auto &table = api ? routes() : sitePages();
    // The method and path must match an entry exactly; anything else gets the JSON 404, even for a
    // browser.
    const auto route = table.find({request.method, path});
    if (route == table.end())
        return refused(404, "Not found");

    // The query comes from the target after '?', since the path holds none.
    const std::size_t mark = request.target.find('?');
    // The JSON body is parsed whatever the request's content type; upload handlers read
    // request.parts instead.
    Call call{request,
              mark == std::string::npos ? std::map<std::string, std::string>{}
                                        : queryOf(std::string_view(request.target).substr(mark + 1)),
              FieldReader(request.body).fields(),
              request.header("X-Velmora-Lang").value_or("") == "en",
              Clock::now()};
    // The browser says its language in the page's query.
    if (!api)
        call.en = call.query.count("lang") && call.query.at("lang") == "en";

    // From here on the business is locked, so one call at a time reads and changes its state.
    std::lock_guard lock(_mutex);
    // Runs before the member so every route sees the arrivals due at this call's time.
    catchUp(call.now);
    Reply reply = (this->*(route->second))(call);
    // The switches touch API answers only, never the site pages that set them.
    if (api) {
        // The longest delay among matching prefixes wins, and never shortens what the member set:
        // a member's 400 ms and a switch's 3000 ms give 3000 ms.
        for (const auto &[prefix, delay] : _delays)
            if (path.rfind(prefix, 0) == 0)
                reply.delay = std::max(reply.delay, delay);
        // Once one matching switch changes the mode it is no longer Answer, so the first matching
        // prefix in the map's sorted order decides.
        for (const auto &[prefix, mode] : _faults)
            if (path.rfind(prefix, 0) == 0 && reply.mode == Reply::Mode::Answer)
                reply.mode = mode;
    }
    return reply;
}

Reply Business::hello(const Call &call)
{
    JsonObject app;
    app.number("min_build", 5)
        .text("support_phone", "+255 22 290 0100")
        .text("support_email", "support@velmora.co.tz")
        .text("google_client_id", "local-google-client.apps.example"); // the stand-in "auth/google" page

    JsonObject reply;
    // Only a call without a token gets one: "dev-" and 32 random hex digits. The token is not
    // stored anywhere unless signInEveryToken signs it in.
    if (!call.request.header("X-Velmora-Token")) {
        static const char hex[] = "0123456789abcdef";
        std::string token = "dev-";
        for (int i = 0; i < 32; ++i)
            token += hex[_random() % 16];
        reply.text("token", token);
        // The owner is signed in for the new token at once.
        if (signInEveryToken)
            _signedIn[token] = &members[0];
    }
    reply.raw("app", app.str());
    return ok(reply);
}

std::string Business::userJson(const Member &member, const Call &call) const
{
    // The manager runs the shop but not its team.
    JsonObject can;
    // Every permission is true except "team", which only the owner gets.
    for (const char *key : permissions)
        if (member.role == std::string_view("owner") || key != std::string_view("team"))
            can.flag(key, true);
    return JsonObject()
        .text("first_name", member.firstName)
        .text("last_name", member.lastName)
        .text("business_name", "Duka la Mama Neema")
        .text("merchant_code", "582914")
        .text("phone", member.phone)
        .text("email", member.email)
        .text("type", "business")
        .text("role", member.role)
        .raw("can", can.str())
        .text("kyc_status", _kyc)
        .text("kyc_label", _kyc == "verified" ? call.say("Imethibitishwa", "Verified")
                                              : call.say("Inakaguliwa", "Under review"))
        .flag("two_factor_setup_needed", !_twoFactor.active)
        .flag("must_change_password", member.role != std::string_view("owner") && !_passwords.count(member.key))
        .flag("needs_id", false)
        .str();
}

Reply Business::me(const Call &call)
{
    // A token that has not signed in gets no "user".
    const auto it = _signedIn.find(call.token());
    if (it == _signedIn.end())
        return ok(JsonObject());
    return ok(JsonObject().raw("user", userJson(*it->second, call)));
}

Reply Business::logout(const Call &call)
{
    // Both the sign-in and any pending code step of the token go; an unknown token still gets the
    // success reply.
    _signedIn.erase(call.token());
    _twoStep.erase(call.token());
    return ok(JsonObject().text("message", call.say("Umetoka.", "You are signed out.")));
}

Reply Business::signedIn(const Member &member, const Call &call)
{
    // Any code step of the token is dropped first, so a finished step cannot be replayed.
    _twoStep.erase(call.token());
    _signedIn[call.token()] = &member;
    return ok(JsonObject().raw("user", userJson(member, call)));
}

Reply Business::askForCode(const Member &member, const Call &call)
{
    // Replaces any earlier step of the token; the first resend is allowed firstGap after now.
    _twoStep[call.token()] = TwoStep{&member, call.now, call.now, firstGap};
    // The 401 with two_factor set tells the app to show the code screen rather than an error, and
    // gap says when the first resend may be asked for.
    return Reply::json(JsonObject()
                           .flag("success", false)
                           .text("message", call.say("Tumetuma namba kwenda " + masked(member.email) + ". Iandike hapa.",
                                                     "We sent a code to " + masked(member.email) + ". Type it here."))
                           .flag("two_factor", true)
                           .text("method", "email")
                           .number("gap", firstGap.count())
                           .str(),
                       401);
}

Reply Business::login(const Call &call)
{
    // An unknown identifier and a wrong password get the same refusal, so the reply does not tell
    // which one was wrong.
    const Member *member = memberByIdentifier(call.field("identifier"));
    if (!member || call.field("password") != passwordOf(*member))
        return refused(401, call.say("Barua pepe, namba ya simu au nenosiri si sahihi.",
                                     "The email, phone number or password is not right."));
    // The member's askedForCode decides between the code step and signing in at once.
    return member->askedForCode ? askForCode(*member, call) : signedIn(*member, call);
}

TwoStep *Business::codeStep(const Call &call)
{
    // The step belongs to the call's token; a token without one gets nullptr.
    const auto it = _twoStep.find(call.token());
    if (it == _twoStep.end())
        return nullptr;
    // A step older than codeLife is erased here, so a later verify or resend also finds nothing.
    if (call.now - it->second.started > codeLife) {
        _twoStep.erase(it);
        return nullptr;
    }
    return &it->second;
}

Reply Business::codeExpired(const Call &call)
{
    return Reply::json(JsonObject()
                           .flag("success", false)
                           .text("message", call.say("Muda wa namba umeisha. Ingia tena.",
                                                     "The code has expired. Sign in again."))
                           .flag("expired", true)
                           .str(),
                       401);
}

Reply Business::verifyCode(const Call &call)
{
    TwoStep *const pending = codeStep(call);
    if (!pending)
        return codeExpired(call);
    // A wrong code keeps the step, with no limit on tries; only codeLife ends it.
    if (call.field("code") != emailCode)
        return refused(401, call.say("Namba si sahihi. Iangalie ujaribu tena.",
                                     "That code is not right. Check it and try again."));
    // The pending member is signed in for the token and the step erased.
    return signedIn(*pending->member, call);
}

Reply Business::resendCode(const Call &call)
{
    TwoStep *const pending = codeStep(call);
    if (!pending)
        return codeExpired(call);
    TwoStep &step = *pending;
    // Whole seconds since the last code went out.
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(call.now - step.sent);
    // For example a gap of 30 s with 12 s waited gives a 429 saying 18 seconds are left.
    if (waited < step.gap) {
        const long long left = (step.gap - waited).count();
        return Reply::json(JsonObject()
                               .flag("success", false)
                               .text("message", call.say("Subiri sekunde " + std::to_string(left) +
                                                             " kabla ya kuomba namba mpya.",
                                                         "Wait " + std::to_string(left) +
                                                             " s before asking for a new code."))
                               .number("gap", left)
                               .str(),
                           429);
    }
    // After a resend the wait grows to resendGap, and it is counted from now.
    step.sent = call.now;
    step.gap = resendGap;
    // Without a "gap": the app then waits its own 60 seconds.
    const std::string to = masked(step.member->email);
    return ok(JsonObject().text("message", call.say("Tumetuma namba mpya kwenda " + to + ".",
                                                    "We sent a new code to " + to + ".")));
}

Reply Business::googleCode(const Call &call)
{
    // The code is erased before any check, so it works for one exchange even when that exchange
    // fails.
    const auto it = _googleCodes.find(call.field("code"));
    const bool known = it != _googleCodes.end();
    const GoogleCode bound = known ? it->second : GoogleCode{};
    if (known)
        _googleCodes.erase(it); // a code is good for one exchange
    // The code must be known, under five minutes old, and the verifier's SHA-256 challenge must
    // equal the challenge the page bound to it.
    if (!known || call.now - bound.made > std::chrono::minutes(5) || challengeOf(call.field("verifier")) != bound.challenge)
        return refused(401, call.say("Kuingia kwa Google hakukufaulu. Jaribu tena.",
                                     "Signing in with Google did not work. Try again."));
    // A member who is asked for the e-mail code gets the code step here too.
    return bound.member->askedForCode ? askForCode(*bound.member, call) : signedIn(*bound.member, call);
}

Reply Business::googlePage(const Call &call)
{
    // An absent query key gives an empty text.
    const auto value = [&call](const char *name) {
        const auto it = call.query.find(name);
        return it == call.query.end() ? std::string() : it->second;
    };
    const std::string lang = call.en ? "en" : "sw";
    // The page the app opens after the flow ends; "ok" and "cancelled" get their own texts, any
    // other value the failure text.
    const std::string done = value("app_done");
    if (!done.empty()) {
        const std::string text = done == "ok" ? call.say("Umeingia. Rudi kwenye programu ya Velmora.",
                                                          "You are signed in. Go back to the Velmora app.")
                                 : done == "cancelled"
                                     ? call.say("Kuingia kwa Google kumesitishwa.", "Signing in with Google was cancelled.")
                                     : call.say("Kuingia kwa Google hakukufaulu.", "Signing in with Google did not work.");
        return page(200, "Velmora", "<p>" + text + "</p>");
    }

    // The app's listener, on the port it named; the challenge binds the code.
    const std::string port = value("port");
    const std::string challenge = value("challenge");
    // At most five digits are checked first, so stol cannot overflow, then the value must be a
    // port from 1 to 65535.
    const bool portOk = !port.empty() && port.size() <= 5 &&
                        std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }) &&
                        std::stol(port) > 0 && std::stol(port) <= 65535;
    // Without app=1, a good port and a well-formed challenge the page refuses with a 400 page.
    if (value("app") != "1" || !portOk || !isChallenge(challenge))
        return page(400, "Velmora", "<p>" + call.say("Kiungo hiki cha kuingia hakijakamilika.",
                                                      "This sign-in link is not complete.") + "</p>");
    // The app's own listener on the loopback address receives the result.
    const std::string back = "http://127.0.0.1:" + port + "/velmora";

    const std::string account = value("account");
    // The chooser's cancel link ends the flow with an error for the app.
    if (account == "cancel")
        return redirect(back + "?error=cancelled");
    if (account == "new")
        return redirect(back + "?signup=1");
    // A known member key mints a one-time code of 48 random hex digits, bound to the challenge,
    // and hands it to the app's listener.
    if (const Member *member = memberByKey(account)) {
        static const char hex[] = "0123456789abcdef";
        std::string code;
        for (int i = 0; i < 48; ++i)
            code += hex[_random() % 16];
        _googleCodes[code] = GoogleCode{member, challenge, call.now};
        return redirect(back + "?code=" + code);
    }

    // The account chooser.
    const std::string self = "/auth/google?app=1&amp;port=" + port + "&amp;challenge=" + challenge + "&amp;lang=" + lang;
    std::string links = "<ul>";
    for (const Member &m : members)
        links += "<li><a href=\"" + self + "&amp;account=" + m.key + "\">" + m.firstName + " " + m.lastName + " (" +
                 m.email + ")</a></li>";
    links += "<li><a href=\"" + self + "&amp;account=new\">" +
             call.say("Akaunti ya Google isiyo na Velmora", "A Google account without Velmora") + "</a></li></ul>";
    links += "<p><a href=\"" + self + "&amp;account=cancel\">" + call.say("Ghairi", "Cancel") + "</a></p>";
    return page(200, call.say("Chagua akaunti", "Choose an account"), links);
}

Reply Business::getStarted(const Call &call)
{
    // A fixed page saying that no account is opened here.
    return page(200, call.say("Fungua akaunti ya Velmora", "Open your Velmora account"),
                "<p>" + call.say("Hii ni huduma ya majaribio: hakuna akaunti mpya inayofunguliwa hapa.",
                                 "This is the local service: no new account is opened here.") + "</p>");
}

Reply Business::notifications(const Call &call)
{
    // Where the page starts; absent or unreadable offsets give 0.
    std::size_t offset = 0;
    if (auto it = call.query.find("offset"); it != call.query.end()) {
        try {
            // A negative offset becomes 0, and stol's throw on text that is not a number falls to
            // the catch.
            offset = std::size_t(std::max(0L, std::stol(it->second)));
        } catch (...) {
            offset = 0;
        }
    }
    std::vector<std::string> items;
    // Up to pageSize notifications from offset on, newest first.
    for (std::size_t i = offset; i < _notes.size() && items.size() < pageSize; ++i)
        items.push_back(notificationJson(_notes[i], call));
    return ok(JsonObject()
                  .raw("items", array(items))
                  .flag("has_more", offset + items.size() < _notes.size())
                  .number("unread", unreadCount()));
}

Reply Business::readNotifications(const Call &call)
{
    // An absent or empty id marks every notification read.
    const auto field = call.fields.find("id");
    const std::string id = field == call.fields.end() ? std::string() : field->second;
    if (id.empty()) {
        for (Notification &n : _notes)
            n.unread = false;
    } else {
        // Every notification with that id is marked; a missing id gets 404.
        bool found = false;
        for (Notification &n : _notes) {
            if (n.id == id) {
                n.unread = false;
                found = true;
            }
        }
        if (!found)
            return refused(404, call.say("Taarifa hii haipo.", "There is no such notification."));
    }
    return ok(JsonObject().number("unread", unreadCount()));
}

// Lower-cases a copy byte by byte; only ASCII letters change.
std::string lower(std::string text)
{
    for (char &c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// An absent key gives an empty text.
std::string queryValue(const Call &call, const char *key)
{
    const auto it = call.query.find(key);
    return it == call.query.end() ? std::string() : it->second;
}

Reply Business::payments(const Call &call)
{
    // status: "all" (or none), "completed", "failed", "cancelled"; "pending" is anything else.
    const std::string status = queryValue(call, "status");
    // "today" is the local day, "7" and "30" count days back from now, and any other value means
    // all payments.
    const std::string range = queryValue(call, "range");
    const std::string q = lower(queryValue(call, "q"));
    long long offset = 0;
    // stoll throws on an absent or unreadable offset, which falls to 0; a negative one becomes 0.
    try {
        offset = std::max(0LL, std::stoll(queryValue(call, "offset")));
    } catch (...) {
        offset = 0; // absent, as the alert poll asks
    }
    const std::tm today = darTime(call.now);
    // "today" compares local days; "7" and "30" count whole 24-hour days back from this call's
    // now.
    const auto inRange = [&](const Payment &p) {
        if (range == "today")
            return sameDay(darTime(p.at), today);
        if (range == "7" || range == "30")
            return p.at >= call.now - std::chrono::hours(24 * std::stoi(range));
        return true;
    };
    // "pending" takes every status other than the three final ones, so an unknown status would
    // also show as pending.
    const auto hasStatus = [&](const Payment &p) {
        if (status.empty() || status == "all")
            return true;
        if (status == "pending")
            return p.status != "completed" && p.status != "failed" && p.status != "cancelled";
        return p.status == status;
    };
    // The search text matches case-insensitively in the payer's name, the payer's own phone, the
    // reference or the description.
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
    // Filtered newest first; the totals cover every match, not only the page.
    for (const Payment &p : _payments) {
        if (!hasStatus(p) || !inRange(p) || !matches(p))
            continue;
        // Matches before the offset are skipped and at most pageSize are written. For example
        // offset 20 with 45 matches writes matches 21 to 40 and has_more is true.
        if (matched >= offset && items.size() < pageSize)
            items.push_back(paymentJson(p, call));
        ++matched;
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
    // An absent id gives an empty text, which no payment has, so it gets the 404.
    const Payment *p = find(queryValue(call, "id"));
    if (!p)
        return refused(404, call.say("Malipo haya hayapo.", "There is no such payment."));
    return ok(JsonObject().raw("payment", paymentJson(*p, call)));
}

std::string Business::refundJson(const Refund &r, const Call &call)
{
    // The payment may have been trimmed away; the refund then goes out without a customer name and
    // without the payment fields.
    const Payment *p = find(r.paymentId);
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
    // The note goes out only when its English text is set.
    if (!r.noteEn.empty())
        out.text("note", call.say(r.noteSw, r.noteEn));
    return out.str();
}

Reply Business::refunds(const Call &call)
{
    // Every refund, newest first, without paging.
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
    // Payments are looked up among those still kept.
    Payment *p = find(field("payment"));
    if (!p)
        return refused(404, call.say("Malipo haya hayapo.", "There is no such payment."));
    // What is still refundable; refunds already asked for, even pending ones, count against it.
    const long long refundable = p->amount - p->refunded;
    if (p->status != "completed" || refundable <= 0)
        return refused(400, call.say("Malipo haya hayawezi kurudishwa.", "This payment cannot be refunded."));
    const std::string digits = field("amount");
    long long amount = 0;
    // Only digits and fewer than 12 of them, so stoll cannot overflow; anything else leaves the
    // amount at 0 and gets the amount refusal.
    const bool number = !digits.empty() && digits.size() < 12 &&
                        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (number)
        amount = std::stoll(digits);
    if (amount <= 0)
        return refused(400, call.say("Andika kiasi cha kurudisha.", "Type the amount to refund."));
    if (amount > refundable)
        return refused(400, call.say("Unaweza kurudisha hadi ", "You can refund at most ") + moneyText(refundable) + ".");
    // The password of whoever the token signed in; an unknown token checks the owner's password.
    if (field("password") != passwordOf(callerOf(call)))
        return refused(403, call.say("Nenosiri si sahihi.", "The password is not correct."));

    // Raised now, while the refund is still pending, so the next request sees the smaller
    // refundable amount.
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

// ------------------------------------------------------------------ sales

Sale *Business::findSale(const std::string &id)
{
    // A pointer into the map; it stays valid as other sales are added.
    const auto it = _sales.find(id);
    return it == _sales.end() ? nullptr : &it->second;
}

// Moves a sale on to where time has taken it: paid the sale wait after its
// prompt, expired when left open too long.
void Business::advance(Sale &sale, Clock::time_point now)
{
    // A waiting sale is paid at prompted plus the wait, not at the time of the poll, so its
    // payment and notification are back-dated to that moment.
    if (sale.state == "waiting" && now >= sale.prompted + _saleWait) {
        sale.state = "paid";
        sale.paid = sale.prompted + _saleWait;
        // The payment takes the sale's amount and prompted phone and goes through addPayment, so
        // it also gets an unread notification.
        Payment &payment = addPayment(sale.paid, true, sale.amount, sale.phone);
        if (!sale.note.empty())
            payment.description = sale.note;
        sale.reference = payment.reference;
    } else if ((sale.state == "open" || sale.state == "failed") && now >= sale.created + saleLife) {
        sale.state = "expired";
    }
}

std::string Business::saleJson(const Sale &sale, const Call &call) const
{
    // Only the waiting and failed states carry a message.
    std::string message;
    if (sale.state == "waiting")
        message = call.say("Tunasubiri mteja aweke PIN yake.", "Waiting for the customer to enter their PIN.");
    else if (sale.state == "failed")
        message = call.say("Simu ya mteja haikupokea ombi la malipo.",
                           "The customer's phone did not take the payment request.");
    JsonObject out;
    out.text("id", sale.id)
        .text("state", sale.state)
        .text("url", "https://pay.velmora.co.tz/s/" + sale.id)
        .text("message", message)
        .text("charge", moneyText(sale.amount).substr(4)) // the service's own grouping, without "TSh "
        .text("amount", moneyText(sale.amount).substr(4))
        .number("amount_value", sale.amount)
        .flag("fee_on_top", false)
        .text("note", sale.note)
        .text("phone", sale.phone);
    // A paid sale also gets its paid time and a receipt link built on the payment's reference.
    if (sale.state == "paid") {
        out.text("paid_at", whenText(sale.paid, call.now, call.en))
            .raw("receipt", JsonObject().text("url", "https://velmora.co.tz/r/" + sale.reference).str());
    }
    return out.str();
}

Reply Business::createSale(const Call &call)
{
    // The amount comes as digits in the JSON body.
    const auto field = call.fields.find("amount");
    const std::string digits = field == call.fields.end() ? std::string() : field->second;
    // At most 12 digits, so stoll cannot overflow; anything else counts as 0 and gets the
    // smallest-amount refusal.
    const bool whole = !digits.empty() && digits.size() <= 12 &&
                       std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    const long long amount = whole ? std::stoll(digits) : 0;
    if (amount < smallestSale)
        return refused(422, call.say("Kiasi cha chini ni TSh 100.", "The smallest amount is TSh 100."));
    if (amount > largestSale)
        return refused(422, call.say("Kiasi cha juu ni TSh 5,000,000.", "The largest amount is TSh 5,000,000."));
    Sale sale;
    sale.id = "S" + numbered(_idEpoch, _nextSale++);
    sale.amount = amount;
    if (const auto note = call.fields.find("note"); note != call.fields.end())
        sale.note = note->second;
    sale.created = call.now;
    const std::string json = saleJson(sale, call);
    // The sale is stored under its id as a copy; later calls change the stored one.
    _sales[sale.id] = sale;
    return ok(JsonObject().raw("sale", json));
}

Reply Business::saleStatus(const Call &call)
{
    const auto id = call.query.find("id");
    Sale *sale = id == call.query.end() ? nullptr : findSale(id->second);
    if (!sale)
        return refused(404, call.say("Mauzo haya hayapo.", "There is no such sale."));
    // Polling is one of the places a sale moves forward; prompt and cancel also call advance.
    advance(*sale, call.now);
    return ok(JsonObject().raw("sale", saleJson(*sale, call)));
}

Reply Business::promptSale(const Call &call)
{
    const auto id = call.fields.find("id");
    Sale *sale = id == call.fields.end() ? nullptr : findSale(id->second);
    if (!sale)
        return refused(404, call.say("Mauzo haya hayapo.", "There is no such sale."));
    // Brought up to date first, so a sale that already expired or got paid is refused below.
    advance(*sale, call.now);
    const auto phone = call.fields.find("phone");
    std::string digits;
    // Only the digits of the typed phone are kept for the checks.
    for (const char c : phone == call.fields.end() ? std::string() : phone->second)
        if (c >= '0' && c <= '9')
            digits += c;
    // Open and failed sales may be prompted again; a waiting one is prompted afresh.
    if (sale->state == "paid" || sale->state == "cancelled" || sale->state == "expired")
        return refused(409, call.say("Mauzo haya yamekwisha.", "This sale is over."));
    // At least nine digits; with fewer the number is refused.
    if (digits.size() < 9)
        return refused(422, call.say("Namba ya simu si sahihi.", "That phone number is not valid."));
    // The phone is kept as typed; it reaches here only with nine or more digits, so the field
    // exists.
    sale->phone = phone->second;
    // The test number fails the prompt and leaves the sale failed, which a later prompt can retry.
    if (digits == failingPhone) {
        sale->state = "failed";
        return Reply::json(JsonObject()
                               .flag("success", false)
                               .text("message", call.say("Simu ya mteja haipatikani.",
                                                         "The customer's phone cannot be reached."))
                               .raw("sale", saleJson(*sale, call))
                               .str(),
                           422);
    }
    // Waiting starts now, so the payment arrives _saleWait later on the next poll.
    sale->state = "waiting";
    sale->prompted = call.now;
    return ok(JsonObject()
                  .text("message", call.say("Ombi limetumwa kwa ", "Request sent to ") + sale->phone + ".")
                  .raw("sale", saleJson(*sale, call)));
}

Reply Business::cancelSale(const Call &call)
{
    const auto id = call.fields.find("id");
    Sale *sale = id == call.fields.end() ? nullptr : findSale(id->second);
    if (!sale)
        return refused(404, call.say("Mauzo haya hayapo.", "There is no such sale."));
    // Brought up to date first, so a sale that just got paid cannot be cancelled.
    advance(*sale, call.now);
    if (sale->state == "paid")
        return refused(409, call.say("Mauzo haya yameshalipwa.", "This sale is paid already."));
    // An expired sale stays expired but still gets the success reply.
    if (sale->state != "expired")
        sale->state = "cancelled";
    return ok(JsonObject().raw("sale", saleJson(*sale, call)));
}

const Member &Business::callerOf(const Call &call) const
{
    // A token the sample never signed in falls back to the first member, the owner.
    const auto signedIn = _signedIn.find(call.token());
    return signedIn == _signedIn.end() ? members[0] : *signedIn->second;
}

Reply Business::changePassword(const Call &call)
{
    const auto field = [&call](const char *key) {
        const auto it = call.fields.find(key);
        return it == call.fields.end() ? std::string() : it->second;
    };
    // The password change applies to whoever the token signed in, or to the owner.
    const Member &member = callerOf(call);
    const std::string fresh = field("new");
    // The current password is checked first, then a length of at least 8 bytes, then the
    // confirmation.
    if (field("current") != passwordOf(member))
        return refused(422, call.say("Nenosiri la sasa si sahihi.", "The current password is wrong."));
    if (fresh.size() < 8)
        return refused(422, call.say("Nenosiri jipya liwe na herufi 8 au zaidi.",
                                     "The new password needs at least 8 characters."));
    if (field("confirm") != fresh)
        return refused(422, call.say("Nenosiri jipya halilingani.", "The new passwords do not match."));
    // Kept in memory under the member's key for the rest of the run.
    _passwords[member.key] = fresh;
    return ok(JsonObject().text("message", call.say("Nenosiri limebadilishwa.", "Your password was changed.")));
}

// The one code every two-step way accepts in enable and disable.
constexpr std::string_view sampleCode = "123456"; // the code every way "sends"

std::vector<std::string> Business::newBackupCodes()
{
    // Each code holds eight random digits with a dash after the fourth, so codes look like
    // 1234-5678.
    static const char digits[] = "0123456789";
    std::vector<std::string> codes;
    for (int i = 0; i < 10; ++i) {
        std::string code;
        for (int k = 0; k < 8; ++k) {
            if (k == 4)
                code += '-';
            code += digits[_random() % 10];
        }
        codes.push_back(code);
    }
    return codes;
}

std::string Business::twoStepTarget(const std::string &method) const
{
    // Fixed masked targets; the app method has no target.
    if (method == "sms")
        return "+255 754 *** 387";
    if (method == "email")
        return "m***@example.com";
    return "";
}

Reply Business::twoFactor(const Call &)
{
    // The target is only sent while two-step sign-in is on.
    return ok(JsonObject()
                  .flag("active", _twoFactor.active)
                  .text("method", _twoFactor.method)
                  .text("target", _twoFactor.active ? twoStepTarget(_twoFactor.method) : "")
                  .number("backup_left", static_cast<long long>(_twoFactor.backup.size()))
                  .flag("required", false)
                  .flag("feature_on", true)
                  .flag("has_phone", true)
                  .flag("has_email", true));
}

Reply Business::twoFactorAction(const Call &call)
{
    const auto field = [&call](const char *key) {
        const auto it = call.fields.find(key);
        return it == call.fields.end() ? std::string() : it->second;
    };
    // Each action below checks its own preconditions; an unknown one gets the last refusal.
    const std::string action = field("action");
    const auto wrongPassword = [&] { return refused(422, call.say("Nenosiri si sahihi.", "Wrong password.")); };
    const auto wrongCode = [&] { return refused(422, call.say("Namba si sahihi.", "Wrong code.")); };
    const auto codesJson = [this] {
        std::vector<std::string> codes;
        for (const std::string &code : _twoFactor.backup)
            codes.push_back(quoted(code));
        return array(codes);
    };
    const auto sentTo = [&](const std::string &method) {
        return JsonObject().text("message", call.say("Tumetuma namba kwa ", "We sent a code to ") + twoStepTarget(method));
    };

    // Start refuses when two-step is already on, checks the caller's password, and records the
    // chosen way as pending. Any method other than sms or e-mail falls back to the authenticator
    // app.
    if (action == "start") {
        if (_twoFactor.active)
            return refused(422, call.say("Hatua mbili tayari zimewashwa.", "Two-step sign-in is already on."));
        if (field("password") != passwordOf(callerOf(call)))
            return wrongPassword();
        std::string method = field("method");
        if (method != "sms" && method != "email")
            method = "app";
        _twoFactor.pending = method;
        if (method != "app")
            return ok(sentTo(method).text("method", method));
        // The app way gets a fixed authenticator URI and its secret to show.
        return ok(JsonObject()
                      .text("method", "app")
                      .text("uri", "otpauth://totp/Velmora:mama.neema%40example.com?secret=JBFHX9CSUMMI2IFV&issuer=Velmora")
                      .text("secret", "JBSW Y3DP EHPK 3PXP"));
    }
    // Resend only works for a pending sms or e-mail way.
    if (action == "resend") {
        if (_twoFactor.pending.empty() || _twoFactor.pending == "app")
            return refused(422, call.say("Hakuna namba ya kutuma.", "There is no code to send."));
        return ok(sentTo(_twoFactor.pending));
    }
    // Enable needs a started way and the sample code, then turns two-step on with that way and a
    // fresh set of backup codes.
    if (action == "enable") {
        if (_twoFactor.pending.empty())
            return refused(422, call.say("Anza upya.", "Start again."));
        if (field("code") != sampleCode)
            return wrongCode();
        _twoFactor.active = true;
        _twoFactor.method = _twoFactor.pending;
        _twoFactor.pending.clear();
        _twoFactor.backup = newBackupCodes();
        return ok(JsonObject()
                      .text("message", call.say("Hatua mbili zimewashwa.", "Two-step sign-in is on."))
                      .raw("backup_codes", codesJson()));
    }
    // These three need two-step on and the caller's password before their own step.
    if (action == "backup" || action == "off_code" || action == "disable") {
        if (!_twoFactor.active)
            return refused(422, call.say("Hatua mbili zimezimwa.", "Two-step sign-in is off."));
        if (field("password") != passwordOf(callerOf(call)))
            return wrongPassword();
    }
    // A new set replaces the old, so earlier backup codes stop working.
    if (action == "backup") {
        _twoFactor.backup = newBackupCodes();
        return ok(JsonObject().raw("backup_codes", codesJson()));
    }
    // The app way has nothing to send, so it is refused.
    if (action == "off_code") {
        if (_twoFactor.method == "app")
            return refused(422, call.say("Tumia namba ya programu yako.", "Use the code your app shows."));
        return ok(sentTo(_twoFactor.method));
    }
    // Either the sample code or one of the backup codes turns two-step off; resetting the struct
    // clears the backup codes too.
    if (action == "disable") {
        const std::string code = field("code");
        const auto backup = std::find(_twoFactor.backup.begin(), _twoFactor.backup.end(), code);
        if (code != sampleCode && backup == _twoFactor.backup.end())
            return wrongCode();
        _twoFactor = TwoFactor{};
        return ok(JsonObject().text("message", call.say("Hatua mbili zimezimwa.", "Two-step sign-in is off.")));
    }
    return refused(422, call.say("Kitendo hakijulikani.", "Unknown action."));
}

// ------------------------------------------------------ tickets and the gate

// The ticket code in what the app sent: a code typed at the gate
// ("K7Q2-M9XW-4TRA") or a whole ticket link (".../t/K7Q2M9XW4TRA?x").
std::string ticketCode(std::string text)
{
    // Takes what follows the last "/t/" of a link and cuts it at the first '?', '#' or '/'.
    const std::size_t link = text.rfind("/t/");
    if (link != std::string::npos) {
        text = text.substr(link + 3);
        text = text.substr(0, text.find_first_of("?#/"));
    }
    std::string code;
    // Only letters and digits are kept, upper-cased, so a typed "ab12-cd34" becomes "AB12CD34".
    for (const char c : text)
        if (std::isalnum(static_cast<unsigned char>(c)))
            code += char(std::toupper(static_cast<unsigned char>(c)));
    return code;
}

std::string spacedCode(const std::string &code)
{
    // A dash before every fourth character after the first: twelve characters give XXXX-XXXX-XXXX.
    std::string out;
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (i > 0 && i % 4 == 0)
            out += '-';
        out += code[i];
    }
    return out;
}

Reply Business::checkIn(const Call &call)
{
    // Both the typed code and the link form come down to the same plain code.
    const std::string code = ticketCode(call.field("code"));
    const std::string event = call.field("event");
    Ticket *ticket = nullptr;
    for (Ticket &t : _tickets)
        if (t.code == code)
            ticket = &t;
    // An unknown code still gets a success reply; the app reads the result field.
    if (!ticket)
        return ok(JsonObject()
                      .text("result", "invalid")
                      .text("message", call.say("Tiketi hii haijulikani.", "This ticket is not known.")));
    // An empty event accepts a ticket of any event.
    if (!event.empty() && event != ticket->event)
        return ok(JsonObject()
                      .text("result", "wrong_event")
                      .text("message", call.say("Tiketi hii ni ya tukio jingine.", "This ticket is for another event."))
                      .text("holder", ticket->holder)
                      .text("type", call.en ? ticket->typeEn : ticket->typeSw)
                      .text("code", spacedCode(ticket->code)));

    std::string message;
    // The first scan records the time; each later scan reports "used" with that first time.
    const bool first = !ticket->in;
    if (first) {
        ticket->in = true;
        ticket->at = call.now;
        message = call.say("Karibu, furahia tukio!", "Welcome, enjoy the event!");
    } else {
        char hm[8];
        const std::tm at = darTime(ticket->at);
        std::strftime(hm, sizeof hm, "%H:%M", &at);
        message = call.say("Iliingia saa ", "Let in at ") + hm + ".";
    }
    // Counts the tickets of this ticket's event that are let in, this one included.
    long long inside = 0;
    for (const Ticket &t : _tickets)
        inside += t.in && t.event == ticket->event ? 1 : 0;
    long long sold = 0;
    // The sold count from the events table; an event not listed there counts as 0 sold.
    for (const Event &e : events)
        if (ticket->event == e.id)
            sold = e.sold;
    return ok(JsonObject()
                  .text("result", first ? "ok" : "used")
                  .text("message", message)
                  .text("holder", ticket->holder)
                  .text("type", call.en ? ticket->typeEn : ticket->typeSw)
                  .text("code", spacedCode(ticket->code))
                  .raw("inside", JsonObject().number("checked_in", inside).number("sold", sold).str()));
}

// ------------------------------------------------------------ the pay address

JsonObject Business::qrFields(const Call &call) const
{
    // The pay link needs a saved handle; until then its url is empty.
    const std::string host = call.request.header("Host").value_or("127.0.0.1");
    return JsonObject()
        .text("url", _handle.empty() ? std::string() : "http://" + host + "/@" + _handle)
        .text("business_name", "Duka la Mama Neema")
        .text("handle", _handle)
        .flag("can_edit", true);
}

Reply Business::qr(const Call &call)
{
    return ok(qrFields(call));
}

Reply Business::saveQr(const Call &call)
{
    // Blanks at both ends are dropped before the checks.
    std::string handle = call.field("handle");
    while (!handle.empty() && std::isspace(static_cast<unsigned char>(handle.back())))
        handle.pop_back();
    while (!handle.empty() && std::isspace(static_cast<unsigned char>(handle.front())))
        handle.erase(0, 1);
    if (handle.empty())
        return refused(422, call.say("Chagua jina la anwani yako.", "Choose a name for your address."));
    // Between 3 and 30 bytes after trimming.
    if (handle.size() < 3 || handle.size() > 30)
        return refused(422, call.say("Jina liwe na herufi 3 hadi 30.", "The name must have 3 to 30 characters."));
    // Only letters, digits, '_', '.' and '-' are allowed.
    for (const char c : handle)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.' && c != '-')
            return refused(422, call.say("Tumia herufi, tarakimu, _ . na - tu.", "Use only letters, digits, _ . and -."));
    std::string lower;
    for (const char c : handle)
        lower += char(std::tolower(static_cast<unsigned char>(c)));
    // Reserved names are compared lower-cased, so a mixed-case form is refused too, while an
    // accepted handle keeps its own case.
    for (const char *taken : {"velmora", "admin", "www", "api", "duka"})
        if (lower == taken)
            return refused(409, call.say("Jina hili limeshachukuliwa. Chagua jingine.", "This name is taken. Choose another."));
    _handle = handle;
    return ok(qrFields(call).text("message", call.say("Imehifadhiwa.", "Saved.")));
}

// -------------------------------------------------------------------- reports

// A number from 0 to `range` - 1 that stays the same for the same text.
long long steady(std::string_view text, long long range)
{
    // A 64-bit xor-and-multiply hash of the bytes reduced modulo range, so the same text gives the
    // same number in every call and every run; range must be above zero.
    std::uint64_t hash = 1469598103934665603ull;
    for (const char c : text)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return static_cast<long long>(hash % static_cast<std::uint64_t>(range));
}

std::string dateText(const std::tm &tm)
{
    // The local day as YYYY-MM-DD.
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

// One decimal, as the service rounds its percentages.
std::string oneDecimal(double value)
{
    // One decimal, with a trailing ".0" dropped: 12.0 gives "12" and 12.34 gives "12.3". The
    // result is bare JSON number text for raw.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", value);
    std::string text = buf;
    if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0)
        text.resize(text.size() - 2);
    return text;
}

Business::Day Business::day(Clock::time_point at, const std::tm &today) const
{
    // The figures of the local day containing at.
    const std::tm tm = darTime(at);
    Day d{dateText(tm), 0, 0};
    // Today adds up every stored payment of the local day, whatever its status.
    if (sameDay(tm, today)) {
        for (const Payment &p : _payments) {
            if (sameDay(darTime(p.at), tm)) {
                d.received += p.amount;
                ++d.completed;
            }
        }
        return d;
    }
    // Earlier days take 2 to 15 payments of 6000 to 12000 each from two hashes of the date: 5
    // payments with a second hash of 4 give 5 × 8000 = 40000.
    d.completed = 2 + steady(d.date, 14);
    d.received = d.completed * (6000 + 500 * steady(d.date + "a", 13));
    return d;
}

Reply Business::reports(const Call &call)
{
    using namespace std::chrono;
    const std::tm today = darTime(call.now);
    std::vector<std::string> days;
    // Fourteen days, oldest first, ending with today.
    for (int back = 13; back >= 0; --back) {
        const Day d = day(call.now - hours(24 * back), today);
        days.push_back(JsonObject().text("date", d.date).number("received", d.received).number("completed", d.completed).str());
    }
    const auto period = call.query.find("period");
    // Without a period only the days are sent, for the home card.
    if (period == call.query.end())
        return ok(JsonObject().raw("days", array(days))); // the home card's figures

    std::vector<std::string> keys;
    if (period->second == "monthly") {
        // Twelve month keys ending with the current month; a month below zero wraps into the year
        // before, so February with back 3 gives November of the year before.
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
        // Eight quarter keys ending with the current quarter, wrapping into earlier years the same
        // way.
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
        // The current year and the two before it.
        for (int back = 2; back >= 0; --back)
            keys.push_back(std::to_string(today.tm_year + 1900 - back));
    } else {
        return refused(422, call.say("Kipindi hiki hakijulikani.", "Unknown period."));
    }
    // A quarter is three months and a year twelve.
    const long long scale = period->second == "monthly" ? 1 : period->second == "quarterly" ? 3 : 12;
    std::vector<std::string> periods;
    long long last = 0;
    long long before = 0;
    for (const std::string &key : keys) {
        // Each period's made-up revenue is steady in its key: a hash of 10 gives 1,700,000 a
        // month, counted as 1,700,000 / 8500 = 200 payments.
        const long long revenue = scale * (1200000 + 50000 * steady(key, 72));
        periods.push_back(JsonObject().text("key", key).number("revenue", revenue).number("count", revenue / 8500).str());
        // After the loop last holds the newest period and before the one before it, which growth
        // compares.
        before = last;
        last = revenue;
    }

    long long received = 0;
    long long completed = 0;
    long long earlier = 0;
    // Sixty days back from today: the first thirty make the last-30 figures and the thirty before
    // them the base for "change".
    for (int back = 0; back < 60; ++back) {
        const Day d = day(call.now - hours(24 * back), today);
        if (back < 30) {
            received += d.received;
            completed += d.completed;
        } else {
            earlier += d.received;
        }
    }
    // A fixed count of failures, used in the success rate.
    const long long failed = 6;
    // One percent of what came in, rounded half up.
    const long long fees = (received + 50) / 100;
    JsonObject last30;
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
    // Fixed shares and success rates of the three networks.
    const Share shares[] = {{"M-Pesa", 55, 97.5}, {"Tigo Pesa", 25, 94.2}, {"Airtel Money", 20, 91.8}};
    std::vector<std::string> networks;
    for (const Share &share : shares) {
        // A network's completed payments are its share of all; finished divides by its rate and
        // rounds, so 55 at 97.5 gives 56.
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
    const std::vector<std::string> reasons = {
        JsonObject().text("label", call.say("Mteja alighairi", "The customer cancelled")).number("count", 3).str(),
        JsonObject().text("label", call.say("Salio halitoshi", "Not enough balance")).number("count", 2).str(),
        JsonObject().text("label", call.say("Muda umeisha", "Timed out")).number("count", 1).str(),
    };
    // A fixed base plus the last thirty days.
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


// ------------------------------------------------------------ money out

constexpr long long withdrawMinimum = 1000;
// Send now needs at least this amount.
constexpr long long instantMinimum = 5000;
// Send now sends at most this much, and never more than is available.
constexpr long long instantMax = 300000;
// Added to the normal fee of each Send now withdrawal.
constexpr long long instantFee = 1500;
// The least balance a threshold schedule may be set to.
constexpr long long autoMinimum = 50000;
// A saved account younger than this holds its withdrawals until it is this old.
constexpr auto newAccountWait = std::chrono::hours(24);

struct SampleBank {
    const char *code;
    const char *name;
};
const SampleBank sampleBanks[] = {{"CRDB", "CRDB Bank"}, {"NMB", "NMB Bank"}, {"NBC", "NBC Bank"}, {"EXIM", "Exim Bank"}};

// Exact match on the bank code; nullptr for any other.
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
    // Up to 15 digits, which fits a long long; anything else gives -1, which falls below every
    // withdrawal minimum and which payoutSchedule reads as not given.
    const auto digit = [](unsigned char c) { return std::isdigit(c) != 0; };
    if (text.empty() || text.size() > 15 || !std::all_of(text.begin(), text.end(), digit))
        return -1;
    return std::stoll(text);
}

// A Tanzanian mobile number in the international form, or "".
std::string mobileNumber(std::string_view text)
{
    // phoneDigits first turns a leading 0 into 255; a bare nine digits gets 255 added. The result
    // must be twelve digits, start with 255 and have 6 or 7 next, so "712 345 678" gives
    // "255712345678".
    std::string digits = phoneDigits(text);
    if (digits.size() == 9)
        digits = "255" + digits;
    const bool ok = digits.size() == 12 && digits.rfind("255", 0) == 0 && (digits[3] == '6' || digits[3] == '7');
    return ok ? digits : std::string();
}

// "0712 *** 678" of "255712345678".
std::string maskedPhone(const std::string &international)
{
    // Needs a twelve-digit international number, as mobileNumber returns; the 255 becomes a 0 and
    // only the first four and last three digits stay.
    const std::string local = "0" + international.substr(3);
    return local.substr(0, 4) + " *** " + local.substr(local.size() - 3);
}

long long normalFee(long long amount)
{
    // 500 plus one percent, never more than the amount itself: 120000 gives 1700, while 300 gives
    // 300.
    return std::min(amount, 500 + amount / 100);
}

std::string statusLabel(const std::string &status, bool en)
{
    // Labels for the withdrawal and payout statuses; an unknown status is sent as it is.
    static const std::map<std::string, std::pair<const char *, const char *>> labels = {
        {"pending", {"Inasubiri", "Waiting"}},        {"approved", {"Imeidhinishwa", "Approved"}},
        {"processing", {"Inatumwa", "Being sent"}},   {"completed", {"Imelipwa", "Paid"}},
        {"rejected", {"Imekataliwa", "Rejected"}},    {"failed", {"Imeshindwa", "Failed"}},
        {"cancelled", {"Imesitishwa", "Cancelled"}},
    };
    const auto it = labels.find(status);
    if (it == labels.end())
        return status;
    return en ? it->second.second : it->second.first;
}

// Sets the delay the server waits before sending this reply.
Reply slowly(Reply reply, std::chrono::milliseconds delay)
{
    reply.delay = delay;
    return reply;
}

// How long the answers of the money-out actions take, so that their busy state shows.
constexpr auto moneyDelay = std::chrono::milliseconds(800);

// A 422 refusal that arrives after moneyDelay, so the app's busy state is seen.
Reply refusedLater(const Call &call, std::string_view sw, std::string_view en)
{
    return slowly(refused(422, call.say(sw, en)), moneyDelay);
}

// A success reply carrying a message, after moneyDelay.
Reply acceptedLater(const std::string &message)
{
    return slowly(ok(JsonObject().text("message", message)), moneyDelay);
}

void Business::makeMoney()
{
    using namespace std::chrono;
    // Saved forty days before the start, past newAccountWait, so withdrawals to the sample account
    // are not held.
    _money.savedAt = _start - hours(24 * 40);
    // Each record takes the normal fee and goes to the front, so calls made oldest first leave the
    // history newest first.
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
    record(120000, "M-Pesa", "0754 *** 387", "completed", _start - hours(24 * 9), "MP5K2J8QX1", "", "");
    record(30000, "CRDB Bank", "****4410", "rejected", _start - hours(24 * 4), "",
           "Jina la akaunti halilingani na benki.", "The account name does not match the bank's.");
    record(45000, "M-Pesa", "0754 *** 387", "approved", _start - hours(20), "", "", "");

    // Bulk payouts: one batch in every state, one with nobody yet, a held line.
    const auto batch = [this](std::string id, std::string title, std::string code, hours ago,
                              std::vector<std::pair<std::string, int>> states, long long amount) {
        // A batch made `ago` hours before the start; its lines follow the states in order.
        Batch b{std::move(id), std::move(title), std::move(code), _start - ago, {}};
        // The payer index starts at the code's length, so batches begin at different payers.
        std::size_t payer = b.code.size();
        for (const auto &[status, count] : states) {
            for (int i = 0; i < count; ++i) {
                PayoutLine line;
                line.payer = &payers[payer++ % std::size(payers)];
                // The amount grows by 5000 with the index after it moved on: for the first batch
                // the index 7 picks the payer and becomes 8, so its first line is 85000 + 5000 ×
                // (8 % 4) = 85000 and its next 90000.
                line.amount = amount + 5000 * (payer % 4);
                line.status = status;
                // Only completed lines get a reference, derived from the payer index.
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
    // One batch in each mix of states, as the comment above says; the last has no lines at all.
    batch("pb-2071", "Wasambazaji wa mchele", "BP-2071", hours(3), {{"pending", 3}, {"approved", 1}}, 85000);
    // The second line of the batch just added is the held one.
    _money.batches.back().lines[1].held = true;
    batch("pb-2063", "Mawakala wa Kariakoo", "BP-2063", hours(26),
          {{"completed", 3}, {"processing", 1}, {"failed", 2}}, 40000);
    batch("pb-2057", "Bonasi ya Desemba", "BP-2057", hours(24 * 6), {{"failed", 2}}, 25000);
    batch("pb-2041", "Mishahara ya Novemba", "BP-2041", hours(24 * 20), {{"completed", 6}}, 350000);
    batch("pb-2080", "Orodha mpya", "BP-2080", hours(1), {}, 0);
}

std::string Business::withdrawalJson(const Withdrawal &w, const Call &call) const
{
    // net_amount is the amount less the fee.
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
    // Only set references and English notes go out.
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
    // The kept amount ends every text but the "off" one.
    const std::string keep = call.say(", ukiacha ", ", keeping ") + moneyText(_money.keep);
    if (_money.schedule == "daily")
        return call.say("Kila siku", "Every day") + keep;
    if (_money.schedule == "weekly") {
        // The weekday is clamped to 1 to 7 before it indexes the names, Monday being 1.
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
    // current is available plus on hold.
    JsonObject balance;
    balance.number("available", _money.available)
        .number("current", _money.available + _money.onHold)
        .number("on_hold", _money.onHold);
    // Any amount on hold gets a release time 18 hours from the call.
    if (_money.onHold > 0)
        balance.text("next_release", iso(call.now + hours(18)));

    JsonObject reply;
    reply.raw("balance", balance.str());
    // The block text tells the app withdrawals are paused.
    if (_money.block)
        reply.text("block", call.say("Kutoa pesa kumesimamishwa kwa muda tunapokagua akaunti yako.",
                                     "Withdrawals are paused for a while as we review your account."));
    // The saved account is shown only while hasSaved holds.
    if (hasSaved())
        reply.raw("saved", JsonObject().text("type", _money.savedType).text("label", _money.savedLabel).str());
    std::vector<std::string> banks;
    for (const SampleBank &bank : sampleBanks)
        banks.push_back(JsonObject().text("code", bank.code).text("name", bank.name).str());
    reply.raw("banks", array(banks)).text("bank_method", "bank_transfer");
    std::vector<std::string> mobile;
    // bank_only leaves the mobile money list empty.
    if (!_money.bankOnly)
        for (const char *name : {"M-Pesa", "Tigo Pesa", "Airtel Money", "HaloPesa"})
            mobile.push_back(JsonObject().text("name", name).str());
    reply.raw("mobile_methods", array(mobile));
    // The largest withdrawal is what is available.
    reply.number("minimum", withdrawMinimum).number("maximum", _money.available);
    // Describes normalFee: 500 fixed plus one percent.
    reply.raw("fee", JsonObject().number("fixed", 500).number("percent", 1).str());
    JsonObject instant;
    // Send now is ready unless the sample page turned it off, which also adds the reason.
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
    // Sent after 400 ms.
    return slowly(ok(reply), milliseconds(400));
}

Reply Business::wrongPassword(const Call &call) const
{
    // The wrong-password refusal of the money actions, after moneyDelay.
    return refusedLater(call, "Nenosiri si sahihi.", "Wrong password.");
}

void Business::takeWithdrawal(const Call &call, long long amount, std::string method, std::string account,
                               std::string status, long long extraFee)
{
    // Gets the next withdrawal id from the money counter.
    Withdrawal w;
    w.id = "W" + numbered(_idEpoch, _money.nextWithdrawal++);
    w.amount = amount;
    w.method = std::move(method);
    w.account = std::move(account);
    // The extra fee is added to the normal one, capped at the amount.
    w.fee = std::min(amount, normalFee(amount) + extraFee);
    w.status = std::move(status);
    w.at = call.now;
    // A note field becomes a note in both languages.
    if (!call.field("note").empty()) {
        w.noteSw = "Ujumbe wako: " + call.field("note");
        w.noteEn = "Your note: " + call.field("note");
    }
    // The full amount leaves the available balance at once; the amount on hold does not change.
    _money.available -= amount;
    _money.history.push_front(w);
}

Reply Business::withdrawRequest(const Call &call)
{
    using namespace std::chrono;
    // The password is checked before the pause, so a wrong password is refused first.
    if (call.field("password") != passwordOf(callerOf(call)))
        return wrongPassword(call);
    if (_money.block)
        return refusedLater(call, "Kutoa pesa kumesimamishwa.", "Withdrawals are paused.");
    // An absent or non-digit amount is -1 and gets the minimum refusal.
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
    // "saved" needs a saved account and splits its label into method and account.
    if (to == "saved") {
        if (!hasSaved())
            return refusedLater(call, "Hakuna akaunti iliyohifadhiwa.", "There is no saved account.");
        std::tie(method, account) = savedParts();
        toSaved = true;
    } else if (to == "mobile") {
        // A mobile destination needs a valid Tanzanian mobile number and a page not switched to
        // bank only; it is recorded under a fixed network name.
        const std::string phone = mobileNumber(call.field("phone"));
        if (phone.empty() || _money.bankOnly)
            return refusedLater(call, "Namba ya simu si sahihi.", "That phone number is not right.");
        method = "M-Pesa";
        account = maskedPhone(phone);
    } else if (to == "bank") {
        // A known bank, at least four account digits and a name; only the last four are kept.
        const SampleBank *bank = bankByCode(call.field("bank_code"));
        const std::string number = call.field("account_number");
        if (!bank || number.size() < 4 || call.field("account_name").empty())
            return refusedLater(call, "Taarifa za benki hazijakamilika.", "The bank details are not complete.");
        method = bank->name;
        account = "****" + number.substr(number.size() - 4);
    } else {
        return refusedLater(call, "Chagua pesa inakwenda wapi.", "Choose where the money goes.");
    }
    takeWithdrawal(call, amount, method, account, "pending", 0);
    // A saved account younger than a day holds the withdrawal until it is a day old: saved three
    // hours ago means held 21 hours more.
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
    // Password first, then the switches, then the amount.
    if (call.field("password") != passwordOf(callerOf(call)))
        return wrongPassword(call);
    // Send now needs no pause, a saved account and the ready switch.
    if (_money.block || !hasSaved() || _money.instantOff)
        return refusedLater(call, "Tuma sasa haipatikani sasa.", "Send now cannot be used now.");
    const long long amount = amountOf(call.field("amount"));
    if (amount < instantMinimum)
        return refusedLater(call, "Kiwango cha chini cha Tuma sasa ni " + moneyText(instantMinimum) + ".",
                  "The least for Send now is " + moneyText(instantMinimum) + ".");
    // The most is the smaller of the instant limit and the available balance.
    if (amount > std::min(instantMax, _money.available))
        return refusedLater(call, "Kiasi hiki ni zaidi ya kinachoruhusiwa.", "That is more than you can send now.");
    const auto [method, account] = savedParts();
    // The method is prefixed with "Send now · " and the extra fee added: 100000 pays 1500 normal
    // plus 1500 instant.
    takeWithdrawal(call, amount, "Send now · " + method, account, "processing", instantFee);
    return acceptedLater(call.say(moneyText(amount) + " zinatumwa kwenda " + _money.savedLabel + ".",
                                                           moneyText(amount) + " is on its way to " + _money.savedLabel + "."));
}

Reply Business::payoutAccount(const Call &call)
{
    using namespace std::chrono;
    // Every account change needs the caller's password.
    if (call.field("password") != passwordOf(callerOf(call)))
        return wrongPassword(call);
    const std::string type = call.field("type");
    // Removing also clears the page's no_saved switch and turns automatic payouts off.
    if (type == "remove") {
        _money.saved = false;
        _money.noSaved = false;
        _money.schedule = "off";
        return acceptedLater(call.say("Akaunti ya kupokea malipo imeondolewa.",
                                                               "The payout account was removed."));
    }
    // The label keeps only the masked local form of the number.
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
    // The account counts as new from now, so withdrawals to it are held for a day.
    _money.saved = true;
    _money.noSaved = false;
    _money.savedAt = call.now;
    return acceptedLater(call.say("Akaunti imehifadhiwa. Malipo ya kwanza kwenda kwake yanasubiri saa 24.",
                                                           "Account saved. The first payout to it waits 24 hours."));
}

Reply Business::payoutSchedule(const Call &call)
{
    using namespace std::chrono;
    // One of the four schedules, or refused.
    const std::string schedule = call.field("schedule");
    if (schedule != "off" && schedule != "daily" && schedule != "weekly" && schedule != "threshold")
        return refusedLater(call, "Chagua ratiba.", "Choose a schedule.");
    // Any schedule but "off" needs a saved account.
    if (schedule != "off" && !hasSaved())
        return refusedLater(call, "Hifadhi akaunti ya kupokea malipo kwanza.", "Save a payout account first.");
    // -1 for any of these fields that is absent or not digits.
    const long long weekday = amountOf(call.field("weekday"));
    const long long threshold = amountOf(call.field("threshold"));
    const long long keep = amountOf(call.field("keep"));
    // Weekly needs a day from 1 to 7.
    if (schedule == "weekly" && (weekday < 1 || weekday > 7))
        return refusedLater(call, "Chagua siku.", "Choose a day.");
    // Threshold needs at least autoMinimum.
    if (schedule == "threshold" && threshold < autoMinimum)
        return refusedLater(call, "Kiasi kiwe angalau " + moneyText(autoMinimum) + ".",
                            "The amount must be at least " + moneyText(autoMinimum) + ".");
    // keep must be given as digits even for "off".
    if (keep < 0)
        return refusedLater(call, "Andika kiasi cha kuacha kwa tarakimu.", "Type the amount to keep in digits.");
    _money.schedule = schedule;
    // A day or threshold that was not given leaves the stored one as it was.
    if (weekday >= 1 && weekday <= 7)
        _money.weekday = weekday;
    if (threshold >= 0)
        _money.threshold = threshold;
    _money.keep = keep;
    return acceptedLater(call.say("Malipo ya moja kwa moja yamehifadhiwa.", "Automatic payouts saved."));
}

Reply Business::payouts(const Call &call)
{
    // Counts each batch's lines by status for its summary.
    std::vector<std::string> batches;
    long long onTheWay = 0;
    for (const Batch &b : _money.batches) {
        long long total = 0;
        int paid = 0, sending = 0, waiting = 0, failed = 0;
        for (const PayoutLine &line : b.lines) {
            // approved counts as sending with processing, rejected as failed with failed, and
            // anything else as waiting.
            total += line.amount;
            if (line.status == "completed")
                ++paid;
            else if (line.status == "processing" || line.status == "approved")
                ++sending;
            else if (line.status == "failed" || line.status == "rejected")
                ++failed;
            else
                ++waiting;
            // Only lines being sent count as on the way.
            if (line.status == "processing")
                onTheWay += line.amount;
        }
        batches.push_back(JsonObject()
                              .text("id", b.id)
                              .text("title", b.title)
                              .text("code", b.code)
                              .text("created_at", iso(b.at))
                              .number("total", total)
                              .number("lines", static_cast<long long>(b.lines.size()))
                              .number("paid_count", paid)
                              .number("sending_count", sending)
                              .number("waiting_count", waiting)
                              .number("failed_count", failed)
                              .str());
    }
    (void)call;
    // paid_month is fixed; the reply comes after 400 ms.
    return slowly(ok(JsonObject()
                         .number("available", _money.available)
                         .number("paid_month", 2450000)
                         .number("on_the_way", onTheWay)
                         .raw("batches", array(batches))),
                  std::chrono::milliseconds(400));
}

Reply Business::payoutBatch(const Call &call)
{
    // An absent id finds no batch and gets the 404.
    const auto id = call.query.find("id");
    const Batch *found = nullptr;
    for (const Batch &b : _money.batches)
        if (id != call.query.end() && b.id == id->second)
            found = &b;
    if (!found)
        return refused(404, call.say("Orodha hii haipo.", "There is no such batch."));
    long long total = 0, paidAmount = 0;
    int paid = 0;
    std::vector<std::string> lines;
    for (const PayoutLine &line : found->lines) {
        total += line.amount;
        if (line.status == "completed") {
            ++paid;
            paidAmount += line.amount;
        }
        JsonObject o;
        o.text("name", line.payer->name)
            .text("phone", line.payer->phone)
            .text("network", line.payer->channel)
            .number("amount", line.amount)
            .text("status", line.status)
            .text("status_label", statusLabel(line.status, call.en))
            .flag("held", line.held);
        if (!line.reference.empty())
            o.text("reference", line.reference);
        if (!line.noteEn.empty())
            o.text("note", call.say(line.noteSw, line.noteEn));
        lines.push_back(o.str());
    }
    // A flat 300 per line.
    const long long fees = 300 * static_cast<long long>(found->lines.size());
    return slowly(ok(JsonObject()
                         .raw("batch", JsonObject()
                                           .text("code", found->code)
                                           .number("total", total)
                                           .number("fees", fees)
                                           .number("paid_count", paid)
                                           .number("paid_amount", paidAmount)
                                           .text("created_at", iso(found->at))
                                           .str())
                         .raw("lines", array(lines))),
                  std::chrono::milliseconds(400));
}

// The switches of the withdrawal page, for trying its cases by hand:
// /sample/withdraw?case=block,no_saved,bank_only,instant_not_ready (or "normal").
Reply Business::withdrawCases(const Call &call)
{
    // Without a "case" query the switches stay as they are and the page only shows them.
    const auto it = call.query.find("case");
    if (it != call.query.end()) {
        // Each switch is on when its name appears in the value, so any name left out turns its
        // switch off, and "normal" turns all four off.
        const std::string &cases = it->second;
        const auto has = [&cases](std::string_view name) { return cases.find(name) != std::string::npos; };
        _money.block = has("block");
        _money.noSaved = has("no_saved");
        _money.bankOnly = has("bank_only");
        _money.instantOff = has("instant_not_ready");
    }
    std::string now;
    // The page lists the switches that are on, or "normal" when none is.
    for (const auto &[on, name] : {std::pair{_money.block, "block"}, std::pair{_money.noSaved, "no_saved"},
                                   std::pair{_money.bankOnly, "bank_only"}, std::pair{_money.instantOff, "instant_not_ready"}})
        if (on)
            now += std::string(now.empty() ? "" : ", ") + name;
    return page(200, "Velmora", "<p>" + (now.empty() ? std::string("normal") : now) + "</p>");
}

// ---------------------------------------------------------------- invoices

// The invoice's day as the service writes it: "16 Mar 2026" ("16 Mac 2026").
std::string dayText(const std::tm &day, bool en)
{
    static const char *const monthsEn[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char *const monthsSw[] = {"Jan", "Feb", "Mac", "Apr", "Mei", "Jun",
                                           "Jul", "Ago", "Sep", "Okt", "Nov", "Des"};
    // The day of the month, the month abbreviation of the chosen language and the full year.
    return std::to_string(day.tm_mday) + " " + (en ? monthsEn : monthsSw)[day.tm_mon] + " " +
           std::to_string(day.tm_year + 1900);
}

// Days compare by year, then day of the year.
long dayKey(const std::tm &day)
{
    // tm_yday is below 366, so the key orders days correctly: year 126 and day 67 give 126067.
    return long(day.tm_year) * 1000 + day.tm_yday;
}

// "2026-03-09" as a day; none for any other text.
std::optional<std::tm> parseDay(const std::string &text)
{
    // Exactly ten characters split into year, month and day.
    int year = 0, month = 0, day = 0;
    char tail = 0;
    // The trailing %c must match nothing; three matches mean no extra character.
    if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &tail) != 3)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    // timegm normalizes the fields, so day 30 of month 2 rolls into the next month and is caught
    // by the check after it.
    const std::time_t at = timegm(&tm); // also fills the day of the year
    if (at == std::time_t(-1) || tm.tm_mday != day || tm.tm_mon != month - 1)
        return std::nullopt;
    return tm;
}

// A whole number of shillings from the digits of a text field; none for
// anything else (an empty text included).
std::optional<long long> wholeNumber(const std::string &text)
{
    // Digits only, at most 15, which fits a long long; an empty text gives none.
    if (text.empty() || text.size() > 15 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoll(text);
}

// The objects of a JSON list as their texts.
std::vector<std::string> objectsOf(std::string_view list)
{
    // Collects the objects that sit directly in the outer list, as their JSON texts.
    std::vector<std::string> out;
    int depth = 0;
    bool inText = false;
    std::size_t from = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const char c = list[i];
        // Inside a string a backslash skips the next character, so escaped quotes do not end it.
        if (inText) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inText = false;
            continue;
        }
        if (c == '"') {
            inText = true;
        } else if (c == '{') {
            // An object that raises the depth from 1 to 2 starts a top-level item; deeper objects
            // stay part of it.
            if (depth++ == 1)
                from = i;
        } else if (c == '[') {
            ++depth;
        } else if (c == '}') {
            // The closing brace that returns to depth 1 ends the item, so [{"a":1},{"b":{"c":2}}]
            // gives two texts.
            if (--depth == 1)
                out.emplace_back(list.substr(from, i - from + 1));
        } else if (c == ']') {
            --depth;
        }
    }
    return out;
}

void Business::addSampleInvoices()
{
    using namespace std::chrono;
    // A local day a number of days from the start.
    const auto day = [this](int fromToday) { return darTime(_start + hours(24) * fromToday); };
    // file gives each invoice its id and number and puts it first, so the last one added ends up
    // first.
    const auto add = [this](Invoice invoice) { file(std::move(invoice)); };
    Invoice sent;
    sent.customer = "Juma Mwakyusa";
    sent.phone = "255754318062";
    // Total 2 × 32000 + 68000 = 132000.
    sent.items = {{"Mchele kilo 25", 2, 32000}, {"Mafuta ya kupikia lita 20", 1, 68000}};
    sent.due = day(10);
    sent.sent = true;
    add(sent);

    Invoice partPaid;
    partPaid.customer = "Amina Said";
    partPaid.phone = "255713605447";
    partPaid.email = "amina.said@example.com";
    partPaid.items = {{"Sukari kilo 50", 1, 90000}};
    partPaid.due = day(5);
    partPaid.allowPartial = true;
    partPaid.minPartial = 10000;
    partPaid.sent = true;
    partPaid.reminderCount = 1;
    // The second payment is not counted, so paid is 40000 and the balance 50000.
    partPaid.payments = {{40000, "cash", "Ametanguliza nusu", _start - hours(50), true},
                         {10000, "mobile_money", "", _start - minutes(30), false}};
    add(partPaid);

    Invoice overdue;
    overdue.customer = "Baraka Massawe";
    overdue.phone = "255786220194";
    overdue.items = {{"Unga wa sembe kilo 10", 3, 15000}};
    // Due four days ago and unpaid, so it shows as overdue.
    overdue.due = day(-4);
    overdue.sent = true;
    overdue.reminderCount = 2;
    add(overdue);

    Invoice paid;
    paid.customer = "Rehema Kimaro";
    paid.phone = "255767941530";
    paid.language = "en";
    paid.items = {{"Sabuni na vocha", 5, 5500}};
    paid.due = day(-1);
    paid.sent = true;
    // One payment of exactly 5 × 5500 = 27500, so it shows as paid.
    paid.payments = {{27500, "mobile_money", "", _start - hours(40), true}};
    add(paid);

    Invoice cancelled;
    cancelled.customer = "Hassan Mfinanga";
    cancelled.phone = "255744102876";
    cancelled.items = {{"Mkate na maziwa", 10, 2500}};
    cancelled.due = day(3);
    cancelled.sent = true;
    // Cancelled wins over every other state.
    cancelled.cancelled = true;
    add(cancelled);

    Invoice draft;
    draft.customer = "Zawadi Lyimo";
    draft.phone = "255788534019";
    draft.items = {{"Mchele kilo 5", 4, 14000}, {"Sukari kilo 2", 4, 6000}};
    draft.due = day(14);
    draft.notes = "Malipo kabla ya mwisho wa mwezi.";
    // Never sent, so it shows as not sent.
    draft.reminders = false;
    add(draft);
}

const Invoice &Business::file(Invoice invoice)
{
    // The id and the number come from the same counter; the number is zero-padded to four digits,
    // so 7 gives INV-0007.
    invoice.id = "inv" + numbered(_idEpoch, _nextInvoice);
    char number[16];
    std::snprintf(number, sizeof number, "INV-%04lld", _nextInvoice++);
    invoice.number = number;
    // Inserted at the front; the returned reference holds only until the next insertion.
    _invoices.insert(_invoices.begin(), std::move(invoice));
    return _invoices.front();
}

Invoice *Business::invoiceById(const std::string &id)
{
    // Linear search by id.
    for (Invoice &invoice : _invoices)
        if (invoice.id == id)
            return &invoice;
    return nullptr;
}

std::string Business::invoiceState(const Invoice &invoice, const Call &call) const
{
    // The checks run in this order: cancelled, then paid (a positive total with no balance), then
    // overdue (due before today), part paid, and sent or open. An overdue invoice with part
    // payments therefore shows as overdue, and one totalling 0 is never paid.
    if (invoice.cancelled)
        return "cancelled";
    if (invoice.total() > 0 && invoice.balance() == 0)
        return "paid";
    if (dayKey(invoice.due) < dayKey(darTime(call.now)))
        return "overdue";
    if (invoice.paid() > 0)
        return "part_paid";
    return invoice.sent ? "sent" : "open";
}

std::string stateLabel(const std::string &state, const Call &call)
{
    // Any state not named here gets the "not sent" label.
    if (state == "cancelled")
        return call.say("Imeghairiwa", "Cancelled");
    if (state == "paid")
        return call.say("Imelipwa", "Paid");
    if (state == "overdue")
        return call.say("Imechelewa", "Overdue");
    if (state == "part_paid")
        return call.say("Imelipwa sehemu", "Part paid");
    if (state == "sent")
        return call.say("Imetumwa", "Sent");
    return call.say("Haijatumwa", "Not sent");
}

std::string Business::invoiceSummary(const Invoice &invoice, const Call &call) const
{
    // The list row of an invoice.
    const std::string state = invoiceState(invoice, call);
    return JsonObject()
        .text("id", invoice.id)
        .text("number", invoice.number)
        .text("customer_name", invoice.customer)
        .text("due_date", dayText(invoice.due, call.en))
        .number("total", invoice.total())
        .text("state", state)
        .text("state_label", stateLabel(state, call))
        .str();
}

std::string Business::invoiceJson(const Invoice &invoice, const Call &call) const
{
    const std::string state = invoiceState(invoice, call);
    std::vector<std::string> items;
    for (const Invoice::Item &item : invoice.items)
        items.push_back(JsonObject()
                            .text("description", item.description)
                            .number("quantity", item.quantity)
                            .number("unit_price", item.price)
                            .str());
    std::vector<std::string> payments;
    for (const Invoice::Paid &p : invoice.payments)
        payments.push_back(JsonObject()
                               .flag("counted", p.counted)
                               .number("amount", p.amount)
                               .text("method", p.method)
                               .text("note", p.note)
                               .text("at", iso(p.at))
                               .str());
    // The invoice link is built on the Host the app used.
    const std::string host = call.request.header("Host").value_or("127.0.0.1");
    return JsonObject()
        .text("id", invoice.id)
        .text("number", invoice.number)
        .text("customer_name", invoice.customer)
        .text("customer_phone", invoice.phone)
        .number("total", invoice.total())
        .text("state", state)
        .text("state_label", stateLabel(state, call))
        .number("paid", invoice.paid())
        .number("balance", invoice.balance())
        .text("due_date", dayText(invoice.due, call.en))
        .flag("allow_partial", invoice.allowPartial)
        .number("min_partial", invoice.minPartial)
        .flag("reminders", invoice.reminders)
        .number("reminder_count", invoice.reminderCount)
        .text("notes", invoice.notes)
        .text("url", "http://" + host + "/i/" + invoice.id)
        .flag("sent", invoice.sent)
        .flag("can_manage", true)
        .raw("items", array(items))
        .raw("payments", array(payments))
        .str();
}

Reply Business::invoices(const Call &call)
{
    // Without a status the list shows open invoices.
    const auto asked = call.query.find("status");
    const std::string filter = asked == call.query.end() ? "open" : asked->second;
    const std::tm today = darTime(call.now);
    long long openBalance = 0, openCount = 0, overdueBalance = 0, overdueCount = 0, paidMonth = 0;
    std::vector<std::string> items;
    for (const Invoice &invoice : _invoices) {
        const std::string state = invoiceState(invoice, call);
        // Open covers every state but paid and cancelled, overdue included.
        const bool open = state != "paid" && state != "cancelled";
        if (open) {
            openBalance += invoice.balance();
            ++openCount;
        }
        if (state == "overdue") {
            overdueBalance += invoice.balance();
            ++overdueCount;
        }
        // This month's income counts counted payments of the current local month.
        for (const Invoice::Paid &p : invoice.payments) {
            const std::tm at = darTime(p.at);
            if (p.counted && at.tm_year == today.tm_year && at.tm_mon == today.tm_mon)
                paidMonth += p.amount;
        }
        // "all" lists everything, "open" the open ones, any other value the invoices in that exact
        // state.
        if (filter == "all" || (filter == "open" && open) || filter == state)
            items.push_back(invoiceSummary(invoice, call));
    }
    return ok(JsonObject()
                  .raw("stats", JsonObject()
                                    .number("open_balance", openBalance)
                                    .number("open_count", openCount)
                                    .number("overdue_balance", overdueBalance)
                                    .number("overdue_count", overdueCount)
                                    .number("paid_month", paidMonth)
                                    .str())
                  .raw("items", array(items))
                  .flag("can_manage", true)
                  .number("minimum", 1000));
}

Reply Business::invoiceView(const Call &call)
{
    // An absent id finds nothing and gets the 404.
    const auto id = call.query.find("id");
    const Invoice *invoice = id == call.query.end() ? nullptr : invoiceById(id->second);
    if (!invoice)
        return refused(404, call.say("Ankara hii haipo.", "There is no such invoice."));
    return ok(JsonObject().raw("invoice", invoiceJson(*invoice, call)));
}

Invoice *Business::openInvoice(const Call &call, Reply &refusal)
{
    // Finds the invoice of the "id" field; paid and cancelled ones are refused with their own
    // message through refusal.
    Invoice *invoice = invoiceById(call.field("id"));
    if (!invoice) {
        refusal = refused(404, call.say("Ankara hii haipo.", "There is no such invoice."));
        return nullptr;
    }
    const std::string state = invoiceState(*invoice, call);
    if (state == "paid" || state == "cancelled") {
        refusal = refused(422, state == "paid" ? call.say("Ankara hii imeshalipwa.", "This invoice is paid already.")
                                               : call.say("Ankara hii imeghairiwa.", "This invoice is cancelled."));
        return nullptr;
    }
    return invoice;
}

Reply Business::invoiceSend(const Call &call)
{
    Reply refusal;
    Invoice *invoice = openInvoice(call, refusal);
    if (!invoice)
        return refusal;
    // The first send marks the invoice sent; each later one counts as a reminder.
    const bool reminder = invoice->sent;
    invoice->sent = true;
    if (reminder)
        ++invoice->reminderCount;
    const std::string to = " " + invoice->phone + ".";
    return ok(JsonObject().text("message", reminder ? call.say("Kikumbusho kimetumwa kwa", "A reminder went to") + to
                                                    : call.say("Ankara imetumwa kwa", "The invoice went to") + to));
}

Reply Business::invoiceRecord(const Call &call)
{
    Reply refusal;
    Invoice *invoice = openInvoice(call, refusal);
    if (!invoice)
        return refusal;
    const std::string typed = call.field("amount");
    // An empty amount has its own message, apart from one that is not a positive number.
    if (typed.empty())
        return refused(422, call.say("Weka kiasi.", "Enter the amount."));
    const std::optional<long long> amount = wholeNumber(typed);
    if (!amount || *amount <= 0)
        return refused(422, call.say("Weka kiasi kikubwa kuliko 0.", "Enter an amount above 0."));
    std::string method = call.field("method");
    // Any method other than these two is recorded as cash.
    if (method != "bank" && method != "mobile_money_other")
        method = "cash";
    // The amount recorded is capped at the balance, while the message repeats the typed amount: a
    // balance of 50000 with 60000 typed records 50000 and the invoice becomes paid.
    invoice->payments.push_back({std::min(*amount, invoice->balance()), method, call.field("note"), call.now, true});
    return ok(JsonObject().text("message", call.say("Malipo ya ", "A payment of ") + moneyText(*amount) +
                                               call.say(" yamerekodiwa.", " was recorded.")));
}

Reply Business::invoiceCancel(const Call &call)
{
    Reply refusal;
    Invoice *invoice = openInvoice(call, refusal);
    if (!invoice)
        return refusal;
    // Cancelling keeps payments already recorded.
    invoice->cancelled = true;
    return ok(JsonObject().text("message", call.say("Ankara imeghairiwa.", "The invoice was cancelled.")));
}

Reply Business::invoiceCreate(const Call &call)
{
    Invoice invoice;
    // A customer name is the only required field.
    invoice.customer = call.field("customer_name");
    if (invoice.customer.empty())
        return refused(422, call.say("Weka jina la mteja.", "Enter the customer's name."));
    invoice.phone = call.field("customer_phone");
    invoice.email = call.field("customer_email");
    invoice.language = call.field("language") == "en" ? "en" : "sw";
    // The items field is the raw JSON list FieldReader kept; each object in it is read on its own,
    // and a quantity or price that is not digits becomes 0.
    for (const std::string &text : objectsOf(call.field("items"))) {
        const std::map<std::string, std::string> item = FieldReader(text).fields();
        const auto field = [&item](const char *key) {
            const auto it = item.find(key);
            return it == item.end() ? std::string() : it->second;
        };
        invoice.items.push_back({field("description"), wholeNumber(field("quantity")).value_or(0),
                                 wholeNumber(field("price")).value_or(0)});
    }
    // Without a readable due date the invoice is due a week from now.
    invoice.due = parseDay(call.field("due_date")).value_or(darTime(call.now + std::chrono::hours(24 * 7)));
    invoice.notes = call.field("notes");
    // Flags count as set only when sent as "1".
    invoice.allowPartial = call.field("allow_partial") == "1";
    invoice.minPartial = wholeNumber(call.field("min_partial")).value_or(0);
    invoice.reminders = call.field("reminders") == "1";
    invoice.sent = call.field("send_now") == "1";
    const bool sent = invoice.sent;
    // The number is read from the filed copy, since the local invoice was moved away.
    const std::string number = file(std::move(invoice)).number;
    return ok(JsonObject().text("message", sent ? call.say("Ankara " + number + " imetumwa kwa SMS.",
                                                           "Invoice " + number + " went out by SMS.")
                                                : call.say("Ankara " + number + " imehifadhiwa.",
                                                           "Invoice " + number + " was saved.")));
}

// ------------------------------------------- payment links and contribution drives

void Business::addSampleLinksAndDrives()
{
    using namespace std::chrono;
    // Each link takes the next id and goes to the front.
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
    // An empty currency makes linkJson leave the currency out.
    link("Usajili wa klabu ya vitabu", "fixed", 15000, "", 2, true); // sent without "currency"
    link("Sadaka ya Jumapili", "custom", std::nullopt, "TZS", 12, true);
    link("Oda ya keki ya harusi", "dynamic", std::nullopt, "TZS", 1, true);
    // The front is the dynamic link just added, which gets its range here.
    _links.front().from = 10000;
    _links.front().to = 50000;
    link("Ada ya shule, muhula wa kwanza", "fixed", 5000, "TZS", 3, true);

    // A closed drive with gifts but no pledges.
    Drive closed;
    closed.id = "d" + std::to_string(_nextDrive++);
    closed.title = "Msiba wa Mzee Said";
    closed.open = false;
    closed.gifts = {{"Amina Said", "M-Pesa", 50000, _start - hours(24 * 20)},
                    {"Joseph Mollel", "Tigo Pesa", 30000, _start - hours(24 * 19)}};
    // Inserted at the front, like every drive after it.
    _drives.insert(_drives.begin(), closed);

    Drive wedding;
    wedding.id = "d" + std::to_string(_nextDrive++);
    wedding.title = "Harusi ya Amina na Juma";
    wedding.story = "Tuchangie harusi ya Amina na Juma, Machi mwakani.";
    wedding.target = 2000000;
    wedding.minAmount = 5000;
    // Each pledge takes the next pledge id and starts without a reminder.
    const auto pledge = [this](std::string name, std::string phone, long long amount, long long paid) {
        return Pledge{_nextPledge++, std::move(name), std::move(phone), amount, paid, std::nullopt};
    };
    // A paid, a part-paid and an unpaid pledge, and one without a phone.
    wedding.pledges = {pledge("Juma Mwakyusa", "255754318062", 200000, 200000),
                       pledge("Baraka Massawe", "255786220194", 150000, 50000),
                       pledge("Rehema Kimaro", "255767941530", 100000, 0),
                       pledge("Hassan Mfinanga", "", 50000, 0)}; // no phone: no WhatsApp reminder
    // Gifts are stored oldest first; driveJson lists them newest first.
    wedding.gifts = {{"Juma Mwakyusa", "M-Pesa", 200000, _start - hours(30)},
                     {"Baraka Massawe", "Airtel Money", 50000, _start - hours(6)},
                     {"Zawadi Lyimo", "M-Pesa", 25000, _start - minutes(40)}};
    _drives.insert(_drives.begin(), wedding);
}

std::string Business::linkJson(const Link &link, const Call &call) const
{
    JsonObject out;
    // Only the amounts the link's type sets go out.
    out.number("id", link.id).text("description", link.description).text("type", link.type);
    if (link.amount)
        out.number("amount", *link.amount);
    if (link.from)
        out.number("min_amount", *link.from);
    if (link.to)
        out.number("max_amount", *link.to);
    // An empty currency is left out.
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
    // Anyone may make links; only the owner may delete them.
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
    // Any type other than dynamic or custom is treated as fixed.
    link.type = call.field("type");
    if (link.type != "dynamic" && link.type != "custom")
        link.type = "fixed";
    // A fixed link needs an amount of at least 1000.
    if (link.type == "fixed") {
        link.amount = wholeNumber(call.field("amount"));
        if (!link.amount || *link.amount < 1000)
            return refused(422, call.say("Kiasi cha chini ni TSh 1,000.", "The smallest amount is TSh 1,000."));
    } else if (link.type == "dynamic") {
        link.from = wholeNumber(call.field("min_amount"));
        link.to = wholeNumber(call.field("max_amount"));
        if (!link.from || !link.to || *link.from > *link.to)
            return refused(422, call.say("Weka kiasi cha kuanzia na cha mwisho.", "Enter the lowest and the highest amount."));
    }
    // New links always carry TZS.
    link.currency = "TZS";
    link.id = _nextLink++;
    _links.insert(_links.begin(), link);
    return ok(JsonObject().number("id", link.id).text("message", call.say("Link imetengenezwa.", "The link was made.")));
}

Reply Business::linkDelete(const Call &call)
{
    // The permission is checked before the id.
    if (!managesDrives(call))
        return refused(403, call.say("Huna ruhusa ya kufuta link.", "You may not delete links."));
    const std::string id = call.field("id");
    // Ids are compared as decimal text, so "041" does not find link 41.
    const auto found = std::find_if(_links.begin(), _links.end(),
                                    [&id](const Link &link) { return std::to_string(link.id) == id; });
    if (found == _links.end())
        return refused(404, call.say("Link hii haipo.", "There is no such link."));
    _links.erase(found);
    return ok(JsonObject().text("message", call.say("Link imefutwa.", "The link was deleted.")));
}

Business::Drive *Business::driveById(const std::string &id)
{
    // Linear search by id.
    for (Drive &drive : _drives)
        if (drive.id == id)
            return &drive;
    return nullptr;
}

std::string Business::driveJson(const Drive &drive, const Call &call, bool whole) const
{
    // raised sums the gifts; pledge_left sums what each pledge still owes.
    long long raised = 0, left = 0;
    for (const Gift &gift : drive.gifts)
        raised += gift.amount;
    for (const Pledge &pledge : drive.pledges)
        left += pledge.balance();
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
    // The list form stops here, without pledges, gifts or links.
    if (!whole)
        return out.str();
    std::vector<std::string> pledges;
    for (const Pledge &pledge : drive.pledges) {
        const bool paid = pledge.balance() == 0;
        // A pledge with nothing left is paid, with something paid part paid, else pledged.
        const std::string state = paid ? "paid" : pledge.paid > 0 ? "part_paid" : "pledged";
        const std::string label = paid ? call.say("Imelipwa", "Paid")
                                  : pledge.paid > 0 ? call.say("Imelipwa sehemu", "Part paid")
                                                    : call.say("Ameahidi", "Pledged");
        std::string whatsapp;
        // The reminder link is only made for an unpaid pledge that has a phone.
        if (!pledge.phone.empty() && !paid) {
            // "Hello, a reminder of your pledge: <link>", its blanks and marks encoded.
            const std::string text = call.say("Habari, kumbusho la ahadi yako: ", "Hello, a reminder of your pledge: ") +
                                     host + "/m/" + drive.id + "/" + std::to_string(pledge.id);
            whatsapp = "https://wa.me/" + pledge.phone + "?text=";
            static const char hex[] = "0123456789ABCDEF";
            // Letters, digits and -_.~ stay as they are and every other byte becomes %XX in
            // upper-case hex, so a space gives %20 and ':' gives %3A.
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
    // Stored oldest first and sent newest first.
    for (auto gift = drive.gifts.rbegin(); gift != drive.gifts.rend(); ++gift) // newest first
        gifts.push_back(JsonObject()
                            .text("name", gift->name)
                            .text("method", gift->method)
                            .text("state_label", call.say("Imepokelewa", "Received"))
                            .text("at", iso(gift->at))
                            .number("amount", gift->amount)
                            .str());
    return out.text("url", host + "/m/" + drive.id)
        .flag("can_manage", managesDrives(call))
        .raw("pledge_list", array(pledges))
        .raw("gifts_list", array(gifts))
        .str();
}

Reply Business::drives(const Call &call)
{
    const auto asked = call.query.find("status");
    // Without a status only open drives are listed; "all" lists every drive, and any other value
    // the closed ones.
    const std::string status = asked == call.query.end() ? "open" : asked->second;
    std::vector<std::string> items;
    for (const Drive &drive : _drives)
        if (status == "all" || (status == "open") == drive.open)
            items.push_back(driveJson(drive, call, false));
    return ok(JsonObject().raw("items", array(items)).flag("can_manage", managesDrives(call)).number("minimum", 1000));
}

Reply Business::driveCreate(const Call &call)
{
    // Only the owner starts drives.
    if (!managesDrives(call))
        return refused(403, call.say("Huna ruhusa ya kuanzisha mchango.", "You may not start a drive."));
    Drive drive;
    drive.title = call.field("title");
    if (drive.title.empty())
        return refused(422, call.say("Weka jina la mchango.", "Enter the drive's name."));
    const std::string ends = call.field("ends_on");
    // The last day is optional but must read as a day when given.
    if (!ends.empty() && !parseDay(ends))
        return refused(422, call.say("Siku ya mwisho haieleweki.", "The last day could not be read."));
    drive.story = call.field("description");
    // A target or minimum that is not digits becomes 0.
    drive.target = wholeNumber(call.field("target")).value_or(0);
    drive.minAmount = wholeNumber(call.field("min_amount")).value_or(0);
    drive.endsOn = ends;
    drive.showNames = call.field("show_names") == "1";
    drive.showAmounts = call.field("show_amounts") == "1";
    drive.language = call.field("language") == "en" ? "en" : "sw";
    drive.id = "d" + std::to_string(_nextDrive++);
    _drives.insert(_drives.begin(), drive);
    return ok(JsonObject().text("id", drive.id).text("message", call.say("Mchango umeanzishwa.", "The drive has started.")));
}

Reply Business::driveView(const Call &call)
{
    const auto id = call.query.find("id");
    // An absent id finds nothing and gets the 404.
    const Drive *drive = id == call.query.end() ? nullptr : driveById(id->second);
    if (!drive)
        return refused(404, call.say("Mchango huu haupo.", "There is no such drive."));
    return ok(JsonObject().raw("drive", driveJson(*drive, call, true)));
}

Reply Business::driveAction(const Call &call)
{
    // A missing drive is refused before the permission check.
    Drive *drive = driveById(call.field("id"));
    if (!drive)
        return refused(404, call.say("Mchango huu haupo.", "There is no such drive."));
    if (!managesDrives(call))
        return refused(403, call.say("Huna ruhusa ya kusimamia mchango huu.", "You may not manage this drive."));
    const std::string action = call.field("action");
    const auto done = [&call](std::string_view sw, std::string_view en) {
        return ok(JsonObject().text("message", call.say(sw, en)));
    };
    // The pledge named by the "pledge" field, if any, is looked up once for all actions.
    const auto pledge = std::find_if(drive->pledges.begin(), drive->pledges.end(), [&call](const Pledge &p) {
        return std::to_string(p.id) == call.field("pledge");
    });
    const bool hasPledge = pledge != drive->pledges.end();
    const bool moneyIn = action == "record";
    // A closed drive still takes recorded gifts, reopening and removing pledges; every other
    // action is refused.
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
    // Counts the pledges still owing; nothing is stored.
    if (action == "remind_all") {
        long long sent = 0;
        for (const Pledge &p : drive->pledges)
            sent += p.balance() > 0 ? 1 : 0;
        const std::string n = std::to_string(sent);
        return done("Vikumbusho " + n + " vimetumwa.", n + " reminders went out.");
    }
    // One reminder per pledge per local day.
    if (action == "remind") {
        if (!hasPledge)
            return refused(404, call.say("Ahadi hii haipo.", "There is no such pledge."));
        const std::tm today = darTime(call.now);
        if (pledge->reminded && sameDay(*pledge->reminded, today))
            return refused(429, call.say("Umeshamkumbusha leo.", "A reminder went to this person today already."));
        pledge->reminded = today;
        return done("Kikumbusho kimetumwa kwa " + pledge->name + ".", "A reminder went to " + pledge->name + ".");
    }
    // A new pledge needs a name and a positive amount; its phone may be empty.
    if (action == "pledge_add") {
        const std::optional<long long> amount = wholeNumber(call.field("amount"));
        if (call.field("name").empty())
            return refused(422, call.say("Weka jina la aliyeahidi.", "Enter the name of the person."));
        if (!amount || *amount <= 0)
            return refused(422, call.say("Weka kiasi alichoahidi.", "Enter the amount pledged."));
        drive->pledges.push_back({_nextPledge++, call.field("name"), call.field("phone"), *amount, 0, std::nullopt});
        return done("Ahadi imeongezwa.", "The pledge was added.");
    }
    // A pledge with anything paid cannot be removed.
    if (action == "pledge_remove") {
        if (!hasPledge)
            return refused(404, call.say("Ahadi hii haipo.", "There is no such pledge."));
        if (pledge->paid > 0)
            return refused(422, call.say("Ahadi iliyolipwa haiwezi kuondolewa.", "A pledge with payments stays."));
        drive->pledges.erase(pledge);
        return done("Ahadi imeondolewa.", "The pledge was removed.");
    }
    // A gift needs a positive amount.
    if (action == "record") {
        const std::optional<long long> amount = wholeNumber(call.field("amount"));
        if (!amount || *amount <= 0)
            return refused(422, call.say("Weka kiasi kikubwa kuliko 0.", "Enter an amount above 0."));
        const std::string method = call.field("method");
        // bank and other mobile money get their own labels, anything else is cash.
        const std::string how = method == "bank"                 ? call.say("Benki", "Bank")
                                : method == "mobile_money_other" ? call.say("Pesa ya simu", "Mobile money")
                                                                 : call.say("Taslimu", "Cash");
        std::string name = call.field("name");
        // Naming a pledge credits the gift to it and takes the pledge's name; paid may then pass
        // the pledged amount, whose balance stays at 0.
        if (!call.field("pledge").empty()) {
            if (!hasPledge)
                return refused(404, call.say("Ahadi hii haipo.", "There is no such pledge."));
            pledge->paid += *amount;
            name = pledge->name;
        }
        drive->gifts.push_back({name, how, *amount, call.now});
        return done("Mchango wa " + moneyText(*amount) + " umerekodiwa.", "A gift of " + moneyText(*amount) + " was recorded.");
    }
    return refused(422, call.say("Kitendo hiki hakijulikani.", "Unknown action."));
}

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
    // Thirty customers, one per name.
    const std::size_t count = std::size(names);
    for (std::size_t i = 0; i < count; ++i) {
        Customer c;
        // Keys from cu1000 upward.
        c.key = "cu" + std::to_string(1000 + i);
        c.name = names[i];
        // Nine digits from 712000000 upward, spread by the multiplier: customer 0 gets 712000000.
        const std::string digits = std::to_string(712000000 + (i * 7919331) % 87999999);
        // The four ways a number is written rotate with the index.
        switch (i % 4) {
        case 0: c.phone = "255" + digits; break;
        case 1: c.phone = "0" + digits.substr(0, 3) + " " + digits.substr(3, 3) + " " + digits.substr(6); break;
        case 2: c.phone = "+255 " + digits.substr(0, 3) + " " + digits.substr(3); break;
        default: c.phone = "0" + digits; break;
        }
        // Between 1 and 17 orders, each of a steady amount.
        c.orders = static_cast<long long>(1 + (i * 5) % 17);
        c.spent = c.orders * static_cast<long long>(1500 + (i * 2750) % 48000);
        c.joined = _start - hours(24 * static_cast<long long>(40 + (i * 13) % 300));
        c.last = _start - hours(static_cast<long long>(3 + (i * 37) % 900));
        _customers.push_back(std::move(c));
    }
    // Fixed indexes get the special cases the comment above lists.
    _customers[1].email = "amina.said@example.com";
    _customers[3].orders = 1;
    _customers[3].spent = 7000;
    _customers[6].phone = "0712 3456"; // 8 digits: no call, no WhatsApp
    _customers[9].inactive = true;
}

Reply Business::customers(const Call &)
{
    // total_revenue adds every customer's spending.
    std::vector<std::string> items;
    long long revenue = 0;
    for (const Customer &c : _customers) {
        revenue += c.spent;
        JsonObject item;
        item.text("key", c.key).text("name", c.name).text("phone", c.phone);
        // Only customers with an e-mail send one.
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
    // Only "active" and "inactive" are accepted.
    const std::string status = call.field("status");
    if (status != "active" && status != "inactive")
        return refused(422, call.say("Hali hii haijulikani.", "That status is not known."));
    for (Customer &c : _customers) {
        if (c.key != call.field("key"))
            continue;
        c.inactive = status == "inactive";
        // A customer without a name is named by phone in the message.
        const std::string who = c.name.empty() ? c.phone : c.name;
        return ok(JsonObject().text("message", c.inactive ? call.say(who + " sasa si hai.", who + " is now inactive.")
                                                          : call.say(who + " sasa yuko hai.", who + " is active again.")));
    }
    return refused(404, call.say("Mteja huyu hayupo.", "There is no such customer."));
}

// The smallest amount a recurring plan may ask for.
constexpr long long smallestPlan = 1000;

// The frequencies a plan may have, with their labels.
const std::pair<const char *, std::pair<const char *, const char *>> frequencies[] = {
    {"week", {"Kila wiki", "Every week"}},
    {"month", {"Kila mwezi", "Every month"}},
    {"quarter", {"Kila miezi 3", "Every 3 months"}},
};

// An unknown key comes back as it is, which recurringCreate uses to spot it.
std::string frequencyLabel(const std::string &key, const Call &call)
{
    for (const auto &[known, label] : frequencies)
        if (key == known)
            return call.say(label.first, label.second);
    return key;
}

std::string planStatusLabel(const std::string &status, const Call &call)
{
    // Any status not named here reads as ended.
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
    // Weeks are added to the day of the month and months to the month, then timegm normalizes.
    // From the 31st, one month on into a 30-day month becomes the 1st of the month after.
    std::tm day = from;
    if (frequency == "week")
        day.tm_mday += 7 * steps;
    else
        day.tm_mon += (frequency == "quarter" ? 3 : 1) * steps;
    const std::time_t at = timegm(&day);
    std::tm out{};
    gmtime_r(&at, &out);
    return out;
}

// A text as a URI component (the service's WhatsApp links).
std::string uriComponent(std::string_view text)
{
    // Keeps letters, digits and -_.!~*'() and writes every other byte as %XX.
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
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

void Business::addSampleRecurring()
{
    using namespace std::chrono;
    // Plan days count from the start's local day.
    const std::tm today = darTime(_start);
    // Each plan's dues are one per status given, a frequency step apart from its start.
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
        _recurring.insert(_recurring.begin(), std::move(plan));
    };
    // An ended plan that was paid three times.
    add("Hassan Mfinanga", "255744102876", "Mchango wa harusi", 50000, "month", "ended", -3, 3,
        {"paid", "paid", "paid"});
    add("Rehema Kimaro", "255767941530", "Bima ya afya", 25000, "month", "paused", -2, std::nullopt,
        {"paid", "paid", "open"});
    add("Baraka Massawe", "0786 220 194", "Maziwa kila wiki", 7000, "week", "pending", 1, std::nullopt, {});
    add("Amina Said", "255713605447", "Kodi ya kibanda", 80000, "month", "active", -3, 12,
        {"paid", "missed", "paid", "open"});
    // The front is the plan just added; its last due is marked waiting.
    _recurring.front().dues.back().waiting = true;
    add("Juma Mwakyusa", "255754318062", "Ada ya shule, Kidato cha 2", 150000, "month", "active", -2, 10,
        {"paid", "paid", "open"});
}

RecurringPlan *Business::recurringById(const std::string &id)
{
    // Linear search by id.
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
    // Only an active plan shows its next due.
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
    // The phone as digits with a leading 0 turned into 255, for the chat link.
    std::string digits;
    for (const char c : plan.phone)
        if (c >= '0' && c <= '9')
            digits += c;
    if (digits.size() == 10 && digits[0] == '0')
        digits = "255" + digits.substr(1);
    // The invitation's language is the plan's, not the call's.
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
    // total_payments is null for a plan that runs until stopped.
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
    // Without a "show" value the active plans are listed.
    const std::string filter = asked == call.query.end() ? "active" : asked->second;
    const std::tm today = darTime(call.now);
    long long active = 0, expected = 0, received = 0, missedCount = 0, missedAmount = 0;
    std::vector<std::string> items;
    for (const RecurringPlan &plan : _recurring) {
        if (plan.status == "active") {
            ++active;
            const RecurringPlan::Due *next = plan.next();
            // expected adds active plans whose next open due falls in the current local month.
            if (next && next->day.tm_year == today.tm_year && next->day.tm_mon == today.tm_mon)
                expected += plan.amount;
        }
        // received adds paid dues of the current month across every plan.
        for (const RecurringPlan::Due &due : plan.dues)
            if (due.status == "paid" && due.day.tm_year == today.tm_year && due.day.tm_mon == today.tm_mon)
                received += plan.amount;
        missedCount += plan.count("missed");
        missedAmount += plan.count("missed") * plan.amount;
        // "all" lists every plan, "missed" those with a missed due, any other value those with
        // that status.
        const bool listed = filter == "all" || (filter == "missed" ? plan.count("missed") > 0 : filter == plan.status);
        if (listed)
            items.push_back(recurringSummary(plan, call));
    }
    std::vector<std::string> offered;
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
    // An absent id finds nothing and gets the 404.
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
    // A reference to the status, read before any change below.
    const std::string &status = plan->status;
    // Inviting only works while waiting and changes nothing.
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
    // Stop ends a plan from any state but ended.
    if (action == "stop" && (status == "pending" || status == "active" || status == "paused")) {
        plan->status = "ended";
        return acceptedLater(call.say("Mpango umeachwa kabisa.", "The plan was stopped for good."));
    }
    // Any action that does not fit the plan's status is refused.
    return refusedLater(call, "Mpango huu hauwezi kufanya hivyo sasa.", "This plan cannot do that now.");
}

Reply Business::recurringCreate(const Call &call)
{
    RecurringPlan plan;
    plan.customer = call.field("customer_name");
    if (plan.customer.empty())
        return refusedLater(call, "Weka jina la mteja.", "Enter the customer's name.");
    plan.phone = call.field("customer_phone");
    // At least nine digits in the phone.
    if (std::count_if(plan.phone.begin(), plan.phone.end(), [](char c) { return c >= '0' && c <= '9'; }) < 9)
        return refusedLater(call, "Weka namba ya simu ya mteja.", "Enter the customer's phone number.");
    plan.description = call.field("description");
    const std::optional<long long> amount = wholeNumber(call.field("amount"));
    if (!amount || *amount < smallestPlan)
        return refusedLater(call, "Kiasi cha chini ni " + moneyText(smallestPlan) + ".",
                            "The smallest amount is " + moneyText(smallestPlan) + ".");
    plan.amount = *amount;
    plan.frequency = call.field("frequency");
    // The frequency must be one of the known keys.
    if (frequencyLabel(plan.frequency, call) == plan.frequency)
        return refusedLater(call, "Chagua ratiba.", "Choose how often.");
    const std::optional<std::tm> start = parseDay(call.field("start_on"));
    // The first day must read as a day and be today or later.
    if (!start || dayKey(*start) < dayKey(darTime(call.now)))
        return refusedLater(call, "Tarehe ya kwanza si sahihi.", "The first date is not right.");
    plan.start = *start;
    const std::string total = call.field("total_payments");
    // The number of payments is optional but, when given, must be digits and not zero.
    if (!total.empty()) {
        plan.total = wholeNumber(total);
        if (!plan.total || *plan.total == 0)
            return refusedLater(call, "Idadi ya malipo si sahihi.", "The number of payments is not right.");
    }
    plan.language = call.field("language") == "en" ? "en" : "sw";
    // A new plan has no dues, so it shows no next due.
    plan.id = "rp" + numbered(_idEpoch, _nextRecurring++);
    const bool sms = call.field("send_sms") == "1";
    const std::string who = plan.customer;
    _recurring.insert(_recurring.begin(), std::move(plan));
    return acceptedLater(sms ? call.say("Mpango umehifadhiwa. " + who + " amepata SMS ya kukubali.",
                                        "Plan saved. " + who + " got an SMS to agree.")
                             : call.say("Mpango umehifadhiwa. Tuma kiungo chake kwa " + who + ".",
                                        "Plan saved. Send its link to " + who + "."));
}

// ------------------------------------------- pay-in-parts plans and loyalty

// "2026-03-09", as plans carry their days.
std::string isoDay(const std::tm &day)
{
    // The day's fields as YYYY-MM-DD.
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
    return text;
}

// Whether `text` holds `part`, letter case aside.
bool holds(const std::string &text, const std::string &part)
{
    // Case-insensitive substring test.
    return lowered(text).find(lowered(part)) != std::string::npos;
}

void Business::addSamplePlans()
{
    using namespace std::chrono;
    // A local day a number of days from the start.
    const auto day = [this](int fromToday) { return darTime(_start + hours(24) * fromToday); };
    // One plan in each state; every other one with a numeric id.
    struct Sample {
        const char *item, *name, *phone;
        long long total, paid;
        int due; // days from today
        const char *note;
        bool collected, cancelled, expired;
    };
    // One sample per state, from active to expired.
    const Sample samples[] = {
        {"Redio na spika", "Salma Rajabu", "255715877302", 95000, 0, 30, "", false, false, false},
        {"Jiko la gesi", "Zawadi Lyimo", "255788534019", 210000, 30000, -75, "", false, false, true},
        {"Kitanda 5x6", "Hassan Mfinanga", "255744102876", 420000, 60000, 25, "", false, true, false},
        {"Simu janja", "Rehema Kimaro", "255767941530", 350000, 350000, -20, "", true, false, false},
        {"Sofa seti", "Baraka Massawe", "255786220194", 900000, 900000, 10, "", false, false, false},
        {"Friji ndogo", "Amina Said", "255713605447", 480000, 120000, -6, "", false, false, false},
        {"TV ya inchi 43", "Juma Mwakyusa", "255754318062", 650000, 250000, 40, "Rangi nyeusi", false, false, false},
    };
    for (const Sample &sample : samples) {
        Plan plan;
        // Odd counts get numeric ids, so the first, third, fifth and seventh plans are numeric.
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

void Business::numberPlan(Plan &plan, bool numeric)
{
    // A numeric id is 100 plus the count; any other gets "pp" and the business's numbered form.
    // The code pads the count to four digits, so 3 gives LP-0003, and the counter then moves on.
    plan.numericId = numeric;
    plan.id = numeric ? std::to_string(100 + _nextPlan) : "pp" + numbered(_idEpoch, _nextPlan);
    char code[16];
    std::snprintf(code, sizeof code, "LP-%04lld", _nextPlan++);
    plan.code = code;
}

std::string Business::planStatus(const Plan &plan, const Call &call) const
{
    // The checks run in this order: cancelled, collected, fully paid, expired, then late or active
    // by the due day. A fully paid plan past its due day is therefore completed.
    if (plan.cancelled)
        return "cancelled";
    if (plan.collected)
        return "collected";
    if (plan.total > 0 && plan.left() == 0)
        return "completed";
    if (plan.expired)
        return "expired";
    return dayKey(plan.due) < dayKey(darTime(call.now)) ? "late" : "active";
}

std::string Business::planJson(const Plan &plan, const Call &call) const
{
    const std::string status = planStatus(plan, call);
    const bool open = status == "active" || status == "late";
    // The labels line up with the status words below by index.
    const std::pair<const char *, const char *> labels[] = {
        {"Analipa", "Paying"},     {"Muda umepita", "Past due"}, {"Amemaliza", "Fully paid"},
        {"Amechukua", "Collected"}, {"Umesitishwa", "Cancelled"}, {"Umekwisha", "Expired"}};
    const char *const words[] = {"active", "late", "completed", "collected", "cancelled", "expired"};
    std::string label;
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
    // Without a "show" value the open plans are listed.
    const std::string filter = show == call.query.end() ? "open" : show->second;
    const auto q = call.query.find("q");
    const std::string search = q == call.query.end() ? std::string() : q->second;
    long long open = 0, ready = 0, overdue = 0, collected = 0, toCome = 0;
    std::vector<std::string> plans;
    for (const Plan &plan : _plans) {
        const std::string status = planStatus(plan, call);
        const bool paying = status == "active" || status == "late";
        // Each test adds 1 or 0.
        open += paying;
        ready += status == "completed";
        overdue += status == "late";
        collected += status == "collected";
        if (paying)
            toCome += plan.left();
        const bool shown = filter == "all" || (filter == "open" && paying) || (filter == "ready" && status == "completed") ||
                           (filter == "overdue" && status == "late") || (filter == "collected" && status == "collected");
        // The search matches name, phone or item case-insensitively; a number typed with a leading
        // 0 also matches through its international digits.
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
    Plan *plan = nullptr;
    // The last plan with that id is the one changed.
    for (Plan &each : _plans)
        if (each.id == call.field("id"))
            plan = &each;
    if (!plan)
        return refused(404, call.say("Mpango huu haupo.", "There is no such plan."));
    const std::string status = planStatus(*plan, call);
    const bool open = status == "active" || status == "late";
    const std::string action = call.field("action");
    // The refusal for plans that take no more money, made once for the actions below.
    const Reply closed = refused(422, call.say("Mpango huu haupokei malipo tena.", "This plan takes no more payments."));
    if (action == "cash") {
        if (!open)
            return closed;
        const std::optional<long long> amount = wholeNumber(call.field("amount"));
        if (!amount || *amount <= 0)
            return refused(422, call.say("Weka kiasi kwa tarakimu.", "Enter the amount in digits."));
        // Cash is capped at the total, so overpaying completes the plan.
        plan->paid = std::min(plan->total, plan->paid + *amount);
        if (plan->left() == 0)
            return ok(JsonObject().text("message", call.say("Amemaliza kulipa: mkabidhi " + plan->item + ".",
                                                            "Paid in full: hand over the " + plan->item + ".")));
        return ok(JsonObject().text("message", call.say("Taslimu imerekodiwa. Imebaki ", "Cash recorded. Left: ") +
                                                   moneyText(plan->left()) + "."));
    }
    if (action == "remind") {
        if (!open)
            return closed;
        return ok(JsonObject().text("message", call.say("Kikumbusho kimetumwa kwa ", "A reminder went to ") + plan->phone + "."));
    }
    // A new due day must come after today.
    if (action == "extend") {
        if (!open)
            return closed;
        const std::optional<std::tm> due = parseDay(call.field("due_date"));
        if (!due || dayKey(*due) <= dayKey(darTime(call.now)))
            return refused(422, call.say("Chagua siku ijayo.", "Pick a day after today."));
        plan->due = *due;
        return ok(JsonObject().text("message", call.say("Muda umeongezwa hadi ", "More time given, until ") +
                                                   dayText(*due, call.en) + "."));
    }
    // Only a fully paid plan can be marked collected.
    if (action == "collected") {
        if (status != "completed")
            return refused(422, call.say("Mpango huu bado haujalipwa wote.", "This plan is not fully paid yet."));
        plan->collected = true;
        return ok(JsonObject().text("message", call.say("Imewekwa: mteja amechukua bidhaa.", "Marked: the customer took the item.")));
    }
    // A plan can be cancelled while open or fully paid.
    if (action == "cancel") {
        if (!open && status != "completed")
            return closed;
        plan->cancelled = true;
        return ok(JsonObject().text("message", call.say("Mpango umesitishwa.", "The plan was cancelled.")));
    }
    return refused(422, call.say("Kitendo hiki hakijulikani.", "Unknown action."));
}

Reply Business::partsCreate(const Call &call)
{
    Plan plan;
    plan.name = call.field("name");
    plan.phone = call.field("phone");
    plan.item = call.field("item");
    if (plan.name.empty() || plan.item.empty())
        return refused(422, call.say("Weka jina la mteja na bidhaa.", "Enter the customer's name and the item."));
    // The phone must come out as twelve digits in international form.
    if (phoneDigits(plan.phone).size() != 12)
        return refused(422, call.say("Weka namba sahihi ya simu.", "Enter a valid phone number."));
    const std::optional<long long> total = wholeNumber(call.field("total"));
    if (!total || *total <= 0)
        return refused(422, call.say("Weka bei kwa tarakimu.", "Enter the price in digits."));
    plan.total = *total;
    const std::string cash = call.field("cash_now");
    // Cash now is optional, 0 when empty, and must stay below the price.
    const std::optional<long long> now = cash.empty() ? std::optional<long long>(0) : wholeNumber(cash);
    if (!now || *now >= plan.total)
        return refused(422, call.say("Taslimu ya sasa iwe chini ya bei.", "Cash now must be below the price."));
    plan.paid = *now;
    const std::string smallest = call.field("min_payment");
    // The smallest part is only checked to be digits; it is not stored.
    if (!smallest.empty() && !wholeNumber(smallest))
        return refused(422, call.say("Awamu ndogo iwe kwa tarakimu.", "Enter the smallest part in digits."));
    const std::optional<std::tm> due = parseDay(call.field("due_date"));
    if (!due || dayKey(*due) <= dayKey(darTime(call.now)))
        return refused(422, call.say("Chagua siku ijayo.", "Pick a day after today."));
    plan.due = *due;
    // New plans always get a text id.
    numberPlan(plan, false);
    const std::string to = plan.phone;
    _plans.insert(_plans.begin(), std::move(plan));
    return ok(JsonObject().text("message", call.say("Mpango umeanza. Link imetumwa kwa " + to + ".",
                                                    "The plan started. The link went to " + to + ".")));
}

bool Business::cardReady(const Card &card) const
{
    // Points mode needs 100 points; stamp mode the number of stamps the programme asks for.
    return _loyalty.points ? card.points >= 100 : card.stamps >= _loyalty.needed;
}

std::string Business::cardJson(const Card &card, const Call &call) const
{
    JsonObject out;
    out.text("name", card.name).text("phone", card.phone);
    // The progress text depends on the mode and, for stamps, on whether the reward is ready.
    if (_loyalty.points) {
        out.text("progress", call.say("Pointi ", "Points: ") + std::to_string(card.points));
    } else if (cardReady(card)) {
        out.text("progress", call.say("Zawadi iko tayari", "The reward is ready"));
    } else {
        out.text("progress", call.say("Alama ", "") + std::to_string(card.stamps) + call.say(" kati ya ", " of ") +
                                 std::to_string(_loyalty.needed) + call.say("", " stamps"));
    }
    out.number("visits", card.visits).number("spent", card.spent).flag("ready", cardReady(card));
    if (_loyalty.points)
        out.number("points", card.points);
    else
        out.number("stamps", card.stamps);
    return out.str();
}

std::string Business::loyaltySettings(const Call &call) const
{
    // The programme's settings with a fixed reward text.
    return JsonObject()
        .text("type", _loyalty.points ? "points" : "stamps")
        .flag("enabled", true)
        .number("needed", _loyalty.needed)
        .number("stamp_min", _loyalty.stampMin)
        .text("reward", call.say("Sabuni kilo 1 bure", "1 kg of soap free"))
        .number("percent", _loyalty.percent)
        .str();
}

Business::Card *Business::cardOf(const std::string &phone)
{
    // The phone is brought to international digits; an empty result matches no card.
    const std::string digits = phoneDigits(phone);
    for (Card &card : _loyalty.cards)
        if (!digits.empty() && card.phone == digits)
            return &card;
    return nullptr;
}

Reply Business::loyalty(const Call &call)
{
    const auto asked = call.query.find("sort");
    // Without a sort the newest visits come first.
    const std::string sort = asked == call.query.end() ? "recent" : asked->second;
    std::vector<const Card *> shown;
    long long returning = 0, ready = 0;
    for (const Card &card : _loyalty.cards) {
        returning += card.visits > 1;
        ready += cardReady(card);
        // "ready" shows only cards whose reward is ready; the stats still count every card.
        if (sort != "ready" || cardReady(card))
            shown.push_back(&card);
    }
    // stable_sort keeps the stored order among equal values.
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
    // An absent or unknown phone gives a null member.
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
    // In stamp mode a ready card gives up the needed stamps and keeps the rest: 14 stamps with 10
    // needed leave 4.
    if (!_loyalty.points) {
        if (!cardReady(*card))
            return refused(422, call.say("Zawadi bado haijawa tayari.", "The reward is not ready yet."));
        card->stamps -= _loyalty.needed;
        return ok(JsonObject().text("message", call.say("Zawadi imetolewa.", "The reward was given.")));
    }
    // In points mode the discount is taken from the points and may not exceed them.
    const std::optional<long long> amount = wholeNumber(call.field("amount"));
    if (!amount || *amount <= 0)
        return refused(422, call.say("Weka punguzo kwa tarakimu.", "Enter the discount in digits."));
    if (*amount > card->points)
        return refused(422, call.say("Pointi hazitoshi.", "Not enough points."));
    card->points -= *amount;
    return ok(JsonObject().text("message", call.say("Punguzo la ", "A discount of ") + moneyText(*amount) +
                                               call.say(" limetolewa.", " was given.")));
}

Reply Business::loyaltyCases(const Call &call)
{
    const auto type = call.query.find("type");
    // Any value other than "points" switches back to stamps.
    if (type != call.query.end())
        _loyalty.points = type->second == "points";
    return page(200, "Velmora", std::string("<p>") + (_loyalty.points ? "points" : "stamps") + "</p>");
}

// ------------------------------------ payment settings, plan and documents

std::string Business::paySettingsJson() const
{
    // A payment of TSh 10,000 with the fee of 2.5 %; a share is the customer's part of the fee.
    JsonObject shared;
    // For each share, the charge adds that part of a 2.5% fee on 10000 and the net subtracts the
    // rest; 25 gives 10062.5 and 9812.5. to_string of a double writes six decimals, still a valid
    // JSON number.
    for (long long share : {25LL, 50LL, 75LL})
        shared.raw(std::to_string(share), JsonObject()
                                              .raw("charge", std::to_string(10000 + 2.5 * share))
                                              .raw("net", std::to_string(10000 - 2.5 * (100 - share)))
                                              .str());
    // The fixed examples of the merchant paying all of the fee and the customer paying all of it.
    const JsonObject examples = JsonObject()
                                    .raw("merchant", JsonObject().number("charge", 10000).number("net", 9750).str())
                                    .raw("customer", JsonObject().number("charge", 10250).number("net", 10000).str())
                                    .raw("shared", shared.str());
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
    // The success flag followed by the settings fields.
    return Reply::json("{\"success\":true," + paySettingsJson() + "}");
}

Reply Business::savePaySettings(const Call &call)
{
    // One part is saved per call; an unknown part is refused.
    const std::string part = call.field("part");
    // A switch counts as on only when its field is the text "true", as FieldReader keeps a JSON
    // true.
    const auto yes = [&call](const char *name) { return call.field(name) == "true"; };
    PaySettings &p = _paySettings;
    if (part == "methods") {
        p.mobileMoney = yes("accept_mobile_money");
        p.links = yes("accept_payment_links");
    } else if (part == "fee") {
        const std::string bearer = call.field("fee_bearer");
        const std::optional<long long> share = wholeNumber(call.field("fee_customer_share"));
        // Only the merchant and shared bearers can be chosen.
        if (bearer != "merchant" && bearer != "shared")
            return refused(422, call.say("Chaguo hili halipatikani sasa.", "This choice is not available right now."));
        // The customer's share must be 25, 50 or 75.
        if (!share || (*share != 25 && *share != 50 && *share != 75))
            return refused(422, call.say("Chagua sehemu ya mteja.", "Choose the customer's share."));
        p.bearer = bearer;
        p.share = *share;
    } else if (part == "notifications") {
        // The notification texts are stored without checks.
        p.email = call.field("notification_email");
        p.sms = call.field("notification_sms");
        p.received = yes("notify_payment_received");
        p.failed = yes("notify_payment_failed");
        p.dailyEmail = yes("daily_summary_email");
        p.dailySms = yes("daily_summary_sms");
    } else {
        return refused(422, call.say("Sehemu haijulikani.", "Unknown part."));
    }
    // The reply repeats all the settings after saving, plus a message.
    return Reply::json("{\"success\":true," + paySettingsJson() + "," +
                       JsonObject().text("message", call.say("Mipangilio imehifadhiwa.", "Settings saved.")).fields() +
                       "}");
}

Reply Business::subscription(const Call &call)
{
    using std::chrono::hours;
    // A yearly price is ten times the monthly one; a free plan has a monthly price of 0, and a
    // limit of 0 means no limit and adds priority support.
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
    // A default time point as the end is sent as an empty text.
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
    // One day, for the dates relative to now below.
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

void Business::addSampleDocuments()
{
    // Built from type and names; the rest keeps its defaults, missing and required.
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
    // Business documents first, then the personal IDs.
    _documents = {tin, licence, brela, directors, bank, nida, voter, passport};
}

Reply Business::documents(const Call &call)
{
    // The documents are filled on first use.
    if (_documents.empty())
        addSampleDocuments();
    std::vector<std::string> items;
    for (const Document &d : _documents) {
        // Only the kind the sample page chose, business or personal, is listed.
        if (d.personal != _personalDocuments)
            continue;
        static const std::map<std::string, std::pair<const char *, const char *>> labels{
            {"missing", {"Haijatumwa", "Not sent"}},
            {"pending", {"Inakaguliwa", "Under review"}},
            {"approved", {"Imekubaliwa", "Approved"}},
            {"rejected", {"Imekataliwa", "Refused"}}};
        // at() needs one of the four known statuses.
        const auto label = labels.at(d.status);
        JsonObject item;
        item.text("type", d.type).text("label", call.say(d.sw, d.en)).text("status", d.status);
        item.text("status_label", call.say(label.first, label.second)).flag("required", d.required);
        // An approved document can no longer be uploaded.
        item.flag("multiple", d.multiple).flag("can_upload", d.status != "approved");
        if (!d.noteSw.empty())
            item.text("note", call.say(d.noteSw, d.noteEn));
        if (!d.hintSw.empty())
            item.text("hint", call.say(d.hintSw, d.hintEn));
        if (!d.idNumber.empty())
            item.text("id_number", d.idNumber);
        if (!d.fileName.empty())
            item.text("file_name", d.fileName);
        // A default time point means never uploaded.
        if (d.uploaded != Clock::time_point{})
            item.text("uploaded_at", iso(d.uploaded));
        items.push_back(item.str());
    }
    JsonObject reply;
    reply.raw("items", array(items)).flag("personal", _personalDocuments).text("kyc_status", _kyc);
    reply.text("kyc_label", _kyc == "verified" ? call.say("Imethibitishwa", "Verified")
                                               : call.say("Inakaguliwa", "Under review"));
    if (!_personalDocuments)
        reply.text("registered_as", call.say("Kampuni binafsi", "Private company")).flag("commissioner", true);
    return ok(reply.number("max_mb", 5));
}

Reply Business::uploadDocument(const Call &call)
{
    if (_documents.empty())
        addSampleDocuments();
    std::string type, idNumber;
    std::vector<std::string> files;
    // Text parts named document_type or id_type choose the kind, id_number gives the number, and
    // every non-empty file part counts as a file.
    for (const Part &part : call.request.parts) {
        if (part.filename.empty() && (part.name == "document_type" || part.name == "id_type"))
            type = part.content;
        else if (part.filename.empty() && part.name == "id_number")
            idNumber = part.content;
        else if (!part.filename.empty() && !part.content.empty())
            files.push_back(part.filename);
    }
    // The kind must exist on the side the sample page shows.
    const auto it = std::find_if(_documents.begin(), _documents.end(), [&](const Document &d) {
        return d.type == type && d.personal == _personalDocuments;
    });
    if (it == _documents.end())
        return refused(422, call.say("Aina ya hati haijulikani.", "Unknown kind of document."));
    if (files.empty())
        return refused(422, call.say("Chagua faili kwanza.", "Choose a file first."));
    it->status = "pending";
    it->noteSw.clear();
    it->noteEn.clear();
    // One file keeps its name; several are named by count.
    it->fileName = files.size() == 1 ? files.front() : std::to_string(files.size()) + " photos";
    it->idNumber = idNumber;
    it->uploaded = call.now;
    // Any upload puts the whole account under review.
    _kyc = "pending";
    return ok(JsonObject().text("message", call.say("Hati imepokelewa. Tutaikagua hivi karibuni.",
                                                    "Document received. We will review it soon.")));
}

Reply Business::documentCases(const Call &call)
{
    const auto type = call.query.find("type");
    // Any value other than "personal" shows the business documents.
    if (type != call.query.end())
        _personalDocuments = type->second == "personal";
    return page(200, "Velmora", std::string("<p>") + (_personalDocuments ? "personal" : "business") + "</p>");
}

Reply Business::delayPage(const Call &call)
{
    const auto path = call.query.find("path");
    const auto ms = call.query.find("ms");
    // Both keys are needed and ms must be digits.
    if (path == call.query.end() || ms == call.query.end() || !wholeNumber(ms->second))
        return page(400, "Delay", "<p>Use sample/delay?path=invoices&amp;ms=3000 (ms=0 ends it).</p>");
    const long long wait = *wholeNumber(ms->second);
    // 0 removes the delay; any other value sets it for that path prefix.
    if (wait == 0)
        _delays.erase(path->second);
    else
        _delays[path->second] = std::chrono::milliseconds(wait);
    return page(200, "Delay", "<p>Set: " + std::to_string(wait) + " ms.</p>");
}

Reply Business::faultPage(const Call &call)
{
    // The two modes a fault can set.
    static const std::map<std::string, Reply::Mode> kinds = {
        {"unanswered", Reply::Mode::Unanswered}, {"reused", Reply::Mode::UnansweredWhenReused}};
    const auto path = call.query.find("path");
    const auto kind = call.query.find("kind");
    // kind=none removes the switch for that prefix.
    const bool none = kind != call.query.end() && kind->second == "none";
    if (path == call.query.end() || kind == call.query.end() || (!none && !kinds.count(kind->second)))
        return page(400, "Fault",
                    "<p>Use sample/fault?path=withdraw/request&amp;kind=unanswered (or kind=reused; "
                    "kind=none ends it).</p>");
    if (none)
        _faults.erase(path->second);
    else
        _faults[path->second] = kinds.at(kind->second);
    return page(200, "Fault", "<p>Set: " + kind->second + ".</p>");
}

// ------------------------------------------- statements and the assistant

// The months of the statements, newest first: the current month of Dar es
// Salaam and the eleven before it.
constexpr int statementMonthCount = 12;
// The month, counted back from the current one, that has no movements.
constexpr int emptyMonth = 7; // months back: the month without movements
// _questionsAsked never resets, so this many questions are allowed per member for the whole run.
constexpr long long questionsPerDay = 20;

struct SampleMonth {
    int year = 0;
    int month = 0; // 1 to 12
    // The month as YYYY-MM, the form the statement calls use.
    std::string key() const
    {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d-%02d", year, month);
        return buf;
    }
    // The full month name of the chosen language and the year.
    std::string label(bool en) const
    {
        static const char *const namesEn[] = {"January", "February", "March", "April", "May", "June", "July",
                                              "August", "September", "October", "November", "December"};
        static const char *const namesSw[] = {"Januari", "Februari", "Machi", "Aprili", "Mei", "Juni", "Julai",
                                              "Agosti", "Septemba", "Oktoba", "Novemba", "Desemba"};
        return std::string((en ? namesEn : namesSw)[month - 1]) + " " + std::to_string(year);
    }
};

SampleMonth monthsBack(Clock::time_point now, int back)
{
    const std::tm today = darTime(now);
    // Months counted from year 1900: February of one year with back 3 gives November of the year
    // before.
    int index = today.tm_year * 12 + today.tm_mon - back;
    return {index / 12 + 1900, index % 12 + 1};
}

// The month of `key` among the statement months, or -1.
int monthIndex(Clock::time_point now, const std::string &key)
{
    // The position among the twelve statement months, or -1 for a month outside them.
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
    long long value = 0; // the amount in shillings
    std::string payer;
};

struct MonthFigures {
    // opening, in and out in whole shillings; closing is opening plus in minus out.
    long long opening = 0, in = 0, out = 0;
    std::vector<Movement> rows;
    long long closing() const { return opening + in - out; }
};

// Steady made-up movements: hundreds a month of payments, withdrawals and
// refunds, among them descriptions with a comma, quotes, a line feed and a
// formula, and one payment with decimals. Withdrawals and refunds have no
// "gross"; refunds have no fee.
MonthFigures sampleMonth(Clock::time_point now, int back)
{
    // The movements of the month `back` months before the current local month.
    const SampleMonth month = monthsBack(now, back);
    MonthFigures figures;
    // An opening balance of 150000 to 540000, steady in the month's key.
    figures.opening = 150000 + steady(month.key(), 40) * 10000;
    // The empty month only has its opening balance.
    if (back == emptyMonth)
        return figures;
    // Seeded by year and month, so the same month gives the same rows in every call and every run.
    std::mt19937 random(static_cast<unsigned>(month.year * 100 + month.month));
    // 180 to 399 movements.
    const int count = 180 + static_cast<int>(random() % 220);
    // Up to yesterday in the current month; 07:00 to 20:00 each day, in order.
    const int days = back == 0 ? std::max(1, darTime(now).tm_mday - 1) : 28;
    constexpr int open = 13 * 60;
    for (int k = 0; k < count; ++k) {
        Movement row;
        // Rows are spread evenly over the days' 13 open hours in order: with 200 rows over 28
        // days, row k falls k × 28 × 780 / 200 minutes in.
        const int minute = static_cast<int>(static_cast<long long>(k) * days * open / count);
        char at[40];
        std::snprintf(at, sizeof at, "%04d-%02d-%02dT%02d:%02d:%02d+03:00", month.year, month.month,
                      1 + minute / open, 7 + minute % open / 60, minute % 60, static_cast<int>(random() % 60));
        row.at = at;
        const Payer &payer = payers[random() % std::size(payers)];
        const unsigned kind = random() % 10;
        // Row 15 carries the decimal amounts.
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
            // One percent rounded half up.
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
            // Withdrawals and refunds take money out, so their values are negative.
            row.value = -(10000 + static_cast<long long>(random() % 20) * 5000);
        } else {
            row.typeSw = "Marejesho";
            row.typeEn = "Refund";
            row.description = std::string("Refund · ") + payer.name;
            row.value = -(1000 + static_cast<long long>(random() % 20) * 1000);
        }
        // Fixed rows get awkward descriptions and one an awkward reference.
        switch (k) {
        case 3: row.description = "Duka la Juma, Kariakoo"; break;
        case 5: row.description = "Amina \"Mama Ntilie\" Said"; break;
        case 8: row.description = "Oda ya jumla\nMzigo wa pili"; break;
        case 12: row.description = "=HYPERLINK(\"http://example.com\")"; break;
        case 20: row.description = "+255 754 318 062"; row.reference = "-OLD-7"; break;
        default: break;
        }
        // The amount text is the value's digits unless the row set a decimal one.
        if (row.amount.empty())
            row.amount = std::to_string(row.value);
        (row.value > 0 ? figures.in : figures.out) += row.value > 0 ? row.value : -row.value;
        figures.rows.push_back(std::move(row));
    }
    return figures;
}

Reply Business::statements(const Call &call)
{
    std::vector<std::string> months;
    // The twelve months, current first.
    for (int back = 0; back < statementMonthCount; ++back) {
        const SampleMonth month = monthsBack(call.now, back);
        months.push_back(JsonObject().text("month", month.key()).text("label", month.label(call.en)).str());
    }
    return ok(JsonObject().raw("months", array(months)));
}

Reply Business::statementMonth(const Call &call)
{
    // A month outside the twelve is refused.
    const std::string key = queryValue(call, "month");
    const int back = monthIndex(call.now, key);
    if (back < 0)
        return refused(404, call.say("Hakuna taarifa ya mwezi huo.", "There is no statement for that month."));
    const MonthFigures figures = sampleMonth(call.now, back);
    std::vector<std::string> rows;
    rows.reserve(figures.rows.size());
    // The running balance starts at the opening and follows each row.
    long long balance = figures.opening;
    for (const Movement &row : figures.rows) {
        balance += row.value;
        JsonObject out;
        out.text("at", row.at)
            .text("type_label", call.en ? row.typeEn : row.typeSw)
            .text("description", row.description)
            .text("reference", row.reference);
        // Gross and fee are written as their JSON number text only when the row has them.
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
    // Sent after 600 ms.
    return slowly(ok(reply), std::chrono::milliseconds(600));
}

std::string Business::codeJson(const StatementCode &code, const Call &call) const
{
    // A month outside the window keeps its key as the label.
    const int from = monthIndex(call.now, code.from);
    const int to = monthIndex(call.now, code.to);
    const std::string fromLabel = from < 0 ? code.from : monthsBack(call.now, from).label(call.en);
    const std::string toLabel = to < 0 ? code.to : monthsBack(call.now, to).label(call.en);
    JsonObject out;
    out.text("code", code.code)
        .text("code_show", code.show)
        .text("period", code.from == code.to ? fromLabel : fromLabel + " – " + toLabel)
        .text("note", code.note);
    // views is JSON text stored as is, so it may be a number or a string.
    if (!code.views.empty())
        out.raw("views", code.views);
    return out.text("state", code.state)
        .text("link", "http://" + call.request.header("Host").value_or("127.0.0.1") + "/v/" + code.show)
        .str();
}

Reply Business::statementChecks(const Call &call)
{
    // The sample codes are made on the first call, with months relative to that call.
    if (!_codesMade) {
        _codesMade = true;
        const auto key = [&call](int back) { return monthsBack(call.now, back).key(); };
        _codes = {{"c-3", "VS-7K4P-2Q9M", key(5), key(0), "CRDB Bank", "4", "valid"},
                  {"c-2", "VS-3HRT-8LWA", key(8), key(3), "", "\"2\"", "revoked"},
                  {"c-1", "VS-9PQX-1BZD", key(11), key(6), "SACCO ya Upendo", "", "expired"}};
        // New codes continue after the sample ones.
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
    // Both months must be among the twelve offered.
    if (monthIndex(call.now, from) < 0 || monthIndex(call.now, to) < 0)
        return refusedLater(call, "Chagua miezi iliyopo.", "Choose months that are offered.");
    // The keys have a fixed YYYY-MM form, so text order is month order.
    if (from > to)
        return refusedLater(call, "Mwezi wa kuanza uwe kabla ya mwezi wa mwisho.",
                            "The first month must come before the last one.");
    static const char letters[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string show = "VS-";
    // Nine positions after "VS-", the fifth a dash, so the shown code has two groups of four.
    for (int i = 0; i < 9; ++i)
        show += i == 4 ? '-' : letters[_random() % (sizeof letters - 1)];
    // The new code goes to the front as valid, with no views.
    _codes.insert(_codes.begin(), {"c-" + std::to_string(_nextCode++), show, from, to, call.field("note"), "0", "valid"});
    return slowly(ok(JsonObject()
                         .text("message", call.say("Taarifa iliyothibitishwa iko tayari.", "The verified statement is ready."))
                         .raw("check", codeJson(_codes.front(), call))),
                  moneyDelay);
}

Reply Business::statementRevoke(const Call &call)
{
    const std::string code = call.field("code");
    // Only a valid code can be revoked.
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
    // The assistant is only on for the owner.
    const bool ready = callerOf(call).role == std::string_view("owner");
    const std::vector<std::string> suggestions =
        call.en ? std::vector<std::string>{quoted("How did this month go against the last?"),
                                           quoted("Who are my best customers?"), quoted("Which are my busiest days?")}
                : std::vector<std::string>{quoted("Mwezi huu umeendaje ukilinganisha na uliopita?"),
                                           quoted("Wateja wangu bora ni akina nani?"),
                                           quoted("Siku zangu zenye mauzo mengi ni zipi?")};
    return ok(JsonObject().flag("ready", ready).raw("suggestions", array(suggestions)));
}

Reply Business::askQuestion(const Call &call)
{
    const Member &member = callerOf(call);
    // Any role but owner is refused.
    if (member.role != std::string_view("owner"))
        return refusedLater(call, "Msaidizi wa mauzo hajawashwa.", "The sales assistant is not switched on.");
    // The count stays per member key for the whole run.
    long long &asked = _questionsAsked[member.key];
    if (asked >= questionsPerDay)
        return refusedLater(call, "Maswali ya leo yameisha. Jaribu kesho.", "Today's questions are used up. Try tomorrow.");
    // Counted before answering.
    ++asked;
    const std::string question = lowered(call.field("question"));
    const MonthFigures now = sampleMonth(call.now, 0);
    std::string answer;
    // Simple word tests pick which canned answer is built.
    if (question.find("customer") != std::string::npos || question.find("wateja") != std::string::npos ||
        question.find("mteja") != std::string::npos) {
        // Totals the current month's rows by payer name.
        std::map<std::string, long long> byPayer;
        for (const Movement &row : now.rows)
            if (!row.payer.empty())
                byPayer[row.payer] += row.value;
        std::vector<std::pair<long long, std::string>> best;
        for (const auto &[name, total] : byPayer)
            best.push_back({total, name});
        // Sorted descending through reverse iterators; equal totals fall back to name order, also
        // reversed.
        std::sort(best.rbegin(), best.rend());
        answer = call.say("Wateja wako bora mwezi huu:", "Your best customers this month:");
        for (std::size_t i = 0; i < best.size() && i < 3; ++i)
            answer += "\n" + std::to_string(i + 1) + ". " + best[i].second + " (" + moneyText(best[i].first) + ")";
    } else if (question.find("day") != std::string::npos || question.find("siku") != std::string::npos) {
        answer = call.say("Siku zenye mauzo mengi ni Ijumaa na Jumamosi, hasa kati ya saa 10 jioni na saa 1 usiku.",
                          "Your busiest days are Friday and Saturday, mostly between 4 pm and 7 pm.");
    } else {
        // Any other question compares money in for this month and the one before.
        const MonthFigures before = sampleMonth(call.now, 1);
        answer = call.say("Mwezi huu umepokea " + moneyText(now.in) + ", mwezi uliopita " + moneyText(before.in) + ".",
                          "This month you received " + moneyText(now.in) + ", last month " + moneyText(before.in) +
                              ".");
    }
    return slowly(ok(JsonObject().text("answer", answer).number("left", questionsPerDay - asked)),
                  std::chrono::milliseconds(1200));
}

// ---------------------------------------------------------------- online shop

// A picture of `size` pixels in BMP form: `base` with a round spot of `spot`
// in its middle, so that products tell apart at a glance.
std::string samplePicture(int size, std::uint32_t base, std::uint32_t spot)
{
    // Each BMP row is padded to four bytes: a size of 5 gives 15 bytes, padded to 16; 160 gives
    // 480, already a multiple.
    const int row = (size * 3 + 3) / 4 * 4;
    const std::uint32_t pixels = std::uint32_t(row * size);
    // 54 header bytes: the 14-byte file header and the 40-byte info header.
    std::string out(54 + pixels, '\0');
    const auto put = [&out](std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out[at + std::size_t(i)] = char((value >> (8 * i)) & 0xff);
    };
    out[0] = 'B';
    out[1] = 'M';
    // The total size, then the 54-byte offset to the pixels, the info header size, width and
    // height, one plane and 24 bits per pixel.
    put(2, 54 + pixels, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, std::uint32_t(size), 4);
    put(22, std::uint32_t(size), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, pixels, 4);
    // The spot's radius is a third of the size: 53 pixels for 160.
    const int middle = size / 2;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int dx = x - middle, dy = y - middle;
            const std::uint32_t colour = dx * dx + dy * dy < (size / 3) * (size / 3) ? spot : base;
            const std::size_t at = 54 + std::size_t(y * row + x * 3);
            // Each pixel is stored blue, green, red, lowest byte of the colour first.
            out[at] = char(colour & 0xff);
            out[at + 1] = char((colour >> 8) & 0xff);
            out[at + 2] = char((colour >> 16) & 0xff);
        }
    }
    return out;
}

// Blanks at both ends are dropped.
std::string trimmed(std::string text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])))
        ++start;
    return text.substr(start);
}

void Business::addSampleShop()
{
    using namespace std::chrono;
    // Sample products; two colours of zero mean no picture.
    const struct {
        const char *name, *description;
        long long price;
        std::optional<long long> stock;
        const char *status;
        std::uint32_t base, spot; // its picture's colours; no picture when both are 0
    } products[] = {
        {"Sukari kilo 1", "Sukari nyeupe ya Kilombero.", 3200, 40, "active", 0xf4efe6, 0xd9c9a8},
        {"Mchele wa Kyela kilo 5", "Mchele wenye harufu nzuri.", 17500, 12, "active", 0xe9dfc8, 0xbfa36a},
        {"Mafuta ya alizeti lita 3", "", 21000, 0, "active", 0xf7e7a1, 0xe0b623},
        {"Sabuni ya kufulia", "", 2500, std::nullopt, "active", 0, 0},
        {"Juisi ya embe lita 1", "Inakuja karibuni.", 4000, 0, "hidden", 0xffd9a0, 0xf29b26},
    };
    for (const auto &p : products) {
        ShopProduct product;
        product.id = "p" + std::to_string(_shop.nextProduct++);
        product.name = p.name;
        product.description = p.description;
        product.price = p.price;
        product.stock = p.stock;
        product.status = p.status;
        // Only products with a colour get a 160-pixel picture.
        if (p.base || p.spot) {
            product.picture = samplePicture(160, p.base, p.spot);
            product.pictureType = "image/bmp";
        }
        _shop.products.push_back(std::move(product));
    }

    // One sample order per status.
    const struct {
        const char *code, *status;
        int hoursAgo;
        std::vector<ShopOrder::Item> items;
        bool delivery;
        const char *address;
        long long fee;
        const Payer &payer;
        const char *note;
    } orders[] = {
        {"SH-1042", "paid", 1, {{"Sukari kilo 1", 2, 3200}, {"Sabuni ya kufulia", 3, 2500}}, true,
         "Mbezi Beach, karibu na kituo cha mafuta", 3000, payers[1], "Nipigie nikifika getini."},
        {"SH-1041", "paid", 3, {{"Mchele wa Kyela kilo 5", 1, 17500}}, false, "", 0, payers[0], ""},
        {"SH-1040", "pending", 5, {{"Mafuta ya alizeti lita 3", 1, 21000}}, true, "Sinza Mori, nyumba namba 12", 3000,
         payers[3], ""},
        {"SH-1039", "fulfilled", 28, {{"Sukari kilo 1", 5, 3200}}, false, "", 0, payers[4], ""},
        {"SH-1038", "cancelled", 50, {{"Sabuni ya kufulia", 2, 2500}}, true, "Kariakoo, mtaa wa Congo", 2000,
         payers[5], "Samahani, nimebadilisha mawazo."},
        {"SH-1037", "expired", 75, {{"Mchele wa Kyela kilo 5", 2, 17500}}, false, "", 0, payers[6], ""},
    };
    for (const auto &o : orders) {
        ShopOrder order;
        // Order ids come from the shop's counter.
        order.id = _shop.nextOrder++;
        order.code = o.code;
        order.status = o.status;
        order.at = _start - hours(o.hoursAgo);
        order.items = o.items;
        order.delivery = o.delivery;
        order.address = o.address;
        order.fee = o.fee;
        order.customer = o.payer.name;
        // The twelve-digit phone rewritten as a local number with blanks.
        order.phone = "0" + std::string(o.payer.phone).substr(3, 3) + " " + std::string(o.payer.phone).substr(6, 3) +
                      " " + std::string(o.payer.phone).substr(9);
        order.whatsapp = o.payer.phone;
        order.note = o.note;
        _shop.orders.push_back(std::move(order));
    }
}

std::string Business::shopOrderJson(const ShopOrder &order, const Call &call) const
{
    // An unknown status is sent as its own label.
    const std::map<std::string, std::pair<const char *, const char *>> labels = {
        {"paid", {"Imelipwa", "Paid"}},
        {"pending", {"Inasubiri malipo", "Waiting for payment"}},
        {"fulfilled", {"Imekabidhiwa", "Delivered"}},
        {"cancelled", {"Imeghairiwa", "Cancelled"}},
        {"expired", {"Muda umeisha", "Expired"}},
    };
    const auto label = labels.find(order.status);
    std::vector<std::string> items;
    long long count = 0;
    for (const ShopOrder::Item &item : order.items) {
        items.push_back(JsonObject().text("name", item.name).number("qty", item.qty).number("price", item.price).str());
        // item_count adds the quantities.
        count += item.qty;
    }
    JsonObject out;
    out.number("id", order.id)
        .text("code", order.code)
        .text("status", order.status)
        .text("status_label", label == labels.end() ? order.status : call.say(label->second.first, label->second.second))
        .text("created_at", iso(order.at))
        .number("total", order.total())
        .number("item_count", count)
        .raw("items", array(items))
        .text("delivery", order.delivery ? "delivery" : "pickup");
    if (order.delivery)
        out.text("address", order.address).number("delivery_fee", order.fee);
    return out.text("customer_name", order.customer)
        .text("customer_phone", order.phone)
        .text("whatsapp", order.whatsapp)
        .text("note", order.note)
        .str();
}

std::string Business::shopProductJson(const ShopProduct &product, const Call &call) const
{
    JsonObject out;
    out.text("id", product.id)
        .text("name", product.name)
        .number("price", product.price)
        .text("description", product.description);
    // Stock is left out when unknown.
    if (product.stock)
        out.number("stock", *product.stock);
    out.text("status", product.status);
    // The image link carries the version, so the app reloads a changed picture.
    if (!product.picture.empty())
        out.text("image", "http://" + call.request.header("Host").value_or("127.0.0.1") + "/sample/picture?id=" +
                              product.id + "&v=" + std::to_string(product.version));
    return out.str();
}

Reply Business::shop(const Call &call)
{
    const auto it = call.query.find("show");
    // Without a "show" value the paid orders are listed.
    const std::string show = it == call.query.end() ? "paid" : it->second;
    // "done" is fulfilled, "closed" cancelled or expired, "all" everything, and any other value
    // its own status.
    const auto inFilter = [](const std::string &status, const std::string &filter) {
        if (filter == "all")
            return true;
        if (filter == "done")
            return status == "fulfilled";
        if (filter == "closed")
            return status == "cancelled" || status == "expired";
        return status == filter;
    };
    const std::tm today = darTime(call.now);
    std::map<std::string, long long> counts;
    long long salesMonth = 0;
    std::vector<std::string> orders;
    for (const ShopOrder &order : _shop.orders) {
        // Every order is counted under each filter it fits.
        for (const char *filter : {"paid", "pending", "done", "closed", "all"})
            counts[filter] += inFilter(order.status, filter) ? 1 : 0;
        const std::tm at = darTime(order.at);
        // This month's sales add paid and fulfilled orders of the current local month.
        if ((order.status == "paid" || order.status == "fulfilled") && at.tm_year == today.tm_year &&
            at.tm_mon == today.tm_mon)
            salesMonth += order.total();
        if (inFilter(order.status, show))
            orders.push_back(shopOrderJson(order, call));
    }
    std::vector<std::string> products;
    for (const ShopProduct &product : _shop.products)
        products.push_back(shopProductJson(product, call));
    JsonObject settings;
    settings.flag("enabled", _shop.enabled)
        .text("intro", _shop.intro)
        .flag("pickup", _shop.pickup)
        .text("pickup_note", _shop.pickupNote)
        .flag("delivery", _shop.delivery);
    if (_shop.fee)
        settings.number("delivery_fee", *_shop.fee);
    const std::string host = call.request.header("Host").value_or("127.0.0.1");
    JsonObject reply;
    // The shop link needs the pay address's handle.
    reply.flag("can_manage", _shop.manage)
        .text("link", _handle.empty() ? std::string() : "http://" + host + "/@" + _handle + "/shop")
        .raw("settings", settings.str())
        .raw("counts", JsonObject()
                           .number("paid", counts["paid"])
                           .number("pending", counts["pending"])
                           .number("done", counts["done"])
                           .number("closed", counts["closed"])
                           .number("all", counts["all"])
                           .number("sales_month", salesMonth)
                           .str())
        .raw("products", array(products))
        .raw("orders", array(orders));
    return ok(reply);
}

Reply Business::shopOrder(const Call &call)
{
    // Every change needs the manage switch on.
    if (!_shop.manage)
        return refused(403, call.say("Huna ruhusa ya kusimamia duka.", "You may not manage the shop."));
    // The id is sent as a number and read as digits.
    const std::optional<long long> id = wholeNumber(call.field("id"));
    ShopOrder *order = nullptr;
    for (ShopOrder &o : _shop.orders)
        if (id && o.id == *id)
            order = &o;
    if (!order)
        return refused(404, call.say("Oda haikupatikana.", "Order not found."));
    const std::string action = call.field("action");
    // Only a paid order can be fulfilled.
    if (action == "fulfil" && order->status == "paid") {
        order->status = "fulfilled";
        return ok(JsonObject().text("message", order->delivery ? call.say("Oda " + order->code + " imefikishwa.",
                                                                          "Order " + order->code + " marked delivered.")
                                                               : call.say("Oda " + order->code + " imechukuliwa.",
                                                                          "Order " + order->code + " marked collected.")));
    }
    // Paid and pending orders can be cancelled.
    if (action == "cancel" && (order->status == "paid" || order->status == "pending")) {
        order->status = "cancelled";
        return ok(JsonObject().text("message", call.say("Oda " + order->code + " imeghairiwa.",
                                                        "Order " + order->code + " was cancelled.")));
    }
    return refused(422, call.say("Oda hii haiwezi kubadilishwa hivyo.", "This order cannot be changed that way."));
}

Reply Business::shopProductDelete(const Call &call)
{
    if (!_shop.manage)
        return refused(403, call.say("Huna ruhusa ya kusimamia duka.", "You may not manage the shop."));
    const std::string id = call.field("id");
    // Found by text id.
    const auto it = std::find_if(_shop.products.begin(), _shop.products.end(),
                                 [&id](const ShopProduct &p) { return p.id == id; });
    if (it == _shop.products.end())
        return refused(404, call.say("Bidhaa haikupatikana.", "Product not found."));
    _shop.products.erase(it);
    return ok(JsonObject().text("message", call.say("Bidhaa imefutwa.", "Product deleted.")));
}

Reply Business::shopProduct(const Call &call)
{
    if (!_shop.manage)
        return refused(403, call.say("Huna ruhusa ya kusimamia duka.", "You may not manage the shop."));
    std::map<std::string, std::string> fields;
    const Part *image = nullptr;
    // Text parts become fields, a later part of the same name winning; the file part named "image"
    // is the picture.
    for (const Part &part : call.request.parts) {
        if (part.filename.empty())
            fields[part.name] = part.content;
        else if (part.name == "image")
            image = &part;
    }
    const auto field = [&fields](const char *name) {
        const auto it = fields.find(name);
        return it == fields.end() ? std::string() : it->second;
    };
    const std::string name = trimmed(field("name"));
    if (name.empty())
        return refused(422, call.say("Weka jina la bidhaa.", "Enter the product's name."));
    ShopProduct *product = nullptr;
    // Without a "product" field a new product is added.
    const bool adding = !fields.count("product");
    if (!adding) {
        for (ShopProduct &p : _shop.products)
            if (p.id == field("product"))
                product = &p;
        if (!product)
            return refused(404, call.say("Bidhaa haikupatikana.", "Product not found."));
    } else {
        // The new product takes the next id and is filled in below.
        _shop.products.push_back(ShopProduct{});
        product = &_shop.products.back();
        product->id = "p" + std::to_string(_shop.nextProduct++);
    }
    product->name = name;
    // A price that is not digits becomes 0.
    product->price = wholeNumber(field("price")).value_or(0);
    product->description = field("description");
    // An empty or non-digit stock means unknown.
    product->stock = wholeNumber(field("stock"));
    product->status = field("status") == "hidden" ? "hidden" : "active";
    // Removing the picture also raises the version.
    if (field("remove_image") == "1") {
        product->picture.clear();
        ++product->version;
    }
    // A new picture replaces the old one and raises the version.
    if (image) {
        product->picture = image->content;
        // A JPEG file starts with the bytes FF D8; anything else is sent as plain bytes.
        const bool jpeg = image->content.size() > 2 && static_cast<unsigned char>(image->content[0]) == 0xff &&
                          static_cast<unsigned char>(image->content[1]) == 0xd8;
        product->pictureType = jpeg ? "image/jpeg" : "application/octet-stream";
        ++product->version;
    }
    return ok(JsonObject().text("message", adding ? call.say("Bidhaa imeongezwa.", "Product added.")
                                                  : call.say("Bidhaa imehifadhiwa.", "Product saved.")));
}

Reply Business::shopSettings(const Call &call)
{
    if (!_shop.manage)
        return refused(403, call.say("Huna ruhusa ya kusimamia duka.", "You may not manage the shop."));
    // Switches come as JSON true and false, nothing else.
    for (const char *name : {"shop_enabled", "shop_pickup", "shop_delivery"})
        if (call.field(name) != "true" && call.field(name) != "false")
            return refused(422, call.say("Mipangilio haisomeki.", "The settings could not be read."));
    // An empty fee means none.
    const std::string fee = trimmed(call.field("shop_delivery_fee"));
    if (!fee.empty() && !wholeNumber(fee))
        return refused(422, call.say("Ada ya kusafirisha iwe namba.", "The delivery fee must be a number."));
    _shop.enabled = call.field("shop_enabled") == "true";
    _shop.intro = call.field("shop_intro");
    _shop.pickup = call.field("shop_pickup") == "true";
    _shop.pickupNote = call.field("shop_pickup_note");
    _shop.delivery = call.field("shop_delivery") == "true";
    // The fee was checked above, so this is none only when empty.
    _shop.fee = fee.empty() ? std::optional<long long>() : wholeNumber(fee);
    return ok(JsonObject().text("message", call.say("Mipangilio ya duka imehifadhiwa.", "Shop settings saved.")));
}

Reply Business::shopPicture(const Call &call)
{
    // Finds the product with that id and a picture; anything else gets a 404 page.
    const auto id = call.query.find("id");
    for (const ShopProduct &product : _shop.products) {
        if (id == call.query.end() || product.id != id->second || product.picture.empty())
            continue;
        Reply reply;
        reply.body = product.picture;
        reply.contentType = product.pictureType;
        // no-store so a changed picture is never served from a cache.
        reply.headers = {{"Cache-Control", "no-store"}};
        return reply;
    }
    return page(404, "Velmora", "<p>No such picture.</p>");
}

// /sample/shop?manage=0 shows the shop as a member who may not manage it sees it; manage=1 undoes it.
Reply Business::shopCases(const Call &call)
{
    // Any value other than "0" turns managing back on.
    const auto it = call.query.find("manage");
    if (it != call.query.end())
        _shop.manage = it->second != "0";
    return page(200, "Velmora", std::string("<p>can_manage: ") + (_shop.manage ? "true" : "false") + "</p>");
}

// ------------------------------------------------------------------ events

// A banner of warm stripes over a dusk gradient, as a plain pixmap file.
Reply Business::eventPicture(const Call &)
{
    // A P6 pixmap header followed by raw RGB bytes: 800 × 300 × 3 = 720000.
    constexpr int width = 800, height = 300;
    Reply reply;
    reply.contentType = "image/x-portable-pixmap";
    reply.body = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    reply.body.reserve(reply.body.size() + width * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Diagonal stripes 40 pixels wide.
            const bool stripe = ((x + y) / 40) % 2 == 0;
            // Every channel stays below 256: the largest is 200 + 299 / 6 = 249.
            reply.body += char(stripe ? 200 + y / 6 : 90 + x / 10);
            reply.body += char(stripe ? 90 + y / 4 : 30 + y / 5);
            reply.body += char(stripe ? 40 : 110 + x / 8);
        }
    }
    return reply;
}

long long Business::insideOf(const std::string &event, const std::string &holder) const
{
    // Counts let-in tickets of the event, for one holder when one is named.
    long long inside = 0;
    for (const Ticket &t : _tickets)
        inside += t.in && t.event == event && (holder.empty() || t.holder == holder) ? 1 : 0;
    return inside;
}

std::string Business::eventJson(const SampleEvent &event, const Call &call, bool detail) const
{
    // A cancelled event is never on sale; at() needs the event in _salesOpen.
    const bool open = !event.cancelled && _salesOpen.at(event.id);
    const std::string state = event.cancelled ? "cancelled" : open ? "on_sale" : "closed";
    const std::string label = event.cancelled ? call.say("Imeghairiwa", "Cancelled")
                              : open          ? call.say("Inauzwa", "On sale")
                                              : call.say("Imefungwa", "Closed");
    long long sold = 0;
    // The sold count comes from the events table.
    for (const Event &e : events)
        if (std::string_view(e.id) == event.id)
            sold = e.sold;
    const std::string host = "http://" + call.request.header("Host").value_or("127.0.0.1") + "/";
    JsonObject out;
    out.text("id", event.id).text("title", event.title);
    // Only events with a picture send an image link.
    if (event.picture)
        out.text("image", host + event.picture);
    out.text("when", call.en ? event.whenEn : event.whenSw)
        .text("venue", event.venue)
        .text("state", state)
        .text("state_label", label)
        .number("sold", sold);
    // No capacity is sent when it is 0.
    if (event.capacity > 0)
        out.number("capacity", event.capacity);
    out.number("revenue", event.revenue).number("checked_in", insideOf(event.id));
    // The detail form also sends the event's link, which needs the handle, and the sales flag.
    if (detail)
        out.text("link", _handle.empty() ? std::string() : host + "@" + _handle + "/e/" + event.id)
            .flag("sales_open", open);
    return out.str();
}

Reply Business::eventList(const Call &call)
{
    // The events page link needs the handle.
    const std::string host = "http://" + call.request.header("Host").value_or("127.0.0.1") + "/";
    std::vector<std::string> list;
    for (const SampleEvent &event : sampleEvents)
        list.push_back(eventJson(event, call, false));
    return ok(JsonObject()
                  .raw("events", array(list))
                  .text("link", _handle.empty() ? std::string() : host + "@" + _handle + "/events")
                  .flag("can_checkin", true)
                  .flag("can_manage", true));
}

Reply Business::eventView(const Call &call)
{
    const auto id = call.query.find("id");
    // An absent or unknown id gets the 404.
    const SampleEvent *event = nullptr;
    for (const SampleEvent &e : sampleEvents)
        if (id != call.query.end() && id->second == e.id)
            event = &e;
    if (!event)
        return refused(404, call.say("Tukio halipatikani.", "Event not found."));

    struct Type {
        const char *event, *name;
        long long price, sold, quantity, held, in;
        bool removed;
    };
    // Fixed ticket types; a quantity of -1 means none is given, and checked_in comes from the
    // let-in tickets.
    const Type types[] = {
        {"ev1", "VIP", 50000, 40, 50, 2, insideOf("ev1", "Juma Mwakyusa"), false},
        {"ev1", "Kawaida", 20000, 80, 150, 0, insideOf("ev1", "Amina Said"), false},
        {"ev1", "Watoto", 0, 0, -1, 0, 0, true},
        {"ev2", "Kiingilio", 0, 60, -1, 0, insideOf("ev2"), false},
    };
    std::vector<std::string> typeList;
    for (const Type &t : types) {
        if (std::string_view(t.event) != event->id)
            continue;
        JsonObject type;
        type.text("name", t.name).flag("removed", t.removed).number("price", t.price).number("sold", t.sold);
        // A quantity is only sent when given.
        if (t.quantity >= 0)
            type.number("quantity", t.quantity);
        typeList.push_back(type.number("held", t.held).number("checked_in", t.in).str());
    }

    // The buyers whose name holds the search, letter case aside.
    const auto q = call.query.find("q");
    // The buyer search is lower-cased like the holders.
    std::string search = q == call.query.end() ? std::string() : q->second;
    const auto lower = [](std::string text) {
        for (char &c : text)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    search = lower(search);
    const std::string host = "http://" + call.request.header("Host").value_or("127.0.0.1") + "/";
    std::vector<std::string> orders;
    // An empty search matches every holder, since find of an empty text returns 0.
    for (const Ticket &t : _tickets) {
        if (t.event != event->id || lower(t.holder).find(search) == std::string::npos)
            continue;
        const bool vip = t.typeEn == "VIP";
        // The second event's tickets cost nothing.
        const bool free = t.event == "ev2";
        std::string phone;
        // The phone comes from the payer of the same name, if any.
        for (const Payer &payer : payers)
            if (payer.name == t.holder)
                phone = payer.phone;
        orders.push_back(JsonObject()
                             .text("name", t.holder)
                             .text("phone", phone)
                             .text("items", "1 × " + (call.en ? t.typeEn : t.typeSw))
                             .text("code", spacedCode(t.code))
                             .text("paid_at", iso(_start - std::chrono::hours(vip ? 50 : 26)))
                             .number("total", free ? 0 : vip ? 50000 : 20000)
                             .number("inside", t.in ? 1 : 0)
                             .number("tickets", 1)
                             .text("whatsapp", phone)
                             .text("link", host + "t/" + t.code)
                             .str());
    }
    return ok(JsonObject()
                  .raw("event", eventJson(*event, call, true))
                  .raw("types", array(typeList))
                  .raw("orders", array(orders))
                  .number("waiting", event->waiting)
                  .flag("can_manage", std::string_view(callerOf(call).role) != "staff")
                  .flag("can_checkin", true));
}

Reply Business::eventSales(const Call &call)
{
    const std::string id = call.field("id");
    const SampleEvent *event = nullptr;
    for (const SampleEvent &e : sampleEvents)
        if (id == e.id)
            event = &e;
    if (!event)
        return refused(404, call.say("Tukio halipatikani.", "Event not found."));
    // A cancelled event's sales cannot change.
    if (event->cancelled)
        return refused(422, call.say("Tukio hili limeghairiwa.", "This event was cancelled."));
    const std::string open = call.field("open");
    // Only "1" or "0".
    if (open != "1" && open != "0")
        return refused(422, call.say("Chagua kufungua au kufunga.", "Choose open or closed."));
    // The choice lasts for the rest of the run.
    _salesOpen[id] = open == "1";
    return ok(JsonObject().text("message", open == "1"
                                               ? call.say("Mauzo ya tiketi yamefunguliwa.", "Ticket sales are open.")
                                               : call.say("Mauzo ya tiketi yamefungwa.", "Ticket sales are closed.")));
}

// ------------------------------------------- support, complaints and the team

constexpr std::size_t teamLimit = 5;

// The categories the support screen offers.
const char *const supportCategories[] = {"Technical", "Integration", "Billing", "Documentation", "Other"};

struct SampleRole {
    const char *key;
    const char *labelSw, *labelEn;
    const char *textSw, *textEn;
};

// The roles the team screen offers and teamAction accepts.
const SampleRole sampleRoles[] = {
    {"manager", "Meneja", "Manager", "Anaona na kusimamia kila kitu isipokuwa timu.",
     "Sees and runs everything but the team."},
    {"cashier", "Keshia", "Cashier", "Anapokea malipo na kuona mauzo ya leo.", "Takes payments and sees today's sales."},
    {"accountant", "Mhasibu", "Accountant", "Anaona malipo, ripoti na taarifa za mwezi.",
     "Sees payments, reports and statements."},
};

const SampleRole *roleOf(const std::string &key)
{
    // nullptr for a role not offered.
    for (const SampleRole &role : sampleRoles)
        if (key == role.key)
            return &role;
    return nullptr;
}

std::string complaintStatus(bool open, const Call &call)
{
    // Open complaints are being checked; closed ones are decided.
    return open ? call.say("Inakaguliwa", "Being checked") : call.say("Imeamuliwa", "Decided");
}

std::string Business::saidJson(const std::vector<Said> &said, const Call &call, const char *whoKey, bool labelled)
{
    // The who value goes under whoKey; the labelled form adds who_label, naming business and payer
    // and the service for anything else.
    std::vector<std::string> out;
    for (const Said &s : said) {
        JsonObject one;
        one.text(whoKey, s.who);
        if (labelled) {
            const bool business = s.who == "business";
            const bool payer = s.who == "payer";
            one.text("who_label", business ? call.say("Wewe", "You") : payer ? call.say("Mlipaji", "Payer") : "Velmora");
        }
        one.text("text", call.say(s.sw, s.en)).text("at", iso(s.at));
        out.push_back(one.str());
    }
    return array(out);
}

void Business::addSampleAccount()
{
    using namespace std::chrono;
    // A time that many minutes before the start.
    const auto ago = [this](minutes m) { return _start - m; };
    // Each reference is used only before the next openTicket, since inserting at the front of the
    // vector moves the earlier tickets.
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
    // Only the open ticket has an unread answer.
    open.unread = true;

    // One complaint that can be answered, one waiting on the service and one decided.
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
    decided.open = false;
    decided.canAnswer = false;
    decided.notes = {{"payer", "Niliandika 800 si 8000.", "I typed 800, not 8000.", ago(hours(24 * 12))},
                     {"velmora", "Malipo ni sahihi kama yalivyoidhinishwa na mlipaji.",
                      "The payment stands as the payer approved it.", ago(hours(24 * 10))}};
    // Stored in this order.
    _complaints = {answerable, waiting, decided};

    // Sample team members with ids 301 to 303.
    _team = {{301, "Rehema", "Kweka", "rehema.kweka@example.com", "255713480265", "manager", "active", true, false},
             {302, "Daudi", "Mrema", "daudi.mrema@example.com", "255745118203", "cashier", "active", false, true},
             {303, "Joyce", "Lema", "joyce.lema@example.com", "255682904417", "accountant", "suspended", false, false}};
}

Business::SupportTicket &Business::openTicket(std::string subject, std::string category, std::string priority)
{
    SupportTicket ticket;
    // The id and code come from the same counter, so the first ticket is TK-1001.
    ticket.id = "st" + numbered(_idEpoch, _nextSupportTicket);
    ticket.code = "TK-" + std::to_string(1000 + _nextSupportTicket++);
    ticket.subject = std::move(subject);
    ticket.category = std::move(category);
    ticket.priority = std::move(priority);
    _supportTickets.insert(_supportTickets.begin(), std::move(ticket));
    return _supportTickets.front();
}

std::string ticketStatusLabel(const std::string &status, const Call &call)
{
    // Any other status reads as closed.
    if (status == "open")
        return call.say("Wazi", "Open");
    if (status == "in_progress")
        return call.say("Inashughulikiwa", "In progress");
    if (status == "resolved")
        return call.say("Imetatuliwa", "Resolved");
    return call.say("Imefungwa", "Closed");
}

std::string Business::ticketSummary(const SupportTicket &ticket, const Call &call) const
{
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
    // Every ticket, newest first.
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
    const auto id = call.query.find("id");
    for (SupportTicket &ticket : _supportTickets) {
        if (id == call.query.end() || ticket.id != id->second)
            continue;
        // Opening a ticket marks it read.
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
    const std::string action = call.field("action");
    // A new ticket needs a subject and a description; category and priority are stored as given.
    if (action == "create") {
        if (call.field("subject").empty())
            return refused(422, call.say("Andika mada ya tiketi.", "Write the ticket's subject."));
        if (call.field("description").empty())
            return refused(422, call.say("Eleza tatizo lako.", "Describe your problem."));
        SupportTicket &ticket = openTicket(call.field("subject"), call.field("category"), call.field("priority"));
        // The description becomes the first message, the same text in both languages.
        ticket.messages = {{"merchant", call.field("description"), call.field("description"), call.now}};
        return ok(JsonObject().text("id", ticket.id).text(
            "message", call.say("Tiketi " + ticket.code + " imefunguliwa.", "Ticket " + ticket.code + " is open.")));
    }
    SupportTicket *ticket = nullptr;
    for (SupportTicket &t : _supportTickets)
        if (t.id == call.field("id"))
            ticket = &t;
    if (!ticket)
        return refused(404, call.say("Tiketi hii haipo.", "There is no such ticket."));
    // A closed ticket takes no reply and cannot be closed again.
    if (ticket->status == "closed")
        return refused(422, call.say("Tiketi hii imefungwa.", "This ticket is closed."));
    if (action == "reply") {
        const std::string text = call.field("message");
        if (text.empty())
            return refused(422, call.say("Andika jibu.", "Write a reply."));
        ticket->messages.push_back({"merchant", text, text, call.now});
        return ok(JsonObject().text("message", call.say("Jibu limetumwa.", "Your reply was sent.")));
    }
    // Closing adds a system message.
    if (action == "close") {
        ticket->status = "closed";
        ticket->messages.push_back({"system", "Tiketi imefungwa.", "The ticket was closed.", call.now});
        return ok(JsonObject().text("message", call.say("Tiketi imefungwa.", "The ticket was closed.")));
    }
    return refused(422, call.say("Kitendo hakijulikani.", "Unknown action."));
}

std::string Business::complaintSummary(const Complaint &complaint, const Call &call) const
{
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
    // held adds the amounts of open complaints.
    long long held = 0;
    for (const Complaint &complaint : _complaints) {
        items.push_back(complaintSummary(complaint, call));
        held += complaint.open ? complaint.amount : 0;
    }
    return ok(JsonObject().raw("items", array(items)).number("held", held));
}

Reply Business::complaintView(const Call &call)
{
    const auto id = call.query.find("id");
    // An absent or unknown id gets the 404.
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
        // A complaint takes one answer while open.
        if (!complaint.open || !complaint.canAnswer)
            return refused(422, call.say("Lalamiko hili haliwezi kujibiwa tena.", "This complaint can no longer be answered."));
        const std::string text = call.field("text");
        if (text.empty())
            return refused(422, call.say("Andika jibu.", "Write an answer."));
        complaint.notes.push_back({"business", text, text, call.now});
        complaint.canAnswer = false; // one answer; Velmora decides next
        return ok(JsonObject().text("message", call.say("Jibu limetumwa kwa mlipaji.", "The payer was sent your answer.")));
    }
    return refused(404, call.say("Lalamiko hili halipo.", "There is no such complaint."));
}

std::string Business::memberJson(const TeamMember &member, const Call &call) const
{
    // An unknown role is sent as its own label.
    const SampleRole *role = roleOf(member.role);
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
    // The team with its limit and the roles offered.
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
    // The actions that give or take access check the caller's password first.
    const bool asksPassword = action == "invite" || action == "role" || action == "reactivate" || action == "remove";
    if (asksPassword && call.field("password") != passwordOf(callerOf(call)))
        return wrongPassword(call);
    if (action == "invite") {
        // At most teamLimit members.
        if (_team.size() >= teamLimit)
            return refusedLater(call, "Timu imejaa: watu " + std::to_string(teamLimit) + " tu.",
                                "The team is full: " + std::to_string(teamLimit) + " people at most.");
        // An invite needs a first name and a phone or an e-mail.
        if (call.field("first_name").empty() || (call.field("phone").empty() && call.field("email").empty()))
            return refusedLater(call, "Weka jina na simu au barua pepe.", "Enter a name and a phone or an email.");
        if (!roleOf(call.field("role")))
            return refusedLater(call, "Chagua nafasi.", "Choose a role.");
        // A new member starts invited and must change the password.
        TeamMember member{_nextMember++, call.field("first_name"), call.field("last_name"), call.field("email"),
                          call.field("phone"), call.field("role"), "invited", false, true};
        _team.push_back(member);
        return acceptedLater(call.say("Mwaliko umetumwa kwa ", "An invitation went to ") + member.firstName + ".");
    }
    TeamMember *member = nullptr;
    // Found by id as decimal text.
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
        member->mustChange = true;
        return acceptedLater(call.say("Nenosiri jipya la muda limetumwa.", "A new temporary password was sent."));
    }
    if (action == "suspend") {
        member->status = "suspended";
        return acceptedLater(call.say("Amesimamishwa.", "They are paused."));
    }
    if (action == "reactivate") {
        member->status = "active";
        return acceptedLater(call.say("Amewashwa tena.", "They can sign in again."));
    }
    if (action == "remove") {
        // The pointer's offset from the vector's start gives the iterator to erase.
        _team.erase(_team.begin() + (member - _team.data()));
        return acceptedLater(call.say("Ameondolewa kwenye timu.", "They were removed from the team."));
    }
    return refusedLater(call, "Kitendo hakijulikani.", "Unknown action.");
}

// ------------------------------------------------- home and the speaker display

namespace {

struct Announcement {
    const char *id;
    const char *style;
    const char *titleSw, *titleEn, *messageSw, *messageEn, *buttonSw, *buttonEn, *url;
};

// One announcement of each style; the ids are what home/dismiss stores.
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

bool sameMonth(const std::tm &a, const std::tm &b)
{
    // Same year and month of two local times.
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon;
}

} // namespace

Reply Business::home(const Call &call)
{
    std::vector<std::string> shown;
    // Dismissed announcements are left out.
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
    // current is available plus on hold.
    balance.number("current", _money.available + _money.onHold)
        .number("available", _money.available)
        .number("on_hold", _money.onHold);
    if (_money.onHold > 0)
        balance.text("next_release", iso(call.now + std::chrono::hours(18)));

    const std::tm today = darTime(call.now);
    long long dayAmount = 0, dayCount = 0, monthAmount = 0, monthCount = 0;
    std::vector<std::string> recent;
    // The eight newest payments of any status are listed; the totals count completed ones only.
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

Reply Business::dismissAnnouncement(const Call &call)
{
    // Any id is stored once, even an unknown one.
    const std::string id = call.field("id");
    if (std::find(_dismissed.begin(), _dismissed.end(), id) == _dismissed.end())
        _dismissed.push_back(id);
    return ok(JsonObject());
}

} // namespace

Fallback sampleBusiness(std::chrono::milliseconds paymentEvery, std::chrono::milliseconds saleWait, Delay delay,
                        bool signInEveryToken)
{
    // Shared by every copy of the returned callable, so they all answer from one business.
    auto business = std::make_shared<Business>(paymentEvery, saleWait);
    // Set before the callable exists, so every request sees it.
    business->signInEveryToken = signInEveryToken;
    return [business, delay = std::move(delay)](const Request &request) {
        Reply reply = business->answer(request);
        // A given delay callback replaces any delay the business set, the sample/delay switch
        // included.
        if (delay)
            reply.delay = delay(request);
        return reply;
    };
}

} // namespace velmora::local
