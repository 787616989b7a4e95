#include "platform/windows/startup_approval.h"

#include <QTest>

using namespace velmora::windows;

using Bytes = std::optional<std::vector<unsigned char>>;
Q_DECLARE_METATYPE(Bytes)

namespace {

// A flag word followed by the eight bytes of a time, as Windows writes it.
Bytes entry(std::vector<unsigned char> flag)
{
    flag.insert(flag.end(), {0x9a, 0x3c, 0x11, 0x07, 0xd5, 0x52, 0xda, 0x01});
    return flag;
}

} // namespace

// The Windows launcher's rules over what Windows answers, which need no
// Windows to check.
class TestWindowsRules : public QObject {
    Q_OBJECT

private slots:
    void startupApproval_data()
    {
        QTest::addColumn<Bytes>("data");
        QTest::addColumn<bool>("approved");
        QTest::newRow("no entry") << Bytes() << true;
        QTest::newRow("empty entry") << Bytes(std::vector<unsigned char>()) << true;
        QTest::newRow("allowed") << entry({0x02, 0x00, 0x00, 0x00}) << true;
        QTest::newRow("disabled") << entry({0x03, 0x00, 0x00, 0x00}) << false;
        QTest::newRow("allowed, other flags") << entry({0x06, 0x00, 0x00, 0x00}) << true;
        QTest::newRow("disabled, other flags") << entry({0x07, 0x00, 0x00, 0x00}) << false;
        QTest::newRow("allowed, odd bytes after the first") << entry({0x02, 0x01, 0x01, 0x01}) << true;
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
