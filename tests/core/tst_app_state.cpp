/*
 * Exercises AppState against a LocalService that answers scripted HTTP replies and records every
 * request, and a FakePlatform that provides the key-value store, device verification and a journal
 * of calls. The service is started once in initTestCase. init clears its scripts and requests,
 * scripts successful hello and me replies, and builds a fresh platform and state for each test.
 * Each test drives start, setLock, unlock or logout through await. It then checks the state's
 * fields, the stored values, how many times changed fired, and which token header each request
 * carried.
 */
#include "core/app_state.h"
#include "local_service.h"
#include "support/await.h"
#include "support/fakes.h"

#include <QSignalSpy>
#include <QTest>

using namespace velmora;
using velmora::local::LocalService;
using velmora::local::Reply;
using velmora::test::await;
using velmora::test::FakePlatform;

namespace {

// Default me reply for a signed-in user. Its permission map holds one JSON true and two values
// that are true only by loose rules (a number and a text), so the tests can show that permission
// checks accept nothing but JSON true.
const char *member = R"({"success":true,"user":{"first_name":"Neema","last_name":"Mushi",
    "can":{"payments.view":true,"withdraw":1,"reports":"1"}}})";

} // namespace

// Lets QTest use std::optional<bool> as a column type, which lockAtStart_data needs for its three
// cases: supported, not supported, and the question failed.
Q_DECLARE_METATYPE(std::optional<bool>)

class TestAppState : public QObject {
    Q_OBJECT

private slots:
    // The service outlives all tests; only its scripts and recorded requests are reset per test,
    // in init.
    void initTestCase() { QVERIFY(_service.start()); }

    void init()
    {
        // Clearing before scripting gives every test the same defaults, so a script left by a
        // previous test cannot answer here.
        _service.clearScripts();
        _service.clearRequests();
        // Default hello hands out the token "T-new" and a minimum build of 5, which the
        // forcedUpdate rows show does not force an update.
        _service.script("GET", "/api/app/app/hello", Reply::json(R"({"success":true,"token":"T-new","app":{"min_build":5}})"));
        _service.script("GET", "/api/app/app/me", Reply::json(member));
        _platform = std::make_unique<FakePlatform>();
        // Rebuilt per test from the fake's services and the service's base URL, so no token, lock,
        // user or language carries over between tests.
        _state = std::make_unique<AppState>(_platform->services, QUrl(QString::fromStdString(_service.baseUrl())));
    }
    void cleanup()
    {
        // The state goes first because it was built from the platform's services and may still use
        // them while being destroyed.
        _state.reset();
        _platform.reset();
    }

    // With an empty store, start has to obtain a token from hello before it can ask me for the
    // user.
    void freshStartAsksForAToken()
    {
        QSignalSpy changed(_state.get(), &AppState::changed);
        await(_state->start());
        QVERIFY(changed.count() >= 1);
        QVERIFY(_state->ready);
        // Defaults when nothing is stored: language "sw", theme "system", lock off.
        QCOMPARE(_state->api.lang, QStringLiteral("sw"));
        QCOMPARE(_state->theme, QStringLiteral("system"));
        QVERIFY(!_state->lockEnabled);
        QCOMPARE(_platform->store.values.value("token"), QStringLiteral("T-new"));

        const auto hello = _service.requests("GET", "/api/app/app/hello");
        QCOMPARE(int(hello.size()), 1);
        // header returns an empty optional when the header is absent. The first hello carries no
        // token because none was stored.
        QVERIFY(!hello[0].header("X-Velmora-Token"));
        const auto me = _service.requests("GET", "/api/app/app/me");
        // me must carry the token that hello just returned, which proves start runs hello before
        // me and uses the new token at once.
        QCOMPARE(me.at(0).header("X-Velmora-Token").value_or(""), std::string("T-new"));
        QCOMPARE(_state->userText("first_name"), QStringLiteral("Neema"));
    }

    void storedSettingsAreUsed()
    {
        // The store keys read here (token, lang, theme, lock) are the settings start loads. A lock
        // value of "1" turns the lock on.
        _platform->store.values = {{"token", "T-old"}, {"lang", "en"}, {"theme", "dark"}, {"lock", "1"}};
        await(_state->start());
        QCOMPARE(_state->api.lang, QStringLiteral("en"));
        QCOMPARE(_state->theme, QStringLiteral("dark"));
        QVERIFY(_state->lockEnabled && _state->lockAvailable);
        // Start locks at once because a user is signed in, the lock is on, and the fake offers
        // verification by default.
        QVERIFY(_state->locked); // signed in, lock on, verification offered
        QCOMPARE(_service.requests("GET", "/api/app/app/hello").at(0).header("X-Velmora-Token").value_or(""),
                 std::string("T-old"));
        // hello still replies with "T-new", but the stored token that was sent stays both in
        // memory and in the store.
        QCOMPARE(_state->api.token, std::optional<QString>("T-old"));
        QCOMPARE(_platform->store.values.value("token"), QStringLiteral("T-old"));
    }

    void forcedUpdate_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<bool>("mustUpdate");
        // 5 and 5.9 must not force an update while 6 must, so a fractional minimum just below 6
        // still counts as met.
        QTest::newRow("5") << R"({"min_build":5})" << false;
        QTest::newRow("5.9") << R"({"min_build":5.9})" << false;
        QTest::newRow("6") << R"({"min_build":6})" << true;
        QTest::newRow("absent") << R"({})" << false;
        // 1e300 exceeds every integer type yet must still force an update rather than being lost
        // in a conversion.
        QTest::newRow("beyond any integer") << R"({"min_build":1e300})" << true;
        // A missing min_build, or an app value that is not an object, means no forced update.
        QTest::newRow("app not an object") << R"("new")" << false;
    }
    void forcedUpdate()
    {
        QFETCH(QString, app);
        QFETCH(bool, mustUpdate);
        _service.script("GET", "/api/app/app/hello",
                        Reply::json((R"({"success":true,"token":"T","app":)" + app + "}").toStdString()));
        await(_state->start());
        QVERIFY(_state->ready);
        QCOMPARE(_state->mustUpdate, mustUpdate);
    }

    void newTokenFromMe()
    {
        _platform->store.values = {{"token", "T-stale"}};
        // A 401 from me with new_token true asks the client to discard its stale token.
        _service.script("GET", "/api/app/app/me",
                        Reply::json(R"({"success":false,"message":"Device unknown","new_token":true})", 401));
        await(_state->start());
        QVERIFY(_state->ready);
        QVERIFY(!_state->user);
        const auto hello = _service.requests("GET", "/api/app/app/hello");
        // Two hellos: the first carries the stale token, and the second goes without a token
        // header to obtain a fresh one. Start then ends ready with no user, because the second me
        // is not repeated.
        QCOMPARE(int(hello.size()), 2);
        QVERIFY(!hello[1].header("X-Velmora-Token"));
        QCOMPARE(_platform->store.values.value("token"), QStringLiteral("T-new"));
    }

    void newTokenThatCannotBeFetchedIsTheStartError()
    {
        _platform->store.values = {{"token", "T-stale"}};
        // The 401 with new_token true makes start throw away the stale token and ask hello for a
        // new one.
        _service.script("GET", "/api/app/app/me",
                        Reply::json(R"({"success":false,"message":"Device unknown","new_token":true})", 401));
        // The first hello answers; the one that should bring the new token fails.
        _service.script("GET", "/api/app/app/hello",
                        std::vector{Reply::json(R"({"success":true,"app":{"min_build":5}})"),
                                    Reply::json(R"({"success":false,"message":"Try later"})", 503)});
        // A vector of replies is served in order, one per request. The retry hello gets the 503,
        // whose message becomes startError while ready stays false.
        await(_state->start());
        QVERIFY(!_state->ready);
        QCOMPARE(_state->startError, std::optional<QString>("Try later"));
    }

    void refusalDuringStartIsTheStartError()
    {
        // A refusal from me with a message, here a 403, ends start without readiness.
        _service.script("GET", "/api/app/app/me", Reply::json(R"({"success":false,"message":"Account closed"})", 403));
        QSignalSpy changed(_state.get(), &AppState::changed);
        await(_state->start());
        // A failed start emits changed exactly once, so the UI sees the error in a single update.
        QCOMPARE(changed.count(), 1);
        QVERIFY(!_state->ready);
        QCOMPARE(_state->startError, std::optional<QString>("Account closed"));

        // The next attempt clears it and can succeed.
        _service.script("GET", "/api/app/app/me", Reply::json(member));
        // The second start clears startError before it runs and reaches ready with the default
        // reply restored.
        await(_state->start());
        QVERIFY(_state->ready);
        QVERIFY(!_state->startError);
    }

    void startsNeverOverlap()
    {
        // The 200 ms delay keeps the first start in flight while the second call is made.
        Reply slow = Reply::json(R"({"success":true,"token":"T","app":{}})");
        slow.delay = std::chrono::milliseconds(200);
        _service.script("GET", "/api/app/app/hello", slow);
        auto first = _state->start();
        await(_state->start()); // returns at once while the first runs
        await(std::move(first));
        // Only one hello reached the service, so the second start neither queued nor repeated the
        // work.
        QCOMPARE(int(_service.requests("GET", "/api/app/app/hello").size()), 1);
        QVERIFY(_state->ready);
    }

    void failingStoreLogsAndGoesOn()
    {
        // With fail set, every store read and write fails and is logged at debug level.
        _platform->store.fail = true;
        // Each ignoreMessage consumes one matching message. Four read failures (the four settings)
        // and one write failure (the new token) pin how often start touches the store.
        QTest::ignoreMessage(QtDebugMsg, "Storage: not read (store locked)");
        QTest::ignoreMessage(QtDebugMsg, "Storage: not read (store locked)");
        QTest::ignoreMessage(QtDebugMsg, "Storage: not read (store locked)");
        QTest::ignoreMessage(QtDebugMsg, "Storage: not read (store locked)");
        QTest::ignoreMessage(QtDebugMsg, "Storage: not kept (store locked)");
        await(_state->start());
        QVERIFY(_state->ready);
        // The token from hello is still used in memory even though keeping it failed.
        QCOMPARE(_state->api.token, std::optional<QString>("T-new"));
    }

    void lockAfterTimeAway_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<int>("awaySeconds");
        QTest::addColumn<bool>("locked");
        // The boundary rows show the lock needs strictly more than 60 s away: at 60 s nothing
        // happens, at 61 s the app locks.
        QTest::newRow("exactly 60 s") << true << true << 60 << false;
        QTest::newRow("61 s") << true << true << 61 << true;
        // Without a preceding pause there is no departure time, so resuming never locks.
        QTest::newRow("no pause") << true << false << 0 << false;
        // Even a long absence does not lock when nobody is signed in.
        QTest::newRow("signed out") << false << true << 600 << false;
    }
    void lockAfterTimeAway()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, paused);
        QFETCH(int, awaySeconds);
        QFETCH(bool, locked);
        _platform->store.values = {{"lock", "1"}};
        await(_state->start());
        QVERIFY(_state->lockAvailable && _state->lockEnabled);
        // Start already locked the app (lock on, signed in), so the flag is cleared to see what
        // resume alone does.
        _state->locked = false;
        if (!signedIn)
            _state->signedOut();
        std::chrono::milliseconds now{1'000'000};
        // The clock is replaced by a lambda that reads the local now by reference, so advancing
        // now simulates time away without waiting.
        _state->monotonicNow = [&now] { return now; };
        if (paused)
            _state->paused();
        // For example, a pause at 1,000,000 ms and a resume at 1,061,000 ms is 61 s away, which
        // locks.
        now += std::chrono::seconds(awaySeconds);
        _state->resumed();
        QCOMPARE(_state->locked, locked);
    }

    // setLock must verify the user first. A refused verification returns false and neither changes
    // the flag nor writes the setting.
    void lockSwitchNeedsVerification()
    {
        await(_state->start());
        _platform->auth.accept = false;
        QVERIFY(!await(_state->setLock(true)));
        QVERIFY(!_state->lockEnabled);
        QVERIFY(!_platform->store.values.contains("lock"));
        _platform->auth.accept = true;
        QVERIFY(await(_state->setLock(true)));
        QCOMPARE(_platform->store.values.value("lock"), QStringLiteral("1"));
        // The reason text given to verification is the same one unlock uses (see
        // unlockOnlyWhenVerified).
        QCOMPARE(_platform->auth.reasons.last(), QStringLiteral("Fungua Velmora"));
    }

    void permissionsAndNotifications()
    {
        await(_state->start());
        QVERIFY(_state->can("payments.view"));
        // The two comments below rely on the default me reply, whose number 1 and text "1" must
        // not count as granted.
        QVERIFY(!_state->can("withdraw")); // 1 is not true
        QVERIFY(!_state->can("reports"));  // "1" is not true
        QVERIFY(!_state->can("team"));
        // role() gives "owner" for the default me reply.
        QCOMPARE(_state->role(), QStringLiteral("owner"));

        QSignalSpy changed(_state.get(), &AppState::changed);
        // Setting the same unread count twice emits changed only for the first call, so repeated
        // values cause no redraw.
        _state->setUnread(4);
        _state->setUnread(4);
        QCOMPARE(changed.count(), 1);
        // Choosing the tab that is already open still emits changed, unlike setUnread.
        _state->goTab(_state->tab);
        QCOMPARE(changed.count(), 2);
        _state->signedOut();
        // Signing out drops the user, so no permission is granted afterwards.
        QVERIFY(!_state->can("payments.view"));
    }

    void signOutOfflineThenSignInGetsATokenFirst()
    {
        await(_state->start());
        // Sign-out while the service is unreachable: no token afterwards.
        _service.script("POST", "/api/app/app/logout", Reply::drop());
        _service.script("GET", "/api/app/app/hello", Reply::drop());
        await(_state->logout());
        // The token is cleared in memory and removed from the store even though the server never
        // confirmed the logout.
        QVERIFY(!_state->api.token);
        QVERIFY(!_platform->store.values.contains("token"));

        // Back online: the sign-in goes out with a fresh token.
        _service.clearRequests();
        _service.script("GET", "/api/app/app/hello", Reply::json(R"({"success":true,"token":"T-after"})"));
        _service.script("POST", "/api/app/auth/login", Reply::json(R"({"success":true})"));
        // postNotAWrite finds no token, so it first calls hello and only then sends the login.
        QVERIFY(await(_state->api.postNotAWrite("auth/login", {{"identifier", "neema"}})).ok());
        const auto sent = _service.requests();
        // Exactly two requests: hello first, then the login carrying the token hello returned,
        // which is also stored.
        QCOMPARE(int(sent.size()), 2);
        QCOMPARE(sent[0].target, std::string("/api/app/app/hello"));
        QCOMPARE(sent[1].header("X-Velmora-Token").value_or(""), std::string("T-after"));
        QCOMPARE(_platform->store.values.value("token"), QStringLiteral("T-after"));
    }

    void lockAtStart_data()
    {
        QTest::addColumn<QString>("stored"); // empty: no "lock" setting
        QTest::addColumn<std::optional<bool>>("supported");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("locked");
        const std::optional<bool> yes = true, no = false, failed;
        // Start locks only when all three hold: the stored value is exactly "1", verification is
        // supported, and someone is signed in.
        QTest::newRow("on, offered, signed in") << "1" << yes << true << true << true;
        QTest::newRow("on, not offered") << "1" << no << true << true << false;
        // An empty optional stands for a failed support question. The failure counts as
        // unsupported, so lockAvailable is false (value_or(false) below) but the stored setting
        // still turns lockEnabled on.
        QTest::newRow("on, the question failed") << "1" << failed << true << true << false;
        QTest::newRow("on, nobody signed in") << "1" << yes << false << true << false;
        QTest::newRow("off") << "0" << yes << true << false << false;
        // Only the text "1" enables the lock; "true" does not.
        QTest::newRow("not exactly 1") << "true" << yes << true << false << false;
        QTest::newRow("never set") << "" << yes << true << false << false;
    }
    void lockAtStart()
    {
        QFETCH(QString, stored);
        QFETCH(std::optional<bool>, supported);
        QFETCH(bool, signedIn);
        QFETCH(bool, enabled);
        QFETCH(bool, locked);
        if (!stored.isEmpty())
            _platform->store.values.insert(QStringLiteral("lock"), stored);
        _platform->auth.supported = supported;
        if (!signedIn)
            _service.script("GET", "/api/app/app/me", Reply::json(R"({"success":true})"));
        await(_state->start());
        QVERIFY(_state->ready);
        QCOMPARE(_state->lockEnabled, enabled);
        QCOMPARE(_state->lockAvailable, supported.value_or(false));
        QCOMPARE(_state->locked, locked);
        // Starting asks nobody for verification; the lock screen does.
        QVERIFY(_platform->journal.with(QStringLiteral("auth.authenticate")).isEmpty());
    }

    void aRefusedSwitchChangesNothing_data()
    {
        QTest::addColumn<bool>("from");
        QTest::newRow("turning it on") << false;
        QTest::newRow("turning it off") << true;
    }
    void aRefusedSwitchChangesNothing()
    {
        QFETCH(bool, from);
        // The stored value matches from, so start locks when the lock was on and does not when it
        // was off.
        const QString stored = from ? QStringLiteral("1") : QStringLiteral("0");
        _platform->store.values.insert(QStringLiteral("lock"), stored);
        await(_state->start());
        QCOMPARE(_state->locked, from);
        QSignalSpy changed(_state.get(), &AppState::changed);

        _platform->auth.accept = false;
        // A refused switch in either direction changes neither the flag nor the stored text, and
        // emits nothing.
        QVERIFY(!await(_state->setLock(!from)));
        QCOMPARE(_state->lockEnabled, from);
        QCOMPARE(_platform->store.values.value("lock"), stored);
        QCOMPARE(changed.count(), 0);

        // Verified: the setting changes, the screen does not lock or unlock.
        _platform->auth.accept = true;
        QVERIFY(await(_state->setLock(!from)));
        QCOMPARE(_state->lockEnabled, !from);
        // After verification the setting is stored as "1" or "0", and changed fires once.
        QCOMPARE(_platform->store.values.value("lock"), from ? QStringLiteral("0") : QStringLiteral("1"));
        // locked keeps its start value, so switching the setting neither locks nor unlocks the
        // screen.
        QCOMPARE(_state->locked, from);
        QCOMPARE(changed.count(), 1);
        // Two verification attempts were journalled, one per setLock call, refused or not.
        QCOMPARE(_platform->journal.with(QStringLiteral("auth.authenticate")).size(), 2);
    }

    // Where nothing can ask, the lock is no longer offered and nothing is
    // stored; once a verification succeeds again it is offered again.
    void aLockThatNothingCanOpenIsNotOffered()
    {
        await(_state->start());
        QVERIFY(_state->lockAvailable);
        QSignalSpy changed(_state.get(), &AppState::changed);
        // When verification is unavailable, setLock fails, stops offering the lock, stores
        // nothing, and emits one change for lockAvailable.
        _platform->auth.available = false;
        QVERIFY(!await(_state->setLock(true)));
        QVERIFY(!_state->lockEnabled);
        QVERIFY(!_state->lockAvailable);
        QVERIFY(!_platform->store.values.contains(QStringLiteral("lock")));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(_platform->journal.with(QStringLiteral("auth.authenticate")).size(), 1);

        // A locked app stays locked; the answer says why.
        _state->locked = true;
        // unlock returns the verification outcome, so the caller can tell "unavailable" apart from
        // a refusal.
        QCOMPARE(await(_state->unlock()), platform::Verification::unavailable);
        QVERIFY(_state->locked);

        _platform->auth.available = true;
        // A successful verification makes the lock offered again and unlocks in the same call.
        QCOMPARE(await(_state->unlock()), platform::Verification::verified);
        QVERIFY(_state->lockAvailable);
        QVERIFY(!_state->locked);
    }

    void unlockOnlyWhenVerified()
    {
        _platform->store.values.insert(QStringLiteral("lock"), QStringLiteral("1"));
        await(_state->start());
        QVERIFY(_state->locked);
        QSignalSpy changed(_state.get(), &AppState::changed);
        _platform->auth.accept = false;
        // A refused unlock leaves locked set and emits nothing.
        await(_state->unlock());
        QVERIFY(_state->locked);
        QCOMPARE(changed.count(), 0);
        _platform->auth.accept = true;
        await(_state->unlock());
        QVERIFY(!_state->locked);
        QCOMPARE(changed.count(), 1);
        // Both attempts, refused and accepted, asked with the same reason text.
        QCOMPARE(_platform->auth.reasons, (QStringList{"Fungua Velmora", "Fungua Velmora"}));
    }

private:
    // Recorded requests are kept across the whole run but cleared in init, so each test sees only
    // its own traffic.
    LocalService _service;
    std::unique_ptr<FakePlatform> _platform;
    // Depends on _platform's services, which is why cleanup resets this first.
    std::unique_ptr<AppState> _state;
};

// Generates main, which creates the application object and runs each private slot between init and
// cleanup.
QTEST_MAIN(TestAppState)
#include "tst_app_state.moc"
