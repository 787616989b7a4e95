#include "sample_business.h"

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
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
// numbers or booleans (as their text); nested values are skipped. Enough for
// the few request bodies that the sample reads.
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
                if (!skipNested())
                    return out;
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
    std::string status = "completed"; // or "pending", "failed", "cancelled"
    long long refunded = 0;           // asked back so far
};

struct Refund {
    std::string id;
    std::string paymentId;
    long long amount = 0;
    std::string reason;
    Clock::time_point at;
    std::string status; // "pending", "completed", "rejected"
    std::string noteSw, noteEn;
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

    void catchUp(Clock::time_point now);
    // A payment that arrives now: completed, with its notification.
    void addPayment(Clock::time_point at, bool unread);
    // The payments and refunds of the weeks before the service started.
    void addHistory();
    Payment newPayment(Clock::time_point at);
    Payment *find(const std::string &id);
    std::string refundJson(const Refund &r, const Call &call);
    int unreadCount() const;
    std::string paymentJson(const Payment &p, const Call &call) const;
    std::string notificationJson(const Notification &n, const Call &call) const;

    std::mutex _mutex;
    const Clock::time_point _start;
    const std::chrono::milliseconds _every;
    long long _arrived = 0;           // payments made since the start
    std::deque<Payment> _payments;    // newest first
    std::deque<Notification> _notes;  // newest first
    std::deque<Refund> _refunds;      // newest first
    std::mt19937 _random;
    const long long _idEpoch;
    long long _nextPayment = 1;
    long long _nextNote = 1;
    long long _nextRefund = 1;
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
    };
    return table;
}

// Method and path of a site page (without the leading "/") to its member.
const std::map<std::pair<std::string_view, std::string_view>, Business::Route> &Business::sitePages()
{
    static const std::map<std::pair<std::string_view, std::string_view>, Route> table = {
        {{"GET", "auth/google"}, &Business::googlePage},
        {{"GET", "get-started"}, &Business::getStarted},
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

    addHistory();
    const minutes ago[] = {minutes(190), minutes(115), minutes(48), minutes(17)};
    for (std::size_t i = 0; i < std::size(ago); ++i)
        addPayment(_start - ago[i], i + 1 == std::size(ago)); // the latest one not read yet
}

Payment Business::newPayment(Clock::time_point at)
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
    return p;
}

void Business::addHistory()
{
    using namespace std::chrono;
    // About six weeks, one or two a day, oldest first; every few one that
    // did not go through. Today stays for the few that follow.
    constexpr int days = 41;
    for (int i = days; i >= 1; --i) {
        Payment p = newPayment(_start - hours(24 * i) + minutes(int(_random() % 600)) - minutes(300));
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
        Payment &p = _payments[std::size_t(a.age)];
        p.status = "completed";
        Refund r;
        r.id = "RF" + numbered(_idEpoch, _nextRefund++);
        r.paymentId = p.id;
        r.amount = p.amount / 2;
        r.reason = a.reason;
        r.at = p.at + std::chrono::hours(3);
        r.status = a.status;
        r.noteSw = a.noteSw;
        r.noteEn = a.noteEn;
        if (r.status != "rejected")
            p.refunded += r.amount;
        _refunds.push_front(r);
    }
}

void Business::addPayment(Clock::time_point at, bool unread)
{
    const Payment p = newPayment(at);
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

Payment *Business::find(const std::string &id)
{
    for (Payment &p : _payments)
        if (p.id == id)
            return &p;
    return nullptr;
}

std::string Business::paymentJson(const Payment &p, const Call &call) const
{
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
        .text("phone_number", p.payer.phone)
        .text("description", p.description)
        .text("reference", p.reference)
        .text("origin_system", p.payer.channel)
        .text("origin_label", "Lipa Namba");
    if (p.status == "failed")
        out.text("failure", call.say("Salio la mteja halitoshi.", "The customer's balance was too low."));
    if (!completed)
        return out.str();
    const long long fee = (p.amount + 50) / 100; // 1%, to the shilling
    const std::string code = "RC" + p.id.substr(p.id.size() - 6);
    const std::string url = "http://" + call.request.header("Host").value_or("127.0.0.1") + "/r/" + code;
    const std::string message =
        call.en ? "Receipt from Duka la Mama Neema: " + moneyText(p.amount) + ", reference " + p.reference + ". Check it: " + url
                : "Risiti kutoka Duka la Mama Neema: " + moneyText(p.amount) + ", kumbukumbu " + p.reference + ". Ikague: " + url;
    out.number("fee", fee)
        .number("net_amount", p.amount - fee)
        .raw("receipt", JsonObject().text("url", url).text("message", message).text("code", code).str());
    if (p.refunded < p.amount)
        out.raw("refund", JsonObject().number("refundable", p.amount - p.refunded).str());
    return out.str();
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
    return (this->*(route->second))(call);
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

std::string lower(std::string text)
{
    for (char &c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string queryValue(const Call &call, const char *key)
{
    const auto it = call.query.find(key);
    return it == call.query.end() ? std::string() : it->second;
}

Reply Business::payments(const Call &call)
{
    // status: "all" (or none), "completed", "failed", "cancelled"; "pending" is anything else.
    const std::string status = queryValue(call, "status");
    const std::string range = queryValue(call, "range");
    const std::string q = lower(queryValue(call, "q"));
    long long offset = 0;
    try {
        offset = std::max(0LL, std::stoll(queryValue(call, "offset")));
    } catch (...) {
        offset = 0; // absent, as the alert poll asks
    }
    const std::tm today = darTime(call.now);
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
    const Payment *p = find(queryValue(call, "id"));
    if (!p)
        return refused(404, call.say("Malipo haya hayapo.", "There is no such payment."));
    return ok(JsonObject().raw("payment", paymentJson(*p, call)));
}

std::string Business::refundJson(const Refund &r, const Call &call)
{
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
    Payment *p = find(field("payment"));
    if (!p)
        return refused(404, call.say("Malipo haya hayapo.", "There is no such payment."));
    const long long refundable = p->amount - p->refunded;
    if (p->status != "completed" || refundable <= 0)
        return refused(400, call.say("Malipo haya hayawezi kurudishwa.", "This payment cannot be refunded."));
    const std::string digits = field("amount");
    long long amount = 0;
    const bool number = !digits.empty() && digits.size() < 12 &&
                        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (number)
        amount = std::stoll(digits);
    if (amount <= 0)
        return refused(400, call.say("Andika kiasi cha kurudisha.", "Type the amount to refund."));
    if (amount > refundable)
        return refused(400, call.say("Unaweza kurudisha hadi ", "You can refund at most ") + moneyText(refundable) + ".");
    if (field("password") != passwordOf(callerOf(call)))
        return refused(403, call.say("Nenosiri si sahihi.", "The password is not correct."));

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

} // namespace

Fallback sampleBusiness(std::chrono::milliseconds paymentEvery, Delay delay)
{
    auto business = std::make_shared<Business>(paymentEvery);
    return [business, delay = std::move(delay)](const Request &request) {
        Reply reply = business->answer(request);
        if (delay)
            reply.delay = delay(request);
        return reply;
    };
}

} // namespace velmora::local
