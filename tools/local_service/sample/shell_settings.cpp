// The settings: changing the password and two-step sign-in.

#include "business.h"

namespace velmora::local::sample {

namespace {

// twoFactorAction accepts this code for "enable" and "disable" whichever method is chosen.
constexpr std::string_view sampleCode = "123456"; // the code every way "sends"

} // namespace

Reply Business::changePassword(const Call &call)
{
    // A missing key reads as "".
    const auto field = [&call](const char *key) {
        const auto it = call.fields.find(key);
        return it == call.fields.end() ? std::string() : it->second;
    };
    // callerOf falls back to the first member when the token is not signed in.
    const Member &member = callerOf(call);
    const std::string fresh = field("new");
    // The checks run in order (current password, then length, then confirmation), and the first
    // one that fails gives the message.
    if (field("current") != passwordOf(member))
        return refused(422, call.say("Nenosiri la sasa si sahihi.", "The current password is wrong."));
    // size() counts bytes, so a character that takes several bytes counts more than once toward
    // the 8.
    if (fresh.size() < 8)
        return refused(422, call.say("Nenosiri jipya liwe na herufi 8 au zaidi.",
                                     "The new password needs at least 8 characters."));
    if (field("confirm") != fresh)
        return refused(422, call.say("Nenosiri jipya halilingani.", "The new passwords do not match."));
    // Once the member has an entry here, userJson stops asking them to change their password.
    _passwords[member.key] = fresh;
    return ok(JsonObject().text("message", call.say("Nenosiri limebadilishwa.", "Your password was changed.")));
}

// Gives ten codes, each of eight digits with a dash before the fifth, for example "1234-5678".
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

// Any method other than "sms" or "email", "app" included, has no target to show.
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
    // The target is empty while two-step sign-in is off. "required", "feature_on", "has_phone" and
    // "has_email" are fixed values.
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

// "start" records a pending method, and "enable" needs that pending method plus the code.
// "backup", "off_code" and "disable" need two-step sign-in already on and the password.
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
        // Any method other than "sms" or "email" becomes "app".
        if (method != "sms" && method != "email")
            method = "app";
        // Starting again replaces the earlier pending method.
        _twoFactor.pending = method;
        if (method != "app")
            return ok(sentTo(method).text("method", method));
        return ok(JsonObject()
                      .text("method", "app")
                      .text("uri", "otpauth://totp/Velmora:mama.neema%40example.com?secret=JBFHX9CSUMMI2IFV&issuer=Velmora")
                      .text("secret", "JBSW Y3DP EHPK 3PXP"));
    }
    if (action == "resend") {
        // Only a pending "sms" or "email" setup can resend a code.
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
        // Turning on moves pending into method and clears it. Fresh backup codes are sent in full
        // only in this reply; afterwards only their count appears.
        _twoFactor.method = _twoFactor.pending;
        _twoFactor.pending.clear();
        _twoFactor.backup = newBackupCodes();
        return ok(JsonObject()
                      .text("message", call.say("Hatua mbili zimewashwa.", "Two-step sign-in is on."))
                      .raw("backup_codes", codesJson()));
    }
    // One shared gate for these three actions, checked before each of them branches below.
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
        // Either the fixed code or any current backup code turns it off. Resetting to TwoFactor{}
        // also clears the method, the backup codes and any pending method.
        const auto backup = std::find(_twoFactor.backup.begin(), _twoFactor.backup.end(), code);
        if (code != sampleCode && backup == _twoFactor.backup.end())
            return wrongCode();
        _twoFactor = TwoFactor{};
        return ok(JsonObject().text("message", call.say("Hatua mbili zimezimwa.", "Two-step sign-in is off.")));
    }
    return refused(422, call.say("Kitendo hakijulikani.", "Unknown action."));
}

} // namespace velmora::local::sample
