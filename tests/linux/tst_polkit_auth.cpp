// PolkitAuth against a PolicyKit authority that the test itself registers on
// the private session bus of the suite (it runs inside dbus-run-session).

#include "linux_test_support.h"
#include "platform/linux/polkit_auth.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <unistd.h>

using namespace std::chrono_literals;
using velmora::platform::Verification;
using velmora::platform_linux::PolkitAuth;
using namespace velmora::test::linux_platform;

namespace {

// One CheckAuthorization as the authority received it.
struct Check {
    // "unix-process" for the subjects PolkitAuth sends.
    QString subjectKind;
    // The subject's fields by name; the test reads pid, start-time and uid from it.
    QVariantMap subject;
    QString action;
    QMap<QString, QString> details;
    // Bit 1 is AllowUserInteraction: handleMessage answers with the interactive verdict when it is
    // set and the quiet one otherwise.
    uint flags = 0;
    // Identifier that a later CancelCheckAuthorization names; the test expects each check to carry
    // a different one.
    QString cancellationId;
};

// The authority's side of org.freedesktop.PolicyKit1.Authority, on a bus
// connection of its own: answers each check with the verdict it is given,
// an error for an action it does not know, or not at all.
class FakeAuthority : public QDBusVirtualObject {
public:
    // Only these actions get a verdict; any other gets an org.freedesktop.PolicyKit1.Error.Failed
    // reply. Clearing the list makes every action unknown.
    QStringList actions{QString::fromLatin1(PolkitAuth::kAction)};
    // When false, each check is still recorded but never replied to, so the caller can only time
    // out or cancel.
    bool answers = true;
    // The verdict of a check with interaction allowed...
    bool authorized = true;
    bool challenge = false;
    QMap<QString, QString> resultDetails;
    // ...and of one without, as for an action that needs the member's password.
    bool quietAuthorized = false;
    // By default a check without interaction is not authorised but returns a challenge, meaning
    // the action is available once the user authenticates.
    bool quietChallenge = true;

    // Every CheckAuthorization received, in order, including those left unanswered.
    std::vector<Check> checks;
    // Cancellation ids received, in order.
    QStringList cancelled;

    QString introspect(const QString &) const override { return {}; }

    // Returning false leaves messages for other interfaces and unknown methods unhandled by this
    // object.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != QLatin1String(PolkitAuth::kInterface))
            return false;
        const QList<QVariant> args = message.arguments();
        // A cancellation only records the id and sends an empty reply. A check held because
        // answers is false stays unanswered; ending it is up to the caller.
        if (message.member() == QLatin1String("CancelCheckAuthorization")) {
            cancelled << args.value(0).toString();
            connection.send(message.createReply());
            return true;
        }
        // CheckAuthorization carries five arguments: subject, action id, details, flags and
        // cancellation id. A call with any other count is not handled.
        if (message.member() != QLatin1String("CheckAuthorization") || args.size() != 5)
            return false;

        Check check;
        // The subject arrives as a struct of a kind string and a map, so it is unpacked inside
        // beginStructure and endStructure.
        const QDBusArgument subject = args.at(0).value<QDBusArgument>();
        subject.beginStructure();
        subject >> check.subjectKind >> check.subject;
        subject.endStructure();
        check.action = args.at(1).toString();
        args.at(2).value<QDBusArgument>() >> check.details;
        check.flags = args.at(3).toUInt();
        check.cancellationId = args.at(4).toString();
        checks.push_back(check);

        // The check is recorded before this return, so tests can count checks that never got a
        // reply.
        if (!answers)
            return true; // held: the caller hears nothing
        if (!actions.contains(check.action)) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.PolicyKit1.Error.Failed"),
                                                     QStringLiteral("Action %1 is not registered").arg(check.action)));
            return true;
        }
        const bool interactive = check.flags & 1;
        // The reply is one struct: is-authorised, is-challenge and a details map. A check without
        // interaction always gets an empty details map.
        QDBusArgument result;
        result.beginStructure();
        result << (interactive ? authorized : quietAuthorized) << (interactive ? challenge : quietChallenge)
               << (interactive ? resultDetails : QMap<QString, QString>());
        result.endStructure();
        connection.send(message.createReply(QVariant::fromValue(result)));
        return true;
    }
};

// The start time of this process, read from /proc the plain way: the test's
// own name has no space, so the fields are split at spaces.
quint64 ownStartTime()
{
    // Returns 0 when the file cannot be read or has fewer than 22 fields: value(21) then yields an
    // empty array, which converts to 0. Index 21 is the 22nd field, the start time, which only
    // lines up when the process name contains no space.
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    return stat.readAll().split(' ').value(21).toULongLong();
}

} // namespace

// Lets these types be used as QTest data columns.
Q_DECLARE_METATYPE(std::optional<quint64>)
Q_DECLARE_METATYPE(Verification)

class TestPolkitAuth : public QObject {
    Q_OBJECT

private:
    // A connection separate from QDBusConnection::sessionBus(), which PolkitAuth uses. Calls to
    // the authority therefore travel over the bus as they would to a real one. It is unconnected
    // until initTestCase replaces it.
    QDBusConnection _authorityBus{QString()};
    std::unique_ptr<FakeAuthority> _authority;

    // Called from init, so each slot gets a new FakeAuthority with default verdicts and empty
    // records.
    bool startAuthority()
    {
        _authority = std::make_unique<FakeAuthority>();
        return _authorityBus.registerVirtualObject(QString::fromLatin1(PolkitAuth::kPath), _authority.get()) &&
               _authorityBus.registerService(QString::fromLatin1(PolkitAuth::kService));
    }
    // Releasing the name makes the authority vanish from the bus. The "no authority" and "leaves
    // the bus" cases rely on this.
    void stopAuthority()
    {
        _authorityBus.unregisterService(QString::fromLatin1(PolkitAuth::kService));
        _authorityBus.unregisterObject(QString::fromLatin1(PolkitAuth::kPath));
    }

private slots:
    void initTestCase()
    {
        if (!hasSessionBus())
            QSKIP("No session bus: run the suite inside dbus-run-session (scripts/test does).");
        if (nameIsOwned(QString::fromLatin1(PolkitAuth::kService)))
            QSKIP("A PolicyKit authority already runs on this bus; run the suite inside dbus-run-session.");
        // A named connection, so cleanupTestCase can disconnect it by the same name.
        _authorityBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-polkit"));
        QVERIFY(_authorityBus.isConnected());
    }
    void init() { QVERIFY(startAuthority()); }
    // The object is unregistered before it is destroyed, because the connection holds only a raw
    // pointer to it.
    void cleanup()
    {
        stopAuthority();
        _authority.reset();
    }
    void cleanupTestCase() { QDBusConnection::disconnectFromBus(QStringLiteral("fake-polkit")); }

    // The quiet verdict answers isSupported, and the interactive one answers authenticate. The
    // rows expect isSupported true when the quiet check is either authorised or a challenge, and
    // false only when it is neither. A dismissed prompt counts as a plain refusal, and an
    // interactive challenge counts as unavailable.
    void verdicts_data()
    {
        QTest::addColumn<bool>("quietAuthorized");
        QTest::addColumn<bool>("quietChallenge");
        QTest::addColumn<bool>("authorized");
        QTest::addColumn<bool>("challenge");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("supported");
        QTest::addColumn<Verification>("verification");
        QTest::newRow("authorised") << false << true << true << false << "" << true << Verification::verified;
        QTest::newRow("granted without asking") << true << false << true << false << "" << true
                                                << Verification::verified;
        QTest::newRow("not authorised") << false << true << false << false << "" << true << Verification::refused;
        QTest::newRow("dismissed") << false << true << false << false << "polkit.dismissed" << true
                                   << Verification::refused;
        // The challenge handed back to an interactive check: no agent.
        QTest::newRow("no agent to ask") << false << true << false << true << "" << true
                                         << Verification::unavailable;
        // An action refused outright can never be opened.
        QTest::newRow("refused outright") << false << false << false << false << "" << false
                                          << Verification::refused;
    }
    void verdicts()
    {
        QFETCH(bool, quietAuthorized);
        QFETCH(bool, quietChallenge);
        QFETCH(bool, authorized);
        QFETCH(bool, challenge);
        QFETCH(QString, detail);
        QFETCH(bool, supported);
        QFETCH(Verification, verification);
        _authority->quietAuthorized = quietAuthorized;
        _authority->quietChallenge = quietChallenge;
        _authority->authorized = authorized;
        _authority->challenge = challenge;
        // An empty detail adds nothing, so the reply's details map stays empty.
        if (!detail.isEmpty())
            _authority->resultDetails.insert(detail, QStringLiteral("true"));
        PolkitAuth auth(QDBusConnection::sessionBus());
        // The outer optional is whether the call completed in time. The inner one is the answer,
        // which is absent when no verdict came.
        QCOMPARE(awaitWithin(auth.isSupported()), std::optional<std::optional<bool>>(supported));
        QCOMPARE(awaitWithin(auth.authenticate(QStringLiteral("Fungua Velmora"))),
                 std::optional<Verification>(verification));
    }

    // One isSupported and two authenticate calls should give exactly three checks: index 0 is the
    // question, and 1 and 2 are the two prompts.
    void theCheckNamesThisProcessAndAllowsInteraction()
    {
        PolkitAuth auth(QDBusConnection::sessionBus());
        QVERIFY(awaitWithin(auth.isSupported()).value_or(std::nullopt).value_or(false));
        QCOMPARE(awaitWithin(auth.authenticate(QStringLiteral("Fungua Velmora"))), std::optional(Verification::verified));
        QCOMPARE(awaitWithin(auth.authenticate(QStringLiteral("Fungua Velmora"))), std::optional(Verification::verified));
        QCOMPARE(_authority->checks.size(), size_t(3));

        const Check &asked = _authority->checks.at(1);
        QCOMPARE(asked.subjectKind, QStringLiteral("unix-process"));
        // Each comparison pins the variant type as well as the value: quint32 for pid, quint64 for
        // start-time and qint32 for uid.
        QCOMPARE(asked.subject.value(QStringLiteral("pid")), QVariant::fromValue(quint32(QCoreApplication::applicationPid())));
        const quint64 startTime = ownStartTime();
        QVERIFY(startTime > 0);
        QCOMPARE(asked.subject.value(QStringLiteral("start-time")), QVariant::fromValue(startTime));
        QCOMPARE(asked.subject.value(QStringLiteral("uid")), QVariant::fromValue(qint32(getuid())));
        QCOMPARE(asked.action, QStringLiteral("org.orvanest.velmora.unlock"));
        QVERIFY(asked.details.isEmpty()); // the authority refuses details from an unprivileged caller
        QCOMPARE(asked.flags, 1u);        // AllowUserInteraction
        QVERIFY(!asked.cancellationId.isEmpty());
        // Two checks made one after the other must not share a cancellation id.
        QVERIFY(asked.cancellationId != _authority->checks.at(2).cancellationId);

        // The question whether it is offered never opens a prompt.
        const Check &question = _authority->checks.at(0);
        // Flags 0 means no AllowUserInteraction, so asking whether the action is supported can
        // never raise a prompt. The question must still name the same subject and action as the
        // real check.
        QCOMPARE(question.flags, 0u);
        QCOMPARE(question.subject, asked.subject);
        QCOMPARE(question.action, asked.action);
        QVERIFY(_authority->cancelled.isEmpty());
    }

    void notSupported_data()
    {
        QTest::addColumn<bool>("authorityThere");
        QTest::newRow("unknown action") << true;
        QTest::newRow("no authority on the bus") << false;
    }
    // Two ways the service is unusable: the action is unknown, or no authority owns the name.
    void notSupported()
    {
        QFETCH(bool, authorityThere);
        if (authorityThere)
            _authority->actions.clear();
        else
            stopAuthority();
        // Long limits: the answer must come from the bus, not from the clock.
        PolkitAuth auth(QDBusConnection::sessionBus(), 10min, 10min);
        // The 5 s waits against 10 min limits show that both answers come from the bus error, not
        // from a timer.
        QCOMPARE(awaitWithin(auth.isSupported(), 5000), std::optional<std::optional<bool>>(false));
        QCOMPARE(awaitWithin(auth.authenticate(QStringLiteral("Fungua Velmora")), 5000), std::optional(Verification::unavailable));
        // With the authority present, isSupported and authenticate each reach it once and get the
        // error reply. Without it, nothing arrives.
        QCOMPARE(_authority->checks.size(), size_t(authorityThere ? 2 : 0));
    }

    void noAnswerIsRefusedAtTheLimit_data()
    {
        QTest::addColumn<bool>("leaves");
        QTest::newRow("never answers") << false;
        QTest::newRow("leaves the bus while asked") << true;
    }
    // The authority records the check but never answers. Authenticate must then end as refused at
    // its 400 ms limit, whether the authority stays or leaves the bus.
    void noAnswerIsRefusedAtTheLimit()
    {
        QFETCH(bool, leaves);
        _authority->answers = false;
        PolkitAuth auth(QDBusConnection::sessionBus(), 400ms, 400ms);
        QElapsedTimer clock;
        clock.start();
        Running<Verification> verified(auth.authenticate(QStringLiteral("Fungua Velmora")));
        QTRY_COMPARE(_authority->checks.size(), size_t(1));
        if (leaves)
            stopAuthority();
        QVERIFY2(verified.wait(5000), "authenticate() did not end");
        // Nobody answered in time: a refusal, the next press asks again.
        QCOMPARE(verified.value(), Verification::refused);
        // Checking for 350 ms rather than 400 ms leaves room for timer slack while still proving
        // the call waited for the limit.
        QVERIFY(clock.elapsed() >= 350);
        if (!leaves) {
            // The prompt that nobody answered is withdrawn.
            QTRY_COMPARE(_authority->cancelled, QStringList{_authority->checks.at(0).cancellationId});
            // The question without a prompt has no answer either.
            QCOMPARE(awaitWithin(auth.isSupported(), 5000), std::make_optional(std::optional<bool>()));
        }
    }

    // Destroying PolkitAuth mid-check must send CancelCheckAuthorization for the pending id and
    // still end the pending authenticate as refused.
    void destroyedWhileAskingWithdrawsThePrompt()
    {
        _authority->answers = false;
        auto auth = std::make_unique<PolkitAuth>(QDBusConnection::sessionBus(), 500ms);
        Running<Verification> verified(auth->authenticate(QStringLiteral("Fungua Velmora")));
        QTRY_COMPARE(_authority->checks.size(), size_t(1));
        auth.reset();
        QTRY_COMPARE(_authority->cancelled, QStringList{_authority->checks.at(0).cancellationId});
        QVERIFY2(verified.wait(5000), "authenticate() did not end");
        QCOMPARE(verified.value(), Verification::refused);
    }

    // The rows expect the name to end at the last ')'. In "(a) (b c) d)" that is the final one, so
    // "S" is field 3, the numbers 1 to 18 are fields 4 to 21, and 987654 is field 22, the start
    // time. Without a ')', with too few fields, or with a non-number in field 22, there is no
    // result.
    void startTimeFromStat_data()
    {
        QTest::addColumn<QByteArray>("stat");
        QTest::addColumn<std::optional<quint64>>("startTime");
        const QByteArray tail = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 987654 20 21\n";
        QTest::newRow("plain name") << "4242 (Velmora)" + tail << std::optional<quint64>(987654);
        QTest::newRow("spaces and parentheses in the name") << "4242 (a) (b c) d)" + tail << std::optional<quint64>(987654);
        QTest::newRow("no name") << QByteArray("4242 S 1 2 3") << std::optional<quint64>();
        QTest::newRow("cut short") << QByteArray("4242 (Velmora) S 1 2 3 4 5") << std::optional<quint64>();
        QTest::newRow("not a number") << QByteArray("4242 (Velmora) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 x")
                                      << std::optional<quint64>();
    }
    void startTimeFromStat()
    {
        QFETCH(QByteArray, stat);
        QFETCH(std::optional<quint64>, startTime);
        QCOMPARE(PolkitAuth::startTimeFromStat(stat), startTime);
    }
};

QTEST_GUILESS_MAIN(TestPolkitAuth)
#include "tst_polkit_auth.moc"
