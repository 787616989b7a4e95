/*
 * Checks what newPdfDocument produces once it is painted and saved: the document information
 * entries, a UTC creation date, embedded fonts with text that can be extracted, and no file at all
 * when nothing was painted. painted draws one line of text per page in the body font. fromPdfDate
 * turns the PDF date string into a UTC time so it can be range-checked. The pdf helpers and
 * qpdfCheck read the saved bytes back.
 */
#include "support/pdf_tools.h"
#include "ui/common/fonts.h"
#include "ui/common/pdf_document.h"

#include <QApplication>
#include <QDateTime>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

using namespace velmora;
using namespace velmora::test;

namespace {

// A document with `pages` pages, each with one line of text in the app's
// body font at `weight`.
std::optional<QByteArray> painted(const QString &title, int pages = 1, int weight = QFont::Medium,
                                  const QString &text = QStringLiteral("Money in"))
{
    std::unique_ptr<PdfDocument> document = newPdfDocument(title);
    QPainter painter(&document->writer());
    QFont font = bodyFont(12, weight);
    font.setPointSizeF(12);
    painter.setFont(font);
    for (int page = 0; page < pages; ++page) {
        // Only pages after the first need newPage, because the writer starts on its first page.
        if (page > 0)
            document->writer().newPage();
        painter.drawText(QPointF(400, 1000), text);
    }
    // The painter must end before save, so that all drawing has reached the writer.
    painter.end();
    return document->save();
}

QDateTime fromPdfDate(const QString &date)
{
    // The date must read D:, then fourteen digits, then Z, as the pattern below requires. mid(2,
    // 14) takes the digits alone, and the zone is set to UTC because the Z is left out of the
    // parse.
    QDateTime time = QDateTime::fromString(date.mid(2, 14), QStringLiteral("yyyyMMddHHmmss"));
    time.setTimeZone(QTimeZone::utc());
    return time;
}

} // namespace

class PdfDocumentTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(loadFonts()); }

    // Exactly four entries: the product as author, the title as given, the
    // writer's producer and the moment of making in UTC; no /Creator.
    void information_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("empty") << QString();
        QTest::newRow("statement") << QStringLiteral("Statement March 2026");
        QTest::newRow("swahili and signs") << QStringLiteral("Taarifa · Machi 2026 — ✓");
        QTest::newRow("brackets and backslash") << QStringLiteral("(a) \\ b");
    }
    void information()
    {
        QFETCH(QString, title);
        // One second of slack on each side, since the PDF date is cut to whole seconds.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        const std::optional<QByteArray> pdf = painted(title);
        const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);
        QVERIFY(pdf);
        QVERIFY(qpdfCheck(*pdf));

        const QMap<QString, QString> entries = pdfInfoEntries(*pdf);
        // QMap keys come back sorted, so this list is in alphabetical order, not file order.
        QCOMPARE(entries.keys(), (QStringList{"/Author", "/CreationDate", "/Producer", "/Title"}));
        QCOMPARE(entries.value("/Author"), QStringLiteral("Velmora"));
        QCOMPARE(entries.value("/Title"), title);
        QVERIFY2(entries.value("/Producer").startsWith("Qt "), qPrintable(entries.value("/Producer")));
        const QString date = entries.value("/CreationDate");
        QVERIFY2(QRegularExpression("^D:\\d{14}Z$").match(date).hasMatch(), qPrintable(date));
        QVERIFY(fromPdfDate(date) >= before);
        QVERIFY(fromPdfDate(date) <= after);

        // pdfInfo is a second reading of the file, used for the page count and to show that
        // Creator is absent.
        const QMap<QString, QString> info = pdfInfo(*pdf);
        QCOMPARE(info.value("Author"), QStringLiteral("Velmora"));
        QVERIFY(!info.contains("Creator"));
        QCOMPARE(info.value("Pages"), QStringLiteral("1"));
    }

    // Made a second apart, two documents differ only in their creation date.
    void creationDate()
    {
        std::unique_ptr<PdfDocument> first = newPdfDocument(QStringLiteral("Poster"));
        // Waits over a second so that the two whole-second creation dates must differ.
        QTest::qWait(1100);
        std::unique_ptr<PdfDocument> second = newPdfDocument(QStringLiteral("Poster"));
        QMap<QString, QString> entries[2];
        PdfDocument *documents[] = {first.get(), second.get()};
        for (int i = 0; i < 2; ++i) {
            QPainter painter(&documents[i]->writer());
            painter.drawRect(100, 100, 100, 100);
            painter.end();
            const std::optional<QByteArray> pdf = documents[i]->save();
            QVERIFY(pdf);
            entries[i] = pdfInfoEntries(*pdf);
        }
        QVERIFY(entries[0].value("/CreationDate") != entries[1].value("/CreationDate"));
        entries[0].remove("/CreationDate");
        entries[1].remove("/CreationDate");
        QCOMPARE(entries[0], entries[1]);
    }

    // The app's text fonts are embedded, so the pages' text can be found and copied.
    void fontsEmbedded_data()
    {
        QTest::addColumn<int>("weight");
        QTest::addColumn<QString>("font");
        QTest::newRow("500") << int(QFont::Medium) << QStringLiteral("Inter-Medium");
        QTest::newRow("700") << int(QFont::Bold) << QStringLiteral("Inter-Bold");
    }
    void fontsEmbedded()
    {
        QFETCH(int, weight);
        QFETCH(QString, font);
        // Two pages show that the fonts map still holds a single entry for the face, and that each
        // page's text comes back whole.
        const std::optional<QByteArray> pdf = painted(QStringLiteral("x"), 2, weight, QStringLiteral("Pesa iliyoingia"));
        QVERIFY(pdf);
        const QMap<QString, QString> fonts = pdfFonts(*pdf);
        QCOMPARE(fonts.keys(), QStringList{font});
        // The fonts map gives yes for a face that is embedded.
        QCOMPARE(fonts.value(font), QStringLiteral("yes"));
        const QStringList pages = pdfPages(*pdf);
        QCOMPARE(pages.size(), 2);
        for (const QString &page : pages)
            QCOMPARE(page.trimmed(), QStringLiteral("Pesa iliyoingia"));
    }

    // A document without a page has no file to give.
    void nothingPainted() { QVERIFY(!newPdfDocument(QStringLiteral("x"))->save()); }
};

int main(int argc, char **argv)
{
    // main is written out so that a QApplication exists before the test object runs, since fonts
    // and painting need the GUI application.
    QApplication app(argc, argv);
    PdfDocumentTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pdf_document.moc"
