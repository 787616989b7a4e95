/*
 * Checks the Windows launcher's pure text functions without calling Windows. Covered are
 * command-line quoting, the run command, and how start arguments, a toast's launch string and a
 * class id are read. Also covered are the registered server command, the shortcut comparison and
 * toast XML escaping. The read helper folds four of these readers into one string-to-string form,
 * so a single table can cover them: its kind column picks the reader, and an empty string means
 * rejected. wantedShortcut builds the expected shortcut from the fixed program path and the
 * configured ids, and the shortcut rows change one field of it at a time.
 */
#include "launcher_config.h"
#include "platform/windows/process_setup.h"
#include "platform/windows/run_command.h"
#include "platform/windows/toast_activation.h"
#include "platform/windows/toast_xml.h"

#include <QTest>

using namespace velmora::windows;

using FoundShortcut = std::optional<ShortcutValues>;
// std::wstring and the optional shortcut serve as QTest column types, which needs them registered
// as metatypes.
Q_DECLARE_METATYPE(std::wstring)
Q_DECLARE_METATYPE(FoundShortcut)

namespace {

// The path holds a blank, so the server-command row also shows the program being quoted.
const QString kProgram = QStringLiteral("C:\\Program Files\\Velmora\\Velmora.exe");

// One text as the Windows code reads it: what the program makes of its
// arguments (blank-separated here), of a toast's launch arguments from a
// click, of a class id, and the command it registers for a program path.
QString read(const QString &kind, const QString &text)
{
    // Splitting on blanks with SkipEmptyParts turns an empty text into no arguments at all, which
    // is the plain-start row.
    if (kind == QLatin1String("arguments")) {
        std::vector<std::string> arguments;
        for (const QString &argument : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            arguments.push_back(argument.toStdString());
        // The arguments are reduced to one fixed word, so a row states only whether a click
        // started the program.
        return StartedForToast(arguments) ? QStringLiteral("click") : QString();
    }
    if (kind == QLatin1String("launch"))
        return IsToastLaunch(text.toStdWString()) ? text : QString();
    if (kind == QLatin1String("class id")) {
        const std::optional<ClassId> id = ParseClassId(text.toStdWString());
        // Parsing and then printing back means every accepted spelling must come out in one braced
        // upper-case form, as the class id rows expect.
        return id ? QString::fromStdWString(ClassIdText(*id)) : QString();
    }
    if (kind == QLatin1String("server command"))
        return QString::fromStdWString(ToastServerCommand(text.toStdWString()));
    // A misspelt kind gives a text that no row expects, so the case fails instead of passing as a
    // rejection.
    return QStringLiteral("unknown kind");
}

ShortcutValues wantedShortcut()
{
    // The activator is the configured class id, parsed as the launcher parses it.
    // theActivatorIdIsOneClassId checks that this parse succeeds, so the wanted activator is not
    // left empty.
    return {kProgram.toStdWString(), kAppUserModelId, ParseClassId(velmora::launcher::kToastActivatorId)};
}

} // namespace

// The Windows launcher's text rules, which need no Windows to check.
class TestWindowsText : public QObject {
    Q_OBJECT

private slots:
    void quoting_data()
    {
        QTest::addColumn<std::wstring>("argument");
        QTest::addColumn<std::wstring>("written");
        QTest::newRow("plain") << std::wstring(L"--hidden") << std::wstring(L"--hidden");
        // An empty argument must still take its place on the command line, so it is written as a
        // pair of quotes.
        QTest::newRow("empty") << std::wstring() << std::wstring(L"\"\"");
        QTest::newRow("blank") << std::wstring(L"a b") << std::wstring(L"\"a b\"");
        // The blank forces outer quotes, and each inner quote gets a backslash before it.
        QTest::newRow("quote") << std::wstring(L"say \"hi\"") << std::wstring(L"\"say \\\"hi\\\"\"");
        // Backslashes count only before a quote, including the closing one.
        QTest::newRow("backslashes inside") << std::wstring(L"C:\\a b\\c") << std::wstring(L"\"C:\\a b\\c\"");
        // One trailing backslash becomes two, because the added closing quote comes right after
        // it.
        QTest::newRow("backslash at end") << std::wstring(L"C:\\a b\\") << std::wstring(L"\"C:\\a b\\\\\"");
        // A backslash followed by a quote becomes three backslashes and the quote: the backslash
        // is doubled and the quote gets its own escape.
        QTest::newRow("backslash before quote") << std::wstring(L"a\\\"b") << std::wstring(L"\"a\\\\\\\"b\"");
        // With no blank and no quote nothing is wrapped, so the trailing backslash touches no
        // quote and stays single.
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
        // Unlike QuoteArgument, the program path is quoted even with no blank in it, while the
        // plain argument after it is left bare.
        QCOMPARE(RunCommand(L"C:\\Velmora\\Velmora.exe", {L"--hidden"}),
                 std::wstring(L"\"C:\\Velmora\\Velmora.exe\" --hidden"));
        QCOMPARE(RunCommand(L"C:\\Program Files\\Velmora\\Velmora.exe", {L"--hidden"}),
                 std::wstring(L"\"C:\\Program Files\\Velmora\\Velmora.exe\" --hidden"));
    }

    // What reaches the program from Windows for a click; an empty reading
    // is dropped.
    void whatWindowsHandsOver_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reading");
        const QString arguments = QStringLiteral("arguments");
        QTest::newRow("started for a click") << arguments << QStringLiteral("-ToastActivated")
                                             << QStringLiteral("click");
        // The marker counts in any position, so an extra argument before or after it still means a
        // click.
        QTest::newRow("COM's argument after it") << arguments << QStringLiteral("-ToastActivated -Embedding")
                                                 << QStringLiteral("click");
        QTest::newRow("COM's argument before it") << arguments << QStringLiteral("-Embedding -ToastActivated")
                                                  << QStringLiteral("click");
        QTest::newRow("plain start") << arguments << QString() << QString();
        QTest::newRow("sign-in start") << arguments << QStringLiteral("--hidden") << QString();
        // The marker must be a whole argument in exactly this case; a marker inside a longer word,
        // or in another case, does not count.
        QTest::newRow("marker inside another") << arguments << QStringLiteral("--x-ToastActivated") << QString();
        QTest::newRow("marker in other case") << arguments << QStringLiteral("-toastactivated") << QString();

        const QString launch = QStringLiteral("launch");
        QTest::newRow("alerts' payload") << launch << QStringLiteral("pnote") << QStringLiteral("pnote");
        QTest::newRow("no payload") << launch << QStringLiteral("n") << QStringLiteral("n");
        QTest::newRow("word characters") << launch << QStringLiteral("pnote_2-b") << QStringLiteral("pnote_2-b");
        // The longest accepted launch string is the form letter plus 32 characters, 33 in all; the
        // next row shows that one more is refused.
        const QString longest = QStringLiteral("p") + QString(32, QLatin1Char('a'));
        QTest::newRow("longest payload") << launch << longest << longest;
        QTest::newRow("payload too long") << launch << longest + QLatin1Char('a') << QString();
        // The letter p needs at least one character after it, while n must stand alone, as the
        // none-with-more row shows.
        QTest::newRow("empty payload") << launch << QStringLiteral("p") << QString();
        QTest::newRow("nothing") << launch << QString() << QString();
        QTest::newRow("upper case") << launch << QStringLiteral("pNote") << QString();
        QTest::newRow("blank") << launch << QStringLiteral("pnote x") << QString();
        QTest::newRow("line end") << launch << QStringLiteral("pnote\n") << QString();
        QTest::newRow("not ASCII") << launch << QStringLiteral("pnot\u00e9") << QString();
        // Dots and slashes are refused, so a launch string cannot carry a path.
        QTest::newRow("path") << launch << QStringLiteral("p../x") << QString();
        QTest::newRow("no form letter") << launch << QStringLiteral("note") << QString();
        QTest::newRow("none with more") << launch << QStringLiteral("nx") << QString();

        const QString classId = QStringLiteral("class id");
        const QString registryForm = QStringLiteral("{05919A1A-423C-4FF7-84DC-1E247D428931}");
        // The bare lower-case form is accepted and comes back braced and in upper case.
        QTest::newRow("bare, lower case") << classId << QStringLiteral("05919a1a-423c-4ff7-84dc-1e247d428931")
                                          << registryForm;
        QTest::newRow("braced") << classId << registryForm << registryForm;
        // Braces must come as a pair; a single one rejects the id.
        QTest::newRow("one brace") << classId << QStringLiteral("{05919a1a-423c-4ff7-84dc-1e247d428931")
                                   << QString();
        QTest::newRow("not hexadecimal") << classId << QStringLiteral("05919a1g-423c-4ff7-84dc-1e247d428931")
                                         << QString();
        QTest::newRow("dash moved") << classId << QStringLiteral("05919a1a4-23c-4ff7-84dc-1e247d428931")
                                    << QString();
        // One hex digit missing from the last group is enough to reject the id.
        QTest::newRow("short") << classId << QStringLiteral("05919a1a-423c-4ff7-84dc-1e247d42893") << QString();

        // The registered command is the quoted program followed by the same marker that
        // StartedForToast looks for, so a start through this command reads as a click.
        QTest::newRow("server command") << QStringLiteral("server command") << kProgram
                                        << QLatin1Char('"') + kProgram + QStringLiteral("\" -ToastActivated");
    }

    void whatWindowsHandsOver()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QString, reading);
        QCOMPARE(read(kind, text), reading);
    }

    void theActivatorIdIsOneClassId()
    {
        // The build setting, in the parts COM compares.
        QVERIFY(ParseClassId(velmora::launcher::kToastActivatorId));
        // The bare text splits into COM's fields. The first group is one 32-bit number, the next
        // two are 16-bit numbers, and the last two groups become eight single bytes in written
        // order.
        const std::optional<ClassId> id = ParseClassId(L"05919a1a-423c-4ff7-84dc-1e247d428931");
        QVERIFY(id);
        QCOMPARE(id->data1, 0x05919a1aU);
        QCOMPARE(id->data2, std::uint16_t(0x423c));
        QCOMPARE(id->data3, std::uint16_t(0x4ff7));
        const std::array<std::uint8_t, 8> last = {0x84, 0xdc, 0x1e, 0x24, 0x7d, 0x42, 0x89, 0x31};
        QVERIFY(id->data4 == last);
    }

    void shortcutIsWrittenWhenItDiffers_data()
    {
        QTest::addColumn<FoundShortcut>("found");
        QTest::addColumn<bool>("written");
        const ShortcutValues wanted = wantedShortcut();
        // If no shortcut is found, it must be written.
        QTest::newRow("none") << FoundShortcut() << true;
        QTest::newRow("as wanted") << FoundShortcut(wanted) << false;
        ShortcutValues changed = wanted;
        // A target that differs only in letter case counts as the same, since Windows paths ignore
        // case.
        changed.target = L"c:\\PROGRAM FILES\\velmora\\VELMORA.EXE";
        QTest::newRow("target in other case") << FoundShortcut(changed) << false;
        changed = wanted;
        changed.target = L"C:\\Old\\Velmora.exe";
        QTest::newRow("other target") << FoundShortcut(changed) << true;
        changed = wanted;
        changed.appUserModelId.clear();
        // Only the app user model id differs here and in the next row; every other field is still
        // as wanted.
        QTest::newRow("no app user model id") << FoundShortcut(changed) << true;
        changed.appUserModelId = L"Orvanest.Velmora.Old";
        QTest::newRow("other app user model id") << FoundShortcut(changed) << true;
        changed = wanted;
        changed.toastActivator.reset();
        QTest::newRow("no activator") << FoundShortcut(changed) << true;
        // An activator that differs only in its last digit still forces a rewrite, so the whole id
        // is compared.
        changed.toastActivator = ParseClassId(L"05919a1a-423c-4ff7-84dc-1e247d428932");
        QTest::newRow("other activator") << FoundShortcut(changed) << true;
    }

    void shortcutIsWrittenWhenItDiffers()
    {
        QFETCH(FoundShortcut, found);
        QFETCH(bool, written);
        QCOMPARE(ShortcutNeedsWriting(found, wantedShortcut()), written);
    }

    void toastTextIsEscaped()
    {
        // All five XML special characters are replaced, quotes included, so the text can sit
        // either in element content or in an attribute value.
        QCOMPARE(EscapeXml(L"<b>Juma & \"Sons\"</b> 'x'"),
                 std::wstring(L"&lt;b&gt;Juma &amp; &quot;Sons&quot;&lt;/b&gt; &apos;x&apos;"));
        // Characters that XML cannot hold at all are left out; tab and line
        // breaks stay.
        QCOMPARE(EscapeXml(std::wstring(L"a\x01" L"b\tc\nd\xFFFF")), std::wstring(L"ab\tc\nd"));

        // The checks search the whole built XML, so all three arguments, the last one too, must
        // come out escaped, and the raw A&B must appear nowhere.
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
