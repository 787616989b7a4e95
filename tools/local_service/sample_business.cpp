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
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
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
    JsonObject &text(std::string_view key, std::string_view value) { return raw(key, quoted(value)); }
    JsonObject &number(std::string_view key, long long value) { return raw(key, std::to_string(value)); }
    JsonObject &flag(std::string_view key, bool value) { return raw(key, value ? "true" : "false"); }
    JsonObject &raw(std::string_view key, std::string_view json)
    {
        if (!_fields.empty())
            _fields += ',';
        _fields += quoted(key);
        _fields += ':';
        _fields += json;
        return *this;
    }
    std::string str() const { return "{" + _fields + "}"; }
    const std::string &fields() const { return _fields; }

private:
    std::string _fields;
};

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
    std::string body = "{\"success\":true";
    if (!payload.fields().empty())
        body += "," + payload.fields();
    return Reply::json(body + "}");
}

Reply refused(int status, std::string_view message)
{
    return Reply::json(JsonObject().flag("success", false).text("message", message).str(), status);
}

// ----------------------------------------------------------------- JSON in

// Reads the top-level fields of a JSON object whose values are texts,
// numbers or booleans (as their text); a nested object or list is kept as
// its JSON text. Enough for the few request bodies that the sample reads.
class FieldReader {
public:
    explicit FieldReader(std::string_view json) : _s(json) {}

    std::map<std::string, std::string> fields()
    {
        std::map<std::string, std::string> out;
        space();
        if (!eat('{'))
            return out;
        space();
        if (eat('}'))
            return out;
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
            if (peek() == '"') {
                if (!string(value))
                    return out;
                out[key] = value;
            } else if (peek() == '{' || peek() == '[') {
                const std::size_t from = _i;
                if (!skipNested())
                    return out;
                out[key] = std::string(_s.substr(from, _i - from)); // a nested value as its JSON text
            } else {
                const std::size_t from = _i;
                while (_i < _s.size() && _s[_i] != ',' && _s[_i] != '}' && !std::isspace(static_cast<unsigned char>(_s[_i])))
                    ++_i;
                out[key] = std::string(_s.substr(from, _i - from));
            }
            space();
            if (eat('}') || !eat(','))
                return out;
        }
        return out;
    }

private:
    char peek() const { return _i < _s.size() ? _s[_i] : '\0'; }
    bool eat(char c)
    {
        if (peek() != c)
            return false;
        ++_i;
        return true;
    }
    void space()
    {
        while (_i < _s.size() && std::isspace(static_cast<unsigned char>(_s[_i])))
            ++_i;
    }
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
    bool hex4(std::uint32_t &cp)
    {
        if (_i + 4 > _s.size())
            return false;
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
            default: out += e; break; // " \ /
            }
        }
        return false;
    }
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
            ++_i;
            if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                return true;
        }
        return false;
    }

    std::string_view _s;
    std::size_t _i = 0;
};

std::string percentDecoded(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += char(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::map<std::string, std::string> queryOf(std::string_view query)
{
    std::map<std::string, std::string> out;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const std::size_t eq = pair.find('=');
        if (!pair.empty())
            out[percentDecoded(pair.substr(0, eq))] = eq == std::string_view::npos ? "" : percentDecoded(pair.substr(eq + 1));
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    }
    return out;
}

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

// ------------------------------------------------------------ the business

// The first part of every id a business makes: the wall-clock time it was
// made, in milliseconds (13 digits until the year 2286), and later than any
// other business of this process. A restarted service starts later, so it
// never repeats an id that an app running meanwhile has seen.
long long idEpoch()
{
    static std::atomic<long long> last{0};
    const long long now =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
    long long previous = last.load();
    long long epoch = 0;
    do {
        epoch = std::max(now, previous + 1);
    } while (!last.compare_exchange_weak(previous, epoch));
    return epoch;
}

// The epoch's digits, then the business's own count of six digits or more.
std::string numbered(long long epoch, long long count)
{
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

const Payer payers[] = {
    {"Juma Mwakyusa", "255754318062", "M-Pesa"},      {"Amina Said", "255713605447", "Tigo Pesa"},
    {"Baraka Massawe", "255786220194", "Airtel Money"}, {"Rehema Kimaro", "255767941530", "M-Pesa"},
    {"Hassan Mfinanga", "255744102876", "M-Pesa"},    {"Zawadi Lyimo", "255788534019", "Airtel Money"},
    {"Salma Rajabu", "255715877302", "Tigo Pesa"},    {"Emmanuel Shirima", "255756019483", "M-Pesa"},
    {"Fatuma Ally", "255782660915", "Airtel Money"},  {"Joseph Mollel", "255769373208", "M-Pesa"},
};

const long long amounts[] = {15000, 2500, 48500, 7000, 3500, 12000, 1500, 26000, 9500, 5000};

const char *const descriptions[] = {"Sukari kilo 2", "Mchele kilo 5", "Mafuta ya kupikia lita 3", "Unga wa sembe",
                                    "Sabuni na vocha", "Mkate na maziwa", ""};

const char *const permissions[] = {
    "payments.view", "payments.request", "withdraw",       "refunds.view",   "reports",
    "documents",     "support",          "team",           "settings",       "links.view",
    "events.view",   "events.checkin",   "invoices.view",  "recurring.view", "parts.view",
    "loyalty.view",  "customers.view",   "contributions.view",
};

// Who can sign in, by password or by the stand-in Google page. The manager
// is asked for the e-mail code every time.
struct Member {
    const char *key; // the stand-in Google page's name for the account
    const char *firstName;
    const char *lastName;
    const char *email;
    const char *phone;
    const char *password;
    const char *role;
    bool askedForCode;
};

const Member members[] = {
    {"neema", "Neema", "Mushi", "mama.neema@example.com", "255754210387", "neema2024", "owner", false},
    {"rehema", "Rehema", "Kweka", "rehema.kweka@example.com", "255713480265", "rehema2024", "manager", true},
};

// The e-mail code the sample "sends"; valid for ten minutes after sign-in.
constexpr std::string_view emailCode = "482913";
constexpr auto codeLife = std::chrono::minutes(10);
constexpr auto firstGap = std::chrono::seconds(30);
constexpr auto resendGap = std::chrono::seconds(60);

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

// "r•••@example.com": where a code went, as the service says it.
std::string masked(std::string_view email)
{
    const std::size_t at = email.find('@');
    if (at == std::string_view::npos || at == 0)
        return "•••";
    return std::string(email.substr(0, 1)) + "•••" + std::string(email.substr(at));
}

const Member *memberByKey(std::string_view key)
{
    for (const Member &m : members)
        if (key == m.key)
            return &m;
    return nullptr;
}

const Member *memberByIdentifier(std::string_view identifier)
{
    const std::string email = lowered(identifier);
    const std::string phone = phoneDigits(identifier);
    for (const Member &m : members)
        if (email == m.email || (!phone.empty() && phone == m.phone))
            return &m;
    return nullptr;
}

// base64url without "=", as the app sends its verifier's challenge.
std::string base64url(const unsigned char *data, std::size_t size)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    for (std::size_t i = 0; i < size; i += 3) {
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
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(verifier.data(), verifier.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return {};
    return base64url(digest, length);
}

bool isChallenge(std::string_view text)
{
    return text.size() == 43 && std::all_of(text.begin(), text.end(), [](unsigned char c) {
               return std::isalnum(c) || c == '-' || c == '_';
           });
}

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
    std::string description;
    std::string reference;
};

struct Notification {
    std::string id;
    std::string titleSw, titleEn, textSw, textEn;
    std::string tone;
    Clock::time_point at;
    bool unread = false;
};

// What one request asks, read once.
struct Call {
    const Request &request;
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> fields; // of a JSON body
    bool en = false;
    Clock::time_point now;

    std::string say(std::string_view sw, std::string_view english) const { return std::string(en ? english : sw); }
    std::string token() const { return request.header("X-Velmora-Token").value_or(""); }
    std::string field(const std::string &name) const
    {
        const auto it = fields.find(name);
        return it == fields.end() ? std::string() : it->second;
    }
};

// A sign-in waiting for its e-mail code, by device token.
struct TwoStep {
    const Member *member = nullptr;
    Clock::time_point started;
    Clock::time_point sent;
    std::chrono::seconds gap{0};
};

// A code the stand-in Google page handed out, bound to the app's challenge.
struct GoogleCode {
    const Member *member = nullptr;
    std::string challenge;
    Clock::time_point made;
};

// An invoice of the sample business. Its state follows from what was paid,
// its due day and whether it was sent or cancelled.
struct Invoice {
    struct Item {
        std::string description;
        long long quantity = 0;
        long long price = 0;
    };
    struct Paid {
        long long amount = 0;
        std::string method;
        std::string note;
        Clock::time_point at;
        bool counted = true;
    };
    std::string id;
    std::string number;
    std::string customer;
    std::string phone;
    std::string email;
    std::string language = "sw";
    std::vector<Item> items;
    std::tm due{}; // a day of Dar es Salaam
    std::string notes;
    bool allowPartial = false;
    long long minPartial = 0;
    bool reminders = true;
    long long reminderCount = 0;
    bool sent = false;
    bool cancelled = false;
    std::vector<Paid> payments;

    long long total() const
    {
        long long sum = 0;
        for (const Item &item : items)
            sum += item.quantity * item.price;
        return sum;
    }
    long long paid() const
    {
        long long sum = 0;
        for (const Paid &p : payments)
            sum += p.counted ? p.amount : 0;
        return sum;
    }
    long long balance() const { return std::max(0LL, total() - paid()); }
};

class Business {
public:
    explicit Business(std::chrono::milliseconds every);
    Reply answer(const Request &request);

private:
    using Route = Reply (Business::*)(const Call &);
    static const std::map<std::pair<std::string_view, std::string_view>, Route> &routes();
    static const std::map<std::pair<std::string_view, std::string_view>, Route> &sitePages();

    // Routes, by path under /api/app/.
    Reply hello(const Call &call);
    Reply me(const Call &call);
    Reply logout(const Call &call);
    Reply notifications(const Call &call);
    Reply readNotifications(const Call &call);
    Reply payments(const Call &call);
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

    void catchUp(Clock::time_point now);
    void addPayment(Clock::time_point at, bool unread);
    int unreadCount() const;
    std::string paymentJson(const Payment &p) const;
    std::string notificationJson(const Notification &n, const Call &call) const;

    std::mutex _mutex;
    const Clock::time_point _start;
    const std::chrono::milliseconds _every;
    long long _arrived = 0;           // payments made since the start
    std::deque<Payment> _payments;    // newest first
    std::deque<Notification> _notes;  // newest first
    std::mt19937 _random;
    const long long _idEpoch;
    long long _nextPayment = 1;
    long long _nextNote = 1;
    std::map<std::string, const Member *> _signedIn; // device token to member
    std::map<std::string, TwoStep> _twoStep;         // device token to its code step
    std::map<std::string, GoogleCode> _googleCodes;  // one-time code to what it stands for
    std::map<std::string, std::string> _passwords; // member key to a password changed by "settings/password"
    // Two-step sign-in: off at first; "start" picks a way that "enable"
    // turns on with the sample code, then the backup codes work once each.
    struct TwoFactor {
        bool active = false;
        std::string method = "app";
        std::string pending; // the way started and not yet enabled
        std::vector<std::string> backup;
    } _twoFactor;
    std::vector<std::string> newBackupCodes();
    std::string twoStepTarget(const std::string &method) const;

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

    // "sample/delay?path=P&ms=N" (a site page) holds every API answer whose
    // path starts with P for N milliseconds, until it is set to 0.
    Reply delayPage(const Call &call);
    std::map<std::string, std::chrono::milliseconds> _delays;
};

constexpr std::size_t kept = 500; // oldest payments and notifications beyond this are forgotten
constexpr std::size_t pageSize = 20;

// Method and path under /api/app/ (without the query) to the member that
// answers it. A screen that calls a new path adds its line here.
const std::map<std::pair<std::string_view, std::string_view>, Business::Route> &Business::routes()
{
    static const std::map<std::pair<std::string_view, std::string_view>, Route> table = {
        {{"GET", "app/hello"}, &Business::hello},
        {{"GET", "app/me"}, &Business::me},
        {{"POST", "app/logout"}, &Business::logout},
        {{"GET", "notifications"}, &Business::notifications},
        {{"POST", "notifications/read"}, &Business::readNotifications},
        {{"GET", "payments"}, &Business::payments},
        {{"POST", "auth/login"}, &Business::login},
        {{"POST", "auth/verify_2fa"}, &Business::verifyCode},
        {{"POST", "auth/resend_2fa"}, &Business::resendCode},
        {{"POST", "auth/google_code"}, &Business::googleCode},
        {{"POST", "settings/password"}, &Business::changePassword},
        {{"GET", "twofactor"}, &Business::twoFactor},
        {{"POST", "twofactor/action"}, &Business::twoFactorAction},
        {{"GET", "invoices"}, &Business::invoices},
        {{"GET", "invoices/view"}, &Business::invoiceView},
        {{"POST", "invoices/send"}, &Business::invoiceSend},
        {{"POST", "invoices/record"}, &Business::invoiceRecord},
        {{"POST", "invoices/cancel"}, &Business::invoiceCancel},
        {{"POST", "invoices/create"}, &Business::invoiceCreate},
    };
    return table;
}

// Method and path of a site page (without the leading "/") to its member.
const std::map<std::pair<std::string_view, std::string_view>, Business::Route> &Business::sitePages()
{
    static const std::map<std::pair<std::string_view, std::string_view>, Route> table = {
        {{"GET", "auth/google"}, &Business::googlePage},
        {{"GET", "get-started"}, &Business::getStarted},
        {{"GET", "sample/delay"}, &Business::delayPage},
    };
    return table;
}

Business::Business(std::chrono::milliseconds every)
    : _start(Clock::now()), _every(every), _random(std::random_device{}()), _idEpoch(idEpoch())
{
    using namespace std::chrono;
    Notification welcome;
    welcome.id = "n" + numbered(_idEpoch, _nextNote++);
    welcome.titleSw = "Karibu Velmora";
    welcome.titleEn = "Welcome to Velmora";
    welcome.textSw = "Duka lako liko tayari kupokea malipo.";
    welcome.textEn = "Your shop is ready to take payments.";
    welcome.tone = "blue";
    welcome.at = _start - hours(5);
    _notes.push_front(welcome);

    const minutes ago[] = {minutes(190), minutes(115), minutes(48), minutes(17)};
    for (std::size_t i = 0; i < std::size(ago); ++i)
        addPayment(_start - ago[i], i + 1 == std::size(ago)); // the latest one not read yet
    addSampleInvoices();
}

void Business::addPayment(Clock::time_point at, bool unread)
{
    static const char refChars[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    Payment p;
    p.id = numbered(_idEpoch, _nextPayment++);
    p.amount = amounts[_random() % std::size(amounts)];
    p.at = at;
    p.payer = payers[_random() % std::size(payers)];
    p.description = descriptions[_random() % std::size(descriptions)];
    p.reference = "VM";
    for (int i = 0; i < 8; ++i)
        p.reference += refChars[_random() % (sizeof refChars - 1)];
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

    if (_payments.size() > kept)
        _payments.pop_back();
    if (_notes.size() > kept)
        _notes.pop_back();
}

void Business::catchUp(Clock::time_point now)
{
    if (_every.count() <= 0)
        return;
    const long long due = std::chrono::duration_cast<std::chrono::milliseconds>(now - _start) / _every;
    while (_arrived < due) {
        ++_arrived;
        addPayment(_start + _every * _arrived, true);
    }
}

int Business::unreadCount() const
{
    int n = 0;
    for (const Notification &note : _notes)
        n += note.unread ? 1 : 0;
    return n;
}

std::string Business::paymentJson(const Payment &p) const
{
    const long long fee = (p.amount + 50) / 100; // 1%, to the shilling
    return JsonObject()
        .text("id", p.id)
        .text("status", "completed")
        .number("amount", p.amount)
        .text("currency", "TZS")
        .text("created_at", iso(p.at - std::chrono::seconds(20)))
        .text("completed_at", iso(p.at))
        .text("customer_name", p.payer.name)
        .text("phone_number", p.payer.phone)
        .text("description", p.description)
        .text("reference", p.reference)
        .text("origin_system", p.payer.channel)
        .text("origin_label", "Lipa Namba")
        .number("fee", fee)
        .number("net_amount", p.amount - fee)
        .str();
}

std::string Business::notificationJson(const Notification &n, const Call &call) const
{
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
    static constexpr std::string_view prefix = "/api/app/";
    const bool api = request.path.rfind(prefix, 0) == 0;
    const std::string path = percentDecoded(std::string_view(request.path).substr(api ? prefix.size() : 1));
    const auto &table = api ? routes() : sitePages();
    const auto route = table.find({request.method, path});
    if (route == table.end())
        return refused(404, "Not found");

    const std::size_t mark = request.target.find('?');
    Call call{request,
              mark == std::string::npos ? std::map<std::string, std::string>{}
                                        : queryOf(std::string_view(request.target).substr(mark + 1)),
              FieldReader(request.body).fields(),
              request.header("X-Velmora-Lang").value_or("") == "en",
              Clock::now()};
    // The browser says its language in the page's query.
    if (!api)
        call.en = call.query.count("lang") && call.query.at("lang") == "en";

    std::lock_guard lock(_mutex);
    catchUp(call.now);
    Reply reply = (this->*(route->second))(call);
    if (api) {
        for (const auto &[prefix, delay] : _delays)
            if (path.rfind(prefix, 0) == 0)
                reply.delay = std::max(reply.delay, delay);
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
    if (!call.request.header("X-Velmora-Token")) {
        static const char hex[] = "0123456789abcdef";
        std::string token = "dev-";
        for (int i = 0; i < 32; ++i)
            token += hex[_random() % 16];
        reply.text("token", token);
    }
    reply.raw("app", app.str());
    return ok(reply);
}

std::string Business::userJson(const Member &member, const Call &call) const
{
    // The manager runs the shop but not its team.
    JsonObject can;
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
        .text("kyc_status", "verified")
        .text("kyc_label", call.say("Imethibitishwa", "Verified"))
        .flag("two_factor_setup_needed", false)
        .flag("must_change_password", false)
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
    _signedIn.erase(call.token());
    _twoStep.erase(call.token());
    return ok(JsonObject().text("message", call.say("Umetoka.", "You are signed out.")));
}

Reply Business::signedIn(const Member &member, const Call &call)
{
    _twoStep.erase(call.token());
    _signedIn[call.token()] = &member;
    return ok(JsonObject().raw("user", userJson(member, call)));
}

Reply Business::askForCode(const Member &member, const Call &call)
{
    _twoStep[call.token()] = TwoStep{&member, call.now, call.now, firstGap};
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
    const Member *member = memberByIdentifier(call.field("identifier"));
    if (!member || call.field("password") != passwordOf(*member))
        return refused(401, call.say("Barua pepe, namba ya simu au nenosiri si sahihi.",
                                     "The email, phone number or password is not right."));
    return member->askedForCode ? askForCode(*member, call) : signedIn(*member, call);
}

TwoStep *Business::codeStep(const Call &call)
{
    const auto it = _twoStep.find(call.token());
    if (it == _twoStep.end())
        return nullptr;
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
    if (call.field("code") != emailCode)
        return refused(401, call.say("Namba si sahihi. Iangalie ujaribu tena.",
                                     "That code is not right. Check it and try again."));
    return signedIn(*pending->member, call);
}

Reply Business::resendCode(const Call &call)
{
    TwoStep *const pending = codeStep(call);
    if (!pending)
        return codeExpired(call);
    TwoStep &step = *pending;
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(call.now - step.sent);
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
    step.sent = call.now;
    step.gap = resendGap;
    // Without a "gap": the app then waits its own 60 seconds.
    const std::string to = masked(step.member->email);
    return ok(JsonObject().text("message", call.say("Tumetuma namba mpya kwenda " + to + ".",
                                                    "We sent a new code to " + to + ".")));
}

Reply Business::googleCode(const Call &call)
{
    const auto it = _googleCodes.find(call.field("code"));
    const bool known = it != _googleCodes.end();
    const GoogleCode bound = known ? it->second : GoogleCode{};
    if (known)
        _googleCodes.erase(it); // a code is good for one exchange
    if (!known || call.now - bound.made > std::chrono::minutes(5) || challengeOf(call.field("verifier")) != bound.challenge)
        return refused(401, call.say("Kuingia kwa Google hakukufaulu. Jaribu tena.",
                                     "Signing in with Google did not work. Try again."));
    return bound.member->askedForCode ? askForCode(*bound.member, call) : signedIn(*bound.member, call);
}

Reply Business::googlePage(const Call &call)
{
    const auto value = [&call](const char *name) {
        const auto it = call.query.find(name);
        return it == call.query.end() ? std::string() : it->second;
    };
    const std::string lang = call.en ? "en" : "sw";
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
    const bool portOk = !port.empty() && port.size() <= 5 &&
                        std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }) &&
                        std::stol(port) > 0 && std::stol(port) <= 65535;
    if (value("app") != "1" || !portOk || !isChallenge(challenge))
        return page(400, "Velmora", "<p>" + call.say("Kiungo hiki cha kuingia hakijakamilika.",
                                                      "This sign-in link is not complete.") + "</p>");
    const std::string back = "http://127.0.0.1:" + port + "/velmora";

    const std::string account = value("account");
    if (account == "cancel")
        return redirect(back + "?error=cancelled");
    if (account == "new")
        return redirect(back + "?signup=1");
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
    return page(200, call.say("Fungua akaunti ya Velmora", "Open your Velmora account"),
                "<p>" + call.say("Hii ni huduma ya majaribio: hakuna akaunti mpya inayofunguliwa hapa.",
                                 "This is the local service: no new account is opened here.") + "</p>");
}

Reply Business::notifications(const Call &call)
{
    std::size_t offset = 0;
    if (auto it = call.query.find("offset"); it != call.query.end()) {
        try {
            offset = std::size_t(std::max(0L, std::stol(it->second)));
        } catch (...) {
            offset = 0;
        }
    }
    std::vector<std::string> items;
    for (std::size_t i = offset; i < _notes.size() && items.size() < pageSize; ++i)
        items.push_back(notificationJson(_notes[i], call));
    return ok(JsonObject()
                  .raw("items", array(items))
                  .flag("has_more", offset + items.size() < _notes.size())
                  .number("unread", unreadCount()));
}

Reply Business::readNotifications(const Call &call)
{
    const auto field = call.fields.find("id");
    const std::string id = field == call.fields.end() ? std::string() : field->second;
    if (id.empty()) {
        for (Notification &n : _notes)
            n.unread = false;
    } else {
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

Reply Business::payments(const Call &call)
{
    const auto status = call.query.find("status");
    const auto range = call.query.find("range");
    const bool todayOnly = range != call.query.end() && range->second == "today";
    const std::tm today = darTime(call.now);
    std::vector<std::string> items;
    // Every payment of the sample is completed.
    if (status == call.query.end() || status->second.empty() || status->second == "completed") {
        for (const Payment &p : _payments)
            if (!todayOnly || sameDay(darTime(p.at), today))
                items.push_back(paymentJson(p));
    }
    return ok(JsonObject().raw("items", array(items)));
}

const Member &Business::callerOf(const Call &call) const
{
    const auto signedIn = _signedIn.find(call.token());
    return signedIn == _signedIn.end() ? members[0] : *signedIn->second;
}

Reply Business::changePassword(const Call &call)
{
    const auto field = [&call](const char *key) {
        const auto it = call.fields.find(key);
        return it == call.fields.end() ? std::string() : it->second;
    };
    const Member &member = callerOf(call);
    const std::string fresh = field("new");
    if (field("current") != passwordOf(member))
        return refused(422, call.say("Nenosiri la sasa si sahihi.", "The current password is wrong."));
    if (fresh.size() < 8)
        return refused(422, call.say("Nenosiri jipya liwe na herufi 8 au zaidi.",
                                     "The new password needs at least 8 characters."));
    if (field("confirm") != fresh)
        return refused(422, call.say("Nenosiri jipya halilingani.", "The new passwords do not match."));
    _passwords[member.key] = fresh;
    return ok(JsonObject().text("message", call.say("Nenosiri limebadilishwa.", "Your password was changed.")));
}

constexpr std::string_view sampleCode = "123456"; // the code every way "sends"

std::vector<std::string> Business::newBackupCodes()
{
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
    if (method == "sms")
        return "+255 754 *** 387";
    if (method == "email")
        return "m***@example.com";
    return "";
}

Reply Business::twoFactor(const Call &)
{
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
        return ok(JsonObject()
                      .text("method", "app")
                      .text("uri", "otpauth://totp/Velmora:mama.neema%40example.com?secret=JBSWY3DPEHPK3PXP&issuer=Velmora")
                      .text("secret", "JBSW Y3DP EHPK 3PXP"));
    }
    if (action == "resend") {
        if (_twoFactor.pending.empty() || _twoFactor.pending == "app")
            return refused(422, call.say("Hakuna namba ya kutuma.", "There is no code to send."));
        return ok(sentTo(_twoFactor.pending));
    }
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
    if (action == "backup" || action == "off_code" || action == "disable") {
        if (!_twoFactor.active)
            return refused(422, call.say("Hatua mbili zimezimwa.", "Two-step sign-in is off."));
        if (field("password") != passwordOf(callerOf(call)))
            return wrongPassword();
    }
    if (action == "backup") {
        _twoFactor.backup = newBackupCodes();
        return ok(JsonObject().raw("backup_codes", codesJson()));
    }
    if (action == "off_code") {
        if (_twoFactor.method == "app")
            return refused(422, call.say("Tumia namba ya programu yako.", "Use the code your app shows."));
        return ok(sentTo(_twoFactor.method));
    }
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

// ---------------------------------------------------------------- invoices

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

// A whole number of shillings from the digits of a text field; none for
// anything else (an empty text included).
std::optional<long long> wholeNumber(const std::string &text)
{
    if (text.empty() || text.size() > 15 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoll(text);
}

// The objects of a JSON list as their texts.
std::vector<std::string> objectsOf(std::string_view list)
{
    std::vector<std::string> out;
    int depth = 0;
    bool inText = false;
    std::size_t from = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const char c = list[i];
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
            if (depth++ == 1)
                from = i;
        } else if (c == '[') {
            ++depth;
        } else if (c == '}') {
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
    const auto day = [this](int fromToday) { return darTime(_start + hours(24) * fromToday); };
    const auto add = [this](Invoice invoice) { file(std::move(invoice)); };
    Invoice sent;
    sent.customer = "Juma Mwakyusa";
    sent.phone = "255754318062";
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
    partPaid.payments = {{40000, "cash", "Ametanguliza nusu", _start - hours(50), true},
                         {10000, "mobile_money", "", _start - minutes(30), false}};
    add(partPaid);

    Invoice overdue;
    overdue.customer = "Baraka Massawe";
    overdue.phone = "255786220194";
    overdue.items = {{"Unga wa sembe kilo 10", 3, 15000}};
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
    paid.payments = {{27500, "mobile_money", "", _start - hours(40), true}};
    add(paid);

    Invoice cancelled;
    cancelled.customer = "Hassan Mfinanga";
    cancelled.phone = "255744102876";
    cancelled.items = {{"Mkate na maziwa", 10, 2500}};
    cancelled.due = day(3);
    cancelled.sent = true;
    cancelled.cancelled = true;
    add(cancelled);

    Invoice draft;
    draft.customer = "Zawadi Lyimo";
    draft.phone = "255788534019";
    draft.items = {{"Mchele kilo 5", 4, 14000}, {"Sukari kilo 2", 4, 6000}};
    draft.due = day(14);
    draft.notes = "Malipo kabla ya mwisho wa mwezi.";
    draft.reminders = false;
    add(draft);
}

const Invoice &Business::file(Invoice invoice)
{
    invoice.id = "inv" + numbered(_idEpoch, _nextInvoice);
    char number[16];
    std::snprintf(number, sizeof number, "INV-%04lld", _nextInvoice++);
    invoice.number = number;
    _invoices.insert(_invoices.begin(), std::move(invoice));
    return _invoices.front();
}

Invoice *Business::invoiceById(const std::string &id)
{
    for (Invoice &invoice : _invoices)
        if (invoice.id == id)
            return &invoice;
    return nullptr;
}

std::string Business::invoiceState(const Invoice &invoice, const Call &call) const
{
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
    const auto asked = call.query.find("status");
    const std::string filter = asked == call.query.end() ? "open" : asked->second;
    const std::tm today = darTime(call.now);
    long long openBalance = 0, openCount = 0, overdueBalance = 0, overdueCount = 0, paidMonth = 0;
    std::vector<std::string> items;
    for (const Invoice &invoice : _invoices) {
        const std::string state = invoiceState(invoice, call);
        const bool open = state != "paid" && state != "cancelled";
        if (open) {
            openBalance += invoice.balance();
            ++openCount;
        }
        if (state == "overdue") {
            overdueBalance += invoice.balance();
            ++overdueCount;
        }
        for (const Invoice::Paid &p : invoice.payments) {
            const std::tm at = darTime(p.at);
            if (p.counted && at.tm_year == today.tm_year && at.tm_mon == today.tm_mon)
                paidMonth += p.amount;
        }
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
    const auto id = call.query.find("id");
    const Invoice *invoice = id == call.query.end() ? nullptr : invoiceById(id->second);
    if (!invoice)
        return refused(404, call.say("Ankara hii haipo.", "There is no such invoice."));
    return ok(JsonObject().raw("invoice", invoiceJson(*invoice, call)));
}

Invoice *Business::openInvoice(const Call &call, Reply &refusal)
{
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
    if (typed.empty())
        return refused(422, call.say("Weka kiasi.", "Enter the amount."));
    const std::optional<long long> amount = wholeNumber(typed);
    if (!amount || *amount <= 0)
        return refused(422, call.say("Weka kiasi kikubwa kuliko 0.", "Enter an amount above 0."));
    std::string method = call.field("method");
    if (method != "bank" && method != "mobile_money_other")
        method = "cash";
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
    invoice->cancelled = true;
    return ok(JsonObject().text("message", call.say("Ankara imeghairiwa.", "The invoice was cancelled.")));
}

Reply Business::invoiceCreate(const Call &call)
{
    Invoice invoice;
    invoice.customer = call.field("customer_name");
    if (invoice.customer.empty())
        return refused(422, call.say("Weka jina la mteja.", "Enter the customer's name."));
    invoice.phone = call.field("customer_phone");
    invoice.email = call.field("customer_email");
    invoice.language = call.field("language") == "en" ? "en" : "sw";
    for (const std::string &text : objectsOf(call.field("items"))) {
        const std::map<std::string, std::string> item = FieldReader(text).fields();
        const auto field = [&item](const char *key) {
            const auto it = item.find(key);
            return it == item.end() ? std::string() : it->second;
        };
        invoice.items.push_back({field("description"), wholeNumber(field("quantity")).value_or(0),
                                 wholeNumber(field("price")).value_or(0)});
    }
    invoice.due = parseDay(call.field("due_date")).value_or(darTime(call.now + std::chrono::hours(24 * 7)));
    invoice.notes = call.field("notes");
    invoice.allowPartial = call.field("allow_partial") == "1";
    invoice.minPartial = wholeNumber(call.field("min_partial")).value_or(0);
    invoice.reminders = call.field("reminders") == "1";
    invoice.sent = call.field("send_now") == "1";
    const bool sent = invoice.sent;
    const std::string number = file(std::move(invoice)).number;
    return ok(JsonObject().text("message", sent ? call.say("Ankara " + number + " imetumwa kwa SMS.",
                                                           "Invoice " + number + " went out by SMS.")
                                                : call.say("Ankara " + number + " imehifadhiwa.",
                                                           "Invoice " + number + " was saved.")));
}

Reply Business::delayPage(const Call &call)
{
    const auto path = call.query.find("path");
    const auto ms = call.query.find("ms");
    if (path == call.query.end() || ms == call.query.end() || !wholeNumber(ms->second))
        return page(400, "Delay", "<p>Use sample/delay?path=invoices&amp;ms=3000 (ms=0 ends it).</p>");
    const long long wait = *wholeNumber(ms->second);
    if (wait == 0)
        _delays.erase(path->second);
    else
        _delays[path->second] = std::chrono::milliseconds(wait);
    return page(200, "Delay", "<p>Set: " + std::to_string(wait) + " ms.</p>");
}

} // namespace

Fallback sampleBusiness(std::chrono::milliseconds paymentEvery)
{
    auto business = std::make_shared<Business>(paymentEvery);
    return [business](const Request &request) { return business->answer(request); };
}

} // namespace velmora::local
