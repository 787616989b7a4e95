#include "platform/windows/run_command.h"
#include "platform/windows/toast_xml.h"

#include <QTest>

using namespace velmora::windows;

Q_DECLARE_METATYPE(std::wstring)

// The Windows launcher's text rules, which need no Windows to check.
class TestWindowsText : public QObject {
    Q_OBJECT

private slots:
    void quoting_data()
    {
        QTest::addColumn<std::wstring>("argument");
        QTest::addColumn<std::wstring>("written");
        QTest::newRow("plain") << std::wstring(L"--hidden") << std::wstring(L"--hidden");
        QTest::newRow("empty") << std::wstring() << std::wstring(L"\"\"");
        QTest::newRow("blank") << std::wstring(L"a b") << std::wstring(L"\"a b\"");
        QTest::newRow("quote") << std::wstring(L"say \"hi\"") << std::wstring(L"\"say \\\"hi\\\"\"");
        // Backslashes count only before a quote, including the closing one.
        QTest::newRow("backslashes inside") << std::wstring(L"C:\\a b\\c") << std::wstring(L"\"C:\\a b\\c\"");
        QTest::newRow("backslash at end") << std::wstring(L"C:\\a b\\") << std::wstring(L"\"C:\\a b\\\\\"");
        QTest::newRow("backslash before quote") << std::wstring(L"a\\\"b") << std::wstring(L"\"a\\\\\\\"b\"");
        QTest::newRow("no blank, backslash kept") << std::wstring(L"C:\\x\\") << std::wstring(L"C:\\x\\");
    }

    void quoting()
    {
        QFETCH(std::wstring, argument);
        QFETCH(std::wstring, written);
        QCOMPARE(QuoteArgument(argument), written);
    }

    void runCommandQuotesTheProgramAlways()
    {
        QCOMPARE(RunCommand(L"C:\\Velmora\\Velmora.exe", {L"--hidden"}),
                 std::wstring(L"\"C:\\Velmora\\Velmora.exe\" --hidden"));
        QCOMPARE(RunCommand(L"C:\\Program Files\\Velmora\\Velmora.exe", {L"--hidden"}),
                 std::wstring(L"\"C:\\Program Files\\Velmora\\Velmora.exe\" --hidden"));
    }

    void toastTextIsEscaped()
    {
        QCOMPARE(EscapeXml(L"<b>Juma & \"Sons\"</b> 'x'"),
                 std::wstring(L"&lt;b&gt;Juma &amp; &quot;Sons&quot;&lt;/b&gt; &apos;x&apos;"));
        // Characters that XML cannot hold at all are left out; tab and line
        // breaks stay.
        QCOMPARE(EscapeXml(std::wstring(L"a\x01" L"b\tc\nd\xFFFF")), std::wstring(L"ab\tc\nd"));

        const std::wstring xml = BuildToastXml(L"TSh <5,000>", L"From A&B", L"id=\"7\"");
        QVERIFY(xml.find(L"TSh &lt;5,000&gt;") != std::wstring::npos);
        QVERIFY(xml.find(L"From A&amp;B") != std::wstring::npos);
        QVERIFY(xml.find(L"id=&quot;7&quot;") != std::wstring::npos);
        QVERIFY(xml.find(L"<b>") == std::wstring::npos);
        QVERIFY(xml.find(L"A&B") == std::wstring::npos);
    }
};

QTEST_GUILESS_MAIN(TestWindowsText)
#include "tst_windows_text.moc"
