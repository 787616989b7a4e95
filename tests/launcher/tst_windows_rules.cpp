/*
 * Table-driven checks of functions that turn Windows answers into decisions. A
 * consent-availability answer becomes supported, unsupported or no answer at all. A
 * consent-verification answer becomes verified, plus whether asking again is pointless. A
 * startup-approval registry value becomes approved or not. Each _data slot fills QTest columns,
 * and its paired slot fetches one row and compares the function's result. A ConsentAnswer pairs a
 * call-succeeded flag with the raw enum value as an int, which lets unknown values and failed
 * calls be fed in too.
 */
#include "platform/windows/consent_answers.h"
#include "platform/windows/startup_approval.h"

#include <QTest>

using namespace velmora::windows;

using Bytes = std::optional<std::vector<unsigned char>>;
// QTest::addColumn and QFETCH need these three types known to the meta-type system before rows of
// them can be stored and read back.
Q_DECLARE_METATYPE(ConsentAnswer)
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(Bytes)

namespace {

// Builds a successful answer that carries the enum as its raw int, the form the rules receive.
// Rows that need an unknown value or a failed call build ConsentAnswer directly instead.
ConsentAnswer answered(ConsentAvailability value)
{
    return {true, static_cast<int>(value)};
}

// The same helper for verification results, so both enums reach ConsentAnswer as plain ints.
ConsentAnswer answered(ConsentResult value)
{
    return {true, static_cast<int>(value)};
}

// A flag word followed by the eight bytes of a time, as Windows writes it.
Bytes entry(std::vector<unsigned char> flag)
{
    // The appended time bytes are the same in every row, so only the flag word differs between the
    // startup-approval rows.
    flag.insert(flag.end(), {0x9a, 0x3c, 0x11, 0x07, 0xd5, 0x52, 0xda, 0x01});
    return flag;
}

} // namespace

// The Windows launcher's rules over what Windows answers, which need no
// Windows to check.
class TestWindowsRules : public QObject {
    Q_OBJECT

private slots:
    void consentAvailability_data()
    {
        QTest::addColumn<ConsentAnswer>("answer");
        QTest::addColumn<std::optional<bool>>("supported");
        QTest::newRow("available") << answered(ConsentAvailability::Available) << std::optional<bool>(true);
        QTest::newRow("device not present")
            << answered(ConsentAvailability::DeviceNotPresent) << std::optional<bool>(false);
        QTest::newRow("not configured") << answered(ConsentAvailability::NotConfiguredForUser)
                                        << std::optional<bool>(false);
        QTest::newRow("disabled by policy")
            << answered(ConsentAvailability::DisabledByPolicy) << std::optional<bool>(false);
        QTest::newRow("device busy") << answered(ConsentAvailability::DeviceBusy) << std::optional<bool>(false);
        // The row name marks 9 as outside the enum. The row still expects false rather than an
        // empty optional, so an unknown value counts as a definite answer; only a failed call
        // yields none.
        QTest::newRow("a value this build does not know") << ConsentAnswer{true, 9} << std::optional<bool>(false);
        // The question itself failed: no answer at all, whatever the value.
        QTest::newRow("a failed call")
            << ConsentAnswer{false, static_cast<int>(ConsentAvailability::Available)} << std::optional<bool>();
    }

    void consentAvailability()
    {
        QFETCH(ConsentAnswer, answer);
        QFETCH(std::optional<bool>, supported);
        QCOMPARE(IsConsentAvailable(answer), supported);
    }

    void consentVerification_data()
    {
        QTest::addColumn<ConsentAnswer>("answer");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<bool>("unavailable"); // asking again cannot help
        QTest::newRow("verified") << answered(ConsentResult::Verified) << true << false;
        QTest::newRow("device not present") << answered(ConsentResult::DeviceNotPresent) << false << true;
        QTest::newRow("not configured") << answered(ConsentResult::NotConfiguredForUser) << false << true;
        QTest::newRow("disabled by policy") << answered(ConsentResult::DisabledByPolicy) << false << true;
        // Busy, exhausted retries and cancellation are neither verified nor unavailable, which
        // leaves room for asking again.
        QTest::newRow("device busy") << answered(ConsentResult::DeviceBusy) << false << false;
        QTest::newRow("retries exhausted") << answered(ConsentResult::RetriesExhausted) << false << false;
        QTest::newRow("cancelled") << answered(ConsentResult::Canceled) << false << false;
        QTest::newRow("a value this build does not know") << ConsentAnswer{true, 9} << false << false;
        // A failed call's value is whatever was left there, "Verified" too.
        QTest::newRow("a failed call") << ConsentAnswer{false, static_cast<int>(ConsentResult::Verified)} << false
                                       << true;
    }

    void consentVerification()
    {
        QFETCH(ConsentAnswer, answer);
        QFETCH(bool, verified);
        QFETCH(bool, unavailable);
        // Both rules are checked on the same answer, so each row pins the pair; no row expects
        // both to be true.
        QCOMPARE(IsConsentVerified(answer), verified);
        QCOMPARE(IsConsentUnavailable(answer), unavailable);
    }

    void startupApproval_data()
    {
        QTest::addColumn<Bytes>("data");
        QTest::addColumn<bool>("approved");
        // A missing value and an empty one both count as approved, so only a non-empty value can
        // withhold approval.
        QTest::newRow("no entry") << Bytes() << true;
        QTest::newRow("empty entry") << Bytes(std::vector<unsigned char>()) << true;
        QTest::newRow("allowed") << entry({0x02, 0x00, 0x00, 0x00}) << true;
        // Across these rows, approval follows the lowest bit of the first byte: 0x02 and 0x06
        // approve, 0x03 and 0x07 do not, whatever the other bits are.
        QTest::newRow("disabled") << entry({0x03, 0x00, 0x00, 0x00}) << false;
        QTest::newRow("allowed, other flags") << entry({0x06, 0x00, 0x00, 0x00}) << true;
        QTest::newRow("disabled, other flags") << entry({0x07, 0x00, 0x00, 0x00}) << false;
        // Nonzero bytes after the first leave the outcome unchanged, so the decision rests on the
        // first byte alone.
        QTest::newRow("allowed, odd bytes after the first") << entry({0x02, 0x01, 0x01, 0x01}) << true;
        // A single byte with no time after it is still read. Its flag decides, so a short value
        // does not fall back to approved.
        QTest::newRow("one odd byte") << Bytes(std::vector<unsigned char>{0x03}) << false;
    }

    void startupApproval()
    {
        QFETCH(Bytes, data);
        QFETCH(bool, approved);
        QCOMPARE(IsStartupApproved(data), approved);
    }
};

QTEST_GUILESS_MAIN(TestWindowsRules)
#include "tst_windows_rules.moc"
