// The statement's CSV, byte for byte: the cells as the service wrote them,
// quoting, formulas kept from running, the "at" cut, and the lines.

#include "core/json_fields.h"
#include "money/statement_csv.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTest>

using namespace velmora;

namespace {

// The month of a reply's JSON text, as the screen keeps it.
StatementMonth monthOf(const QString &json)
{
    // The parsed object and numbersAsWritten read the same UTF-8 bytes, so `written` can give the
    // number's own text next to the double. A cell like "12.0" could not be told from "12" by the
    // double alone.
    const QByteArray body = json.toUtf8();
    return {QJsonDocument::fromJson(body).object(), numbersAsWritten(body)};
}

// Builds a March 2026 reply with the given text placed inside the rows list. An empty string gives
// "[]", which rowsOfTheWrongKind turns into "{}".
QString month(const QString &rows)
{
    // The closing figure is written as 162500.0 so the expected closing line shows that number
    // kept with its point, as the service wrote it.
    return QStringLiteral(R"({"success":true,"month":"2026-03","label":"March 2026","opening":150000,)"
                          R"("closing":162500.0,"rows":[%1]})")
        .arg(rows);
}

// The English header without the byte-order mark; rows() puts U+FEFF in front of it to match the
// first line.
const QString kHeader = QStringLiteral("Date,Type,Description,Reference,Amount paid,Fee,Amount,Balance");

} // namespace

// Two parts are checked here: single cells through velmora::cell, and whole documents through
// statementCsv. The document checks cover the empty month, ordered rows, the "at" cut and rows
// that are not a list.
class StatementCsvTest : public QObject {
    Q_OBJECT

private slots:
    // One value, in a reply of its own: how it is written.
    void cells_data()
    {
        // An empty string makes the reply "{}", so "v" is missing from both the parsed reply and
        // the written numbers.
        QTest::addColumn<QString>("json"); // the value as the service wrote it; empty: absent
        // Formula guarding is expected only when this is true. A JSON number in a text cell, like
        // -500, is still not prefixed.
        QTest::addColumn<bool>("text");    // a cell of what payers typed
        QTest::addColumn<QString>("cell");
        QTest::newRow("whole number") << "12" << false << "12";
        QTest::newRow("a decimal point and 0") << "12.0" << false << "12.0";
        QTest::newRow("a fraction") << "12.5" << false << "12.5";
        // The expected cells are not the raw text: "12.0" keeps its point and 0, but 1250.50 loses
        // its last zero, and 1e3 becomes 1000.
        QTest::newRow("trailing zero dropped") << "1250.50" << false << "1250.5";
        QTest::newRow("negative") << "-500" << false << "-500";
        QTest::newRow("a negative number in a text cell stays") << "-500" << true << "-500";
        QTest::newRow("exponent without a point") << "1e3" << false << "1000";
        // These 21 digits are more than a double holds exactly, yet the expected cell repeats them
        // all. The digits must therefore come from the written text.
        QTest::newRow("more digits than a double keeps") << "123456789012345678901" << false << "123456789012345678901";
        // Absent and null both give an empty cell, not the word "null".
        QTest::newRow("absent") << "" << false << "";
        QTest::newRow("null") << "null" << false << "";
        QTest::newRow("true") << "true" << false << "true";
        QTest::newRow("plain text") << R"("Juma Mwakyusa")" << true << "Juma Mwakyusa";
        // A comma in the text puts the whole cell in double quotes.
        QTest::newRow("comma") << R"("Duka, Kariakoo")" << true << "\"Duka, Kariakoo\"";
        // Each inner quote becomes two, and the cell is wrapped: Amina "Mama" Said → "Amina
        // ""Mama"" Said".
        QTest::newRow("quotes doubled") << "\"Amina \\\"Mama\\\" Said\"" << true << "\"Amina \"\"Mama\"\" Said\"";
        QTest::newRow("line feed") << R"("one\ntwo")" << true << "\"one\ntwo\"";
        // A carriage return on its own, with no line feed after it, also forces quoting.
        QTest::newRow("a lone carriage return") << R"("one\rtwo")" << true << "\"one\rtwo\"";
        // A text that starts with =, +, -, @, a tab or a carriage return gets an apostrophe in
        // front.
        QTest::newRow("formula =") << "\"=SUM(A1:A9)\"" << true << "'=SUM(A1:A9)";
        QTest::newRow("formula +") << R"("+255 754 318 062")" << true << "'+255 754 318 062";
        QTest::newRow("formula -") << R"("-OLD-7")" << true << "'-OLD-7";
        QTest::newRow("formula @") << R"("@cmd")" << true << "'@cmd";
        QTest::newRow("formula tab") << R"("\tx")" << true << "'\tx";
        // The carriage return both guards and quotes the cell. The apostrophe goes inside the
        // quotes, so the guard is added before quoting.
        QTest::newRow("formula carriage return, quoted") << R"("\rx")" << true << "\"'\rx\"";
        QTest::newRow("formula with a comma, quoted") << R"("=a,b")" << true << "\"'=a,b\"";
        // The same kind of text with text=false is left unguarded.
        QTest::newRow("not a text cell: left as it is") << R"("=x")" << false << "=x";
        // Only the first character decides the guard; an = later in the text changes nothing.
        QTest::newRow("= inside") << R"("a=b")" << true << "a=b";
    }
    void cells()
    {
        QFETCH(QString, json);
        QFETCH(bool, text);
        QFETCH(QString, cell);
        // The value is wrapped as "v" so each case is a reply of its own.
        const StatementMonth reply = monthOf(json.isEmpty() ? QStringLiteral("{}") : "{\"v\":" + json + "}");
        // The cell gets the parsed value, the number's written text (empty if there is none) and
        // the text flag.
        QCOMPARE(velmora::cell(reply.reply.value("v"), reply.written.value("v"), text), cell);
    }

    // Without rows: the byte-order mark and three lines, each ended by CR LF.
    void noRows()
    {
        // With empty rows the list is "[]", so only the two balance lines follow the header.
        const std::optional<QString> csv = statementCsv(monthOf(month(QString())), QStringLiteral("en"));
        QVERIFY(csv);
        // The expected bytes are the UTF-8 byte-order mark, the header, the opening line and the
        // closing line. The month key fills Date and the figure fills Balance, and every line ends
        // in CR LF, the last one too.
        QCOMPARE(csv->toUtf8(), QByteArray("\xEF\xBB\xBF"
                                           "Date,Type,Description,Reference,Amount paid,Fee,Amount,Balance\r\n"
                                           "2026-03,Opening balance,,,,,,150000\r\n"
                                           "2026-03,Closing balance,,,,,,162500.0\r\n"));
        // Only the start is checked: the Swahili header and the opening label, both following the
        // "sw" language.
        const std::optional<QString> swahili = statementCsv(monthOf(month(QString())), QStringLiteral("sw"));
        QVERIFY(swahili);
        QVERIFY(swahili->startsWith(QChar(0xFEFF) +
                                    QStringLiteral("Tarehe,Aina,Maelezo,Kumbukumbu,Kiasi kilicholipwa,Ada,Kiasi,Salio\r\n"
                                                   "2026-03,Salio la mwanzo,")));
    }

    // Rows in the reply's order: the time to the minute, the typed texts
    // guarded and quoted, absent amounts empty, numbers as written.
    void rows()
    {
        // Three rows cover three cases. The first has seconds, a zone and a comma; the second has
        // a formula description, a '-' reference and no gross; the third has a blank before the
        // time and no texts, gross or fee.
        const QString rows = QStringLiteral(
            R"({"at":"2026-03-05T14:22:10+03:00","type_label":"Payment","description":"Duka, Kariakoo",)"
            R"("reference":"VLM1","gross":1250.50,"fee":12.5,"amount":1238.0,"balance":151238},)"
            "{\"at\":\"2026-03-06T09:05:00\",\"type_label\":\"Withdrawal\",\"description\":\"=HYPERLINK(\\\"x\\\")\","
            R"("reference":"-W2","fee":1000,"amount":-500,"balance":150738},)"
            R"({"at":"2026-03-07 18:40","type_label":"Refund","amount":-1000,"balance":149738})");
        const std::optional<QString> csv = statementCsv(monthOf(month(rows)), QStringLiteral("en"));
        QVERIFY(csv);
        // The split ends in an empty string because the text ends in CR LF. The gross 1250.50 goes
        // under "Amount paid" as 1250.5. The time keeps 14:22 from +03:00 with no zone shift.
        QCOMPARE(csv->split("\r\n"),
                 (QStringList{QChar(0xFEFF) + kHeader, "2026-03,Opening balance,,,,,,150000",
                              "2026-03-05 14:22,Payment,\"Duka, Kariakoo\",VLM1,1250.5,12.5,1238.0,151238",
                              "2026-03-06 09:05,Withdrawal,\"'=HYPERLINK(\"\"x\"\")\",'-W2,,1000,-500,150738",
                              "2026-03-07 18:40,Refund,,,,,-1000,149738", "2026-03,Closing balance,,,,,,162500.0",
                              ""}));
    }

    // "at" is cut after the minute; one that has no minute fails the CSV.
    void at_data()
    {
        // The JSON of "at" itself; an empty string leaves the key out of the row.
        QTest::addColumn<QString>("at"); // JSON
        QTest::addColumn<QString>("cell"); // empty: the CSV fails
        QTest::newRow("with seconds and zone") << R"("2026-03-05T14:22:10+03:00")" << "2026-03-05 14:22";
        QTest::newRow("just to the minute") << R"("2026-03-05T14:22")" << "2026-03-05 14:22";
        QTest::newRow("a blank already") << R"("2026-03-05 14:22:59")" << "2026-03-05 14:22";
        QTest::newRow("a date alone") << R"("2026-03-05")" << "";
        // Only 15 characters, one short of "YYYY-MM-DDTHH:MM", so this row fails.
        QTest::newRow("one character short") << R"("2026-03-05T14:2")" << "";
        QTest::newRow("absent") << "" << "";
        QTest::newRow("a number") << "20260305" << "";
    }
    void at()
    {
        QFETCH(QString, at);
        QFETCH(QString, cell);
        // When "at" is absent, the row starts with the brace alone so the other fields still form
        // valid JSON.
        const QString row = (at.isEmpty() ? QStringLiteral("{") : "{\"at\":" + at + ",") +
                            QStringLiteral(R"("type_label":"Payment","amount":5,"balance":5})");
        const std::optional<QString> csv = statementCsv(monthOf(month(row)), QStringLiteral("en"));
        // One row with a bad "at" is expected to fail the whole document, not just to leave its
        // cell empty.
        if (cell.isEmpty()) {
            QVERIFY(!csv);
            return;
        }
        QVERIFY(csv);
        QCOMPARE(csv->split("\r\n").at(2), cell + ",Payment,,,,,5,5");
    }

    // A month whose rows are no list has no CSV.
    void rowsOfTheWrongKind() { QVERIFY(!statementCsv(monthOf(month(QString()).replace("[]", "{}")), "en")); }
};

// No widgets are needed, so a QCoreApplication runs the tests.
QTEST_GUILESS_MAIN(StatementCsvTest)
#include "tst_statement_csv.moc"
