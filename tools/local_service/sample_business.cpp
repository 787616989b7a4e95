#include "sample_business.h"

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
#include <string_view>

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
};

class Business {
public:
    explicit Business(std::chrono::milliseconds every);
    Reply answer(const Request &request);

private:
    using Route = Reply (Business::*)(const Call &);
    static const std::map<std::pair<std::string_view, std::string_view>, Route> &routes();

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
    if (request.path.rfind(prefix, 0) != 0)
        return refused(404, "Not found");
    const std::string path = percentDecoded(std::string_view(request.path).substr(prefix.size()));
    const auto route = routes().find({request.method, path});
    if (route == routes().end())
        return refused(404, "Not found");

    const std::size_t mark = request.target.find('?');
    Call call{request,
              mark == std::string::npos ? std::map<std::string, std::string>{}
                                        : queryOf(std::string_view(request.target).substr(mark + 1)),
              FieldReader(request.body).fields(),
              request.header("X-Velmora-Lang").value_or("") == "en",
              Clock::now()};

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
        .text("google_client_id", ""); // no Google sign-in against the local service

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

Reply Business::me(const Call &call)
{
    JsonObject can;
    for (const char *key : permissions)
        can.flag(key, true);
    JsonObject user;
    user.text("first_name", "Neema")
        .text("last_name", "Mushi")
        .text("business_name", "Duka la Mama Neema")
        .text("merchant_code", "582914")
        .text("phone", "255754210387")
        .text("email", "mama.neema@example.com")
        .text("type", "business")
        .text("role", "owner")
        .raw("can", can.str())
        .text("kyc_status", "verified")
        .text("kyc_label", call.say("Imethibitishwa", "Verified"))
        .flag("two_factor_setup_needed", false)
        .flag("must_change_password", false)
        .flag("needs_id", false);
    return ok(JsonObject().raw("user", user.str()));
}

Reply Business::logout(const Call &call)
{
    return ok(JsonObject().text("message", call.say("Umetoka.", "You are signed out.")));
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
    if (field("password") != samplePassword)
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
