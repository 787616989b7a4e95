#pragma once

// What the sample business's areas share: JSON in and out, the time and
// money texts of Dar es Salaam, the sample's payers, and what one request
// asks (`Call`). The helpers of one area stay in that area's file.

#include "local_service.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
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

namespace velmora::local::sample {

using Clock = std::chrono::system_clock;

// ---------------------------------------------------------------- JSON out

// A JSON string of the text; UTF-8 passes through.
std::string quoted(std::string_view text);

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

// A JSON list of the items, each already JSON.
std::string array(const std::vector<std::string> &items);
// {"success":true, then the payload's fields}
Reply ok(const JsonObject &payload);
// {"success":false,"message":...} with the status.
Reply refused(int status, std::string_view message);

// ----------------------------------------------------------------- JSON in

// The top-level fields of a JSON object whose values are texts, numbers or
// booleans (as their text); a nested object or list is kept as its JSON text.
// Enough for the few request bodies that the sample reads.
std::map<std::string, std::string> fieldsOf(std::string_view json);
std::string percentDecoded(std::string_view text);
std::map<std::string, std::string> queryOf(std::string_view query);

// ------------------------------------------------------- Dar es Salaam time

// East Africa Time: UTC+3 all year.
std::tm darTime(Clock::time_point at);
std::string iso(Clock::time_point at);
bool sameDay(const std::tm &a, const std::tm &b);
// The inbox shows "when" as the service formats it.
std::string whenText(Clock::time_point at, Clock::time_point now, bool en);
// The day as the service writes it: "16 Mar 2026" ("16 Mac 2026").
std::string dayText(const std::tm &day, bool en);
// Days compare by year, then day of the year.
long dayKey(const std::tm &day);
// "2026-03-09" as a day; none for any other text.
std::optional<std::tm> parseDay(const std::string &text);

// ------------------------------------------------------- numbers and texts

// "TSh 12,500".
std::string moneyText(long long amount);
// A whole number of shillings from the digits of a text field; none for
// anything else (an empty text included).
std::optional<long long> wholeNumber(const std::string &text);
// A number from 0 to `range` - 1 that stays the same for the same text.
long long steady(std::string_view text, long long range);
// The epoch's digits, then the business's own count of six digits or more.
std::string numbered(long long epoch, long long count);
// A phone number as digits in the international form: "0754 210 387" and
// "+255754210387" are both "255754210387".
std::string phoneDigits(std::string_view text);
std::string lowered(std::string_view text);

// ----------------------------------------------------------------- answers

// A small page of the site, for the browser.
Reply page(int status, std::string_view title, const std::string &bodyHtml);
Reply slowly(Reply reply, std::chrono::milliseconds delay);
// How long the answers of the money-out actions (and the other slow
// actions) take, so that their busy state shows.
constexpr auto moneyDelay = std::chrono::milliseconds(800);

constexpr std::size_t pageSize = 20; // the items of one page of a list

// ------------------------------------------------------------ the sample's people

struct Payer {
    const char *name;
    const char *phone;
    const char *channel;
};

inline constexpr Payer payers[] = {
    {"Juma Mwakyusa", "255754318062", "M-Pesa"},      {"Amina Said", "255713605447", "Tigo Pesa"},
    {"Baraka Massawe", "255786220194", "Airtel Money"}, {"Rehema Kimaro", "255767941530", "M-Pesa"},
    {"Hassan Mfinanga", "255744102876", "M-Pesa"},    {"Zawadi Lyimo", "255788534019", "Airtel Money"},
    {"Salma Rajabu", "255715877302", "Tigo Pesa"},    {"Emmanuel Shirima", "255756019483", "M-Pesa"},
    {"Fatuma Ally", "255782660915", "Airtel Money"},  {"Joseph Mollel", "255769373208", "M-Pesa"},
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

std::string queryValue(const Call &call, const char *key);
// A refusal (422) of the slow actions, in the call's language.
Reply refusedLater(const Call &call, std::string_view sw, std::string_view en);
Reply acceptedLater(const std::string &message);

} // namespace velmora::local::sample
