// Signing in: the device token, password and e-mail code, the stand-in
// Google page, and who a token belongs to.

#include "business.h"

#include <openssl/evp.h>

namespace velmora::local::sample {

namespace {

// The owner gets every key; other roles get all of them except "team" (see userJson).
const char *const permissions[] = {
    "payments.view", "payments.request", "withdraw",       "refunds.view",   "reports",
    "documents",     "support",          "team",           "settings",       "links.view",
    "events.view",   "events.checkin",   "invoices.view",  "recurring.view", "parts.view",
    "loyalty.view",  "customers.view",   "contributions.view",
};

// memberByKey, memberByIdentifier and callerOf search only this table, and callerOf falls back to
// its first entry.
const Member members[] = {
    {"neema", "Neema", "Mushi", "mama.neema@example.com", "255754210387", "neema2024", "owner", false},
    {"rehema", "Rehema", "Kweka", "rehema.kweka@example.com", "255713480265", "rehema2024", "manager", true},
};

// The e-mail code the sample "sends"; valid for ten minutes after sign-in.
constexpr std::string_view emailCode = "482913";
// The life runs from `started`, so resending a code does not extend it.
constexpr auto codeLife = std::chrono::minutes(10);
// The first wait applies after sign-in; after each resend resendCode switches to the longer one.
constexpr auto firstGap = std::chrono::seconds(30);
constexpr auto resendGap = std::chrono::seconds(60);

// "r•••@example.com": where a code went, as the service says it.
std::string masked(std::string_view email)
{
    // With no '@', or with '@' first, only the dots are shown. Otherwise the first byte, the dots
    // and everything from '@' on: "name@host" gives "n•••@host".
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

// The identifier is tried both as a lower-cased e-mail and as phone digits; when it has no digits,
// no phone comparison is made.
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
        // Up to three bytes are packed into 24 bits, with missing bytes taken as zero. One, two or
        // three bytes give 2, 3 or 4 characters, with no padding.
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
    // On failure the empty string comes back, and it cannot match a challenge that isChallenge
    // accepted.
    if (EVP_Digest(verifier.data(), verifier.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return {};
    return base64url(digest, length);
}

bool isChallenge(std::string_view text)
{
    // 43 is the length of a 32-byte SHA-256 digest in unpadded base64url: 10 full groups of 4 plus
    // 3 for the last two bytes.
    return text.size() == 43 && std::all_of(text.begin(), text.end(), [](unsigned char c) {
               return std::isalnum(c) || c == '-' || c == '_';
           });
}

Reply redirect(const std::string &location)
{
    Reply reply;
    reply.status = 302;
    reply.contentType = "text/plain";
    // no-store keeps a one-time redirect, which may carry a code, out of caches.
    reply.headers = {{"Location", location}, {"Cache-Control", "no-store"}};
    return reply;
}

} // namespace

Reply Business::hello(const Call &call)
{
    JsonObject app;
    app.number("min_build", 5)
        .text("support_phone", "+255 22 290 0100")
        .text("support_email", "support@velmora.co.tz")
        .text("google_client_id", "local-google-client.apps.example"); // the stand-in "auth/google" page

    JsonObject reply;
    // A token is issued only when the request carries none; it is "dev-" followed by 32 hex
    // digits.
    if (!call.request.header("X-Velmora-Token")) {
        static const char hex[] = "0123456789abcdef";
        std::string token = "dev-";
        for (int i = 0; i < 32; ++i)
            token += hex[_random() % 16];
        reply.text("token", token);
        // When signInEveryToken is set, each new token starts signed in as the first member.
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
    // The owner gets every permission; any other role gets all of them except "team".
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
    // A token that is not signed in gets an empty object, not an error.
    if (it == _signedIn.end())
        return ok(JsonObject());
    return ok(JsonObject().raw("user", userJson(*it->second, call)));
}

Reply Business::logout(const Call &call)
{
    // Both maps are cleared, so a code step that was still pending cannot finish after sign-out.
    _signedIn.erase(call.token());
    _twoStep.erase(call.token());
    return ok(JsonObject().text("message", call.say("Umetoka.", "You are signed out.")));
}

Reply Business::signedIn(const Member &member, const Call &call)
{
    // Any pending code step for this token is dropped once sign-in completes.
    _twoStep.erase(call.token());
    _signedIn[call.token()] = &member;
    return ok(JsonObject().raw("user", userJson(member, call)));
}

Reply Business::askForCode(const Member &member, const Call &call)
{
    // Started and sent are both set to now, with the first wait as the gap.
    _twoStep[call.token()] = TwoStep{&member, call.now, call.now, firstGap};
    // The 401 has success false and two_factor true, with method "email" and a gap of 30, to ask
    // for the e-mailed code.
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
    // Members with askedForCode must first enter the e-mailed code.
    return member->askedForCode ? askForCode(*member, call) : signedIn(*member, call);
}

TwoStep *Business::codeStep(const Call &call)
{
    const auto it = _twoStep.find(call.token());
    if (it == _twoStep.end())
        return nullptr;
    // The age is measured from `started`. An expired step is erased, so every later call also gets
    // codeExpired.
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
    // A wrong code keeps the step, so retries go on until codeLife runs out, with no count of
    // attempts.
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
    // Waited time is truncated to whole seconds: a resend 12.4 s after sign-in gives waited 12 and
    // left 18, so the reply is 429 with gap 18.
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
    // After a resend the wait becomes 60 s; the new sent time restarts it.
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
    // The code is erased as soon as it is found, before the other checks, so a wrong verifier also
    // uses it up.
    if (known)
        _googleCodes.erase(it); // a code is good for one exchange
    // The code must be known and at most five minutes old, and the S256 challenge of the verifier
    // must equal the challenge stored by googlePage.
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
    // "ok" and "cancelled" have their own messages; any other non-empty value shows the failure
    // text.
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
    // The port must be 1 to 5 digits and between 1 and 65535. The empty and length checks run
    // first, so stol only ever sees short digit strings.
    const bool portOk = !port.empty() && port.size() <= 5 &&
                        std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }) &&
                        std::stol(port) > 0 && std::stol(port) <= 65535;
    // The page only goes on when app is "1" and both the port and the challenge are well formed.
    if (value("app") != "1" || !portOk || !isChallenge(challenge))
        return page(400, "Velmora", "<p>" + call.say("Kiungo hiki cha kuingia hakijakamilika.",
                                                      "This sign-in link is not complete.") + "</p>");
    // Every outcome is redirected to the app's listener on the loopback port it named.
    const std::string back = "http://127.0.0.1:" + port + "/velmora";

    const std::string account = value("account");
    if (account == "cancel")
        return redirect(back + "?error=cancelled");
    if (account == "new")
        return redirect(back + "?signup=1");
    // A known account gets a 48-hex-digit code bound to the member, the challenge and the time,
    // which googleCode later checks.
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

const Member &Business::callerOf(const Call &call) const
{
    const auto signedIn = _signedIn.find(call.token());
    // A caller that is not signed in is treated as the first member.
    return signedIn == _signedIn.end() ? members[0] : *signedIn->second;
}

} // namespace velmora::local::sample
