// The statement's PDF read back as a viewer would: its information, pages,
// text, table cells and fonts; and the months it refuses.

#include "core/app_state.h"
#include "money/statement_pdf.h"
#include "support/pdf_tools.h"
#include "ui/common/fonts.h"

#include <QApplication>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

QJsonObject monthOf(const QString &rows, const QString &extra = {})
{
    const QString json = QStringLiteral(R"({"month":"2026-03","label":"March 2026","business_name":"Duka la Mama Neema",)"
                                        R"("account_code":"582914","opening":150000,"closing":162500,"money_in":20000,)"
                                        R"("money_out":7500%1,"rows":[%2]})")
                             .arg(extra, rows);
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

QString row(const QString &description, const QString &fields)
{
    return QStringLiteral(R"({"at":"2026-03-05T14:22:10","type_label":"Payment","description":"%1",%2})")
        .arg(description, fields);
}

// The table's columns across the page, in points: A4 less 36 at each side.
constexpr qreal kLeft = 36;
constexpr qreal kFee = kLeft + (595.0 - 72) - 198;
constexpr qreal kAmount = kFee + 62;
constexpr qreal kBalance = kAmount + 66;

// The words between `from` and `to` across the page of the row whose
// description holds the word `anchor`: those level with it or a line below.
QStringList cellWords(const QList<PdfWord> &words, const QString &anchor, qreal from, qreal to)
{
    qreal top = -1;
    int page = 0;
    for (const PdfWord &word : words)
        if (word.text == anchor) {
            top = word.box.top();
            page = word.page;
        }
    QStringList found;
    for (const PdfWord &word : words)
        if (word.page == page && word.box.top() >= top - 8 && word.box.top() < top + 18 &&
            word.box.center().x() > from && word.box.center().x() < to)
            found << word.text;
    return found;
}

} // namespace

class StatementPdfTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(loadFonts()); }

    // No rows: one page with the figures, "no_movements" and the closing note.
    void noRows()
    {
        const std::optional<QByteArray> pdf = statementPdf(monthOf(QString(), R"(,"waiting":35000)"), "en");
        QVERIFY(pdf);
        QVERIFY(qpdfCheck(*pdf));
        const QMap<QString, QString> info = pdfInfo(*pdf);
        QCOMPARE(info.value("Title"), QStringLiteral("Statement March 2026"));
        QCOMPARE(info.value("Author"), QStringLiteral("Velmora"));
        QVERIFY(!info.contains("Creator"));
        QCOMPARE(info.value("Pages"), QStringLiteral("1"));
        const QString text = pdfPages(*pdf).value(0).simplified();
        for (const char *expected :
             {"Duka la Mama Neema", "Account number: 582914", "Opening balance", "TSh 150,000", "Money in", "TSh 20,000",
              "Money out", "TSh 7,500", "Closing balance", "TSh 162,500", "March 2026",
              "TSh 35,000 of withdrawals or refunds are still waiting", "No movements this month.",
              "Payments are shown after Velmora's fee. Withdrawals and refunds are shown once paid. Made by the Velmora app.",
              "pay.velmora.co.tz"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(expected + (" in " + text)));
        QVERIFY(!text.contains("Balance"));
        // Letters spaced apart read as words of one letter.
        QVERIFY(QString(text).remove(' ').contains("STATEMENT"));
        QVERIFY(QRegularExpression("\\b1 ?/ ?1$").match(text).hasMatch());
    }

    // Many rows go on over pages, each with the header, the table's header
    // row and "n / N"; every row is printed once.
    void manyRows()
    {
        QStringList rows;
        for (int i = 1; i <= 150; ++i)
            rows << row(QStringLiteral("Row%1").arg(i), R"("reference":"","fee":10,"amount":990,"balance":1000)");
        const std::optional<QByteArray> pdf = statementPdf(monthOf(rows.join(',')), "en");
        QVERIFY(pdf);
        QVERIFY(qpdfCheck(*pdf));
        const QStringList pages = pdfPages(*pdf);
        QVERIFY2(pages.size() >= 3, qPrintable(QString::number(pages.size())));
        QCOMPARE(pdfInfo(*pdf).value("Pages").toInt(), pages.size());
        const QRegularExpression tableHeader("Date\\s+Description\\s+Fee\\s+Amount\\s+Balance");
        for (qsizetype i = 0; i < pages.size(); ++i) {
            const QString &page = pages.at(i);
            QVERIFY2(QRegularExpression("Velm\\s?ora").match(page).hasMatch(), qPrintable(page.left(200)));
            QVERIFY(QString(page).remove(' ').contains("STATEMENT"));
            QVERIFY(page.contains("March 2026"));
            QVERIFY2(tableHeader.match(page).hasMatch(), qPrintable(QString::number(i)));
            QVERIFY(QRegularExpression(QStringLiteral("\\b%1 ?/ ?%2\\b").arg(i + 1).arg(pages.size())).match(page).hasMatch());
            QVERIFY(page.contains("pay.velmora.co.tz"));
        }
        const QString all = pages.join('\n');
        for (int i = 1; i <= 150; ++i)
            QCOMPARE(all.count(QRegularExpression(QStringLiteral("\\bRow%1\\b").arg(i))), 1);
    }

    // The amount's sign, the empty fee cell and the reference's own line.
    void cells_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QStringList>("fee");
        QTest::addColumn<QStringList>("amount");
        QTest::addColumn<QStringList>("description"); // the words of the description cell
        QTest::newRow("money in, with a fee and a reference")
            << R"("reference":"VLM-9","fee":12.5,"amount":500,"balance":1500)" << QStringList{"TSh", "12.50"}
            << QStringList{"+TSh", "500"} << QStringList{"Payment:", "Alpha", "VLM-9"};
        QTest::newRow("zero: no plus") << R"("reference":"","fee":0,"amount":0,"balance":1000)"
                                       << QStringList{"TSh", "0"} << QStringList{"TSh", "0"}
                                       << QStringList{"Payment:", "Alpha"};
        QTest::newRow("money out, no fee") << R"("amount":-700,"balance":300)" << QStringList{}
                                           << QStringList{"-TSh", "700"} << QStringList{"Payment:", "Alpha"};
    }
    void cells()
    {
        QFETCH(QString, fields);
        QFETCH(QStringList, fee);
        QFETCH(QStringList, amount);
        QFETCH(QStringList, description);
        const std::optional<QByteArray> pdf =
            statementPdf(monthOf(row("Alpha", fields) + "," + row("Omega", R"("amount":1,"balance":1)")), "en");
        QVERIFY(pdf);
        const QList<PdfWord> words = pdfWords(*pdf);
        QCOMPARE(cellWords(words, "Alpha", kFee, kAmount), fee);
        QCOMPARE(cellWords(words, "Alpha", kAmount, kBalance), amount);
        QCOMPARE(cellWords(words, "Alpha", kLeft + 66, kFee), description);
    }

    // The text is Inter, embedded, and nothing else.
    void fonts()
    {
        const std::optional<QByteArray> pdf = statementPdf(monthOf(row("Alpha", R"("amount":1,"balance":1)")), "sw");
        QVERIFY(pdf);
        const QMap<QString, QString> fonts = pdfFonts(*pdf);
        QCOMPARE(fonts.keys(), (QStringList{"Inter-Bold", "Inter-Medium"}));
        QCOMPARE(fonts.values(), (QStringList{"yes", "yes"}));
        QVERIFY(pdfPages(*pdf).value(0).contains("Salio la mwanzo"));
    }

    // A figure or a row's number that is missing or of another kind fails the
    // PDF; a row without "at" prints an empty date.
    void required_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("drop"); // a figure taken away
        QTest::addColumn<bool>("made");
        QTest::newRow("no opening") << QString() << "opening" << false;
        QTest::newRow("no money_out") << QString() << "money_out" << false;
        QTest::newRow("amount as text") << row("A", R"("amount":"5","balance":1)") << "" << false;
        QTest::newRow("no balance") << row("A", R"("amount":5)") << "" << false;
        QTest::newRow("fee as text") << row("A", R"("fee":"5","amount":5,"balance":1)") << "" << false;
        QTest::newRow("no at") << R"({"type_label":"Payment","amount":5,"balance":1})" << "" << true;
        QTest::newRow("a short at") << R"({"at":"2026-03","amount":5,"balance":1})" << "" << true;
    }
    void required()
    {
        QFETCH(QString, rows);
        QFETCH(QString, drop);
        QFETCH(bool, made);
        QJsonObject month = monthOf(rows);
        month.remove(drop);
        QCOMPARE(statementPdf(month, "en").has_value(), made);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    StatementPdfTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_statement_pdf.moc"
