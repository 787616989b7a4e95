// The poster's files read back: the PDF's pages by size with their faces,
// its information and embedded fonts, a font file missing; the picture's
// size whatever the window's.

#include "selling/poster_pdf.h"
#include "selling/poster_screen.h"
#include "support/pdf_tools.h"
#include "support/screen_fixture.h"

#include <QImage>
#include <QTest>

#include <algorithm>

using namespace velmora;
using namespace velmora::test;

namespace {

// Builds the single poster every test here uses. The tests call it afresh each time rather than
// sharing one copy, and its own line is what thePages looks for in the rows that expect steps.
PosterContent poster()
{
    PosterContent content;
    content.url = QStringLiteral("https://velmora.co.tz/@mama");
    content.businessName = QStringLiteral("Duka la Mama Neema");
    content.ownLine = QStringLiteral("Karibu sana");
    return content;
}

} // namespace

// ScreenFixture's service is started once in initTestCase. Every test function and data row then
// runs between a fresh setUp and tearDown.
class TestPosterFiles : public QObject {
    Q_OBJECT

    ScreenFixture _f;

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init() { _f.setUp(); }
    void cleanup() { _f.tearDown(); }

    void thePages_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("faces");
        QTest::addColumn<bool>("steps"); // and the own line
        // The PDF writer gives its pages whole points.
        QTest::newRow("A4") << "a4" << "595 x 842 pts (A4)" << 1 << true;
        QTest::newRow("A5 on its own paper") << "a5" << "420 x 595 pts (A5)" << 1 << true;
        // The sticker row expects one A4 page with four faces, so each face text is counted four
        // times in the page text. Neither the steps nor the own line may appear on the stickers.
        QTest::newRow("four A6 stickers on A4") << "a6" << "595 x 842 pts (A4)" << 4 << false;
    }
    void thePages()
    {
        QFETCH(QString, size);
        QFETCH(bool, steps);
        // pdf is a Result, so QVERIFY(pdf) fails the test when the writer reports an error. Only
        // after that check is it dereferenced for its bytes.
        const Result<QByteArray> pdf = posterPdf(poster(), size);
        QVERIFY(pdf);
        QVERIFY(qpdfCheck(*pdf));
        const QMap<QString, QString> info = pdfInfo(*pdf);
        // Every size, stickers included, must come out as exactly one page.
        QCOMPARE(info.value("Pages"), QStringLiteral("1"));
        QTEST(info.value("Page size"), "page");
        // Joining the pages with newlines lets one count cover the whole document.
        const QString text = pdfPages(*pdf).join(QLatin1Char('\n'));
        QTEST(int(text.count(QLatin1String("LIPA HAPA"))), "faces");
        QTEST(int(text.count(QLatin1String("PAY HERE"))), "faces");
        // Read back as written, hyphens and all: no private-use characters.
        QTEST(int(text.count(QLatin1String("M-Pesa"))), "faces");
        QVERIFY(std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_PrivateUse; }));
        QCOMPARE(text.contains(QLatin1String("Weka kiasi")), steps);
        QCOMPARE(text.contains(QLatin1String("Karibu sana")), steps);
    }

    void theInformationAndTheFonts()
    {
        const Result<QByteArray> pdf = posterPdf(poster(), QStringLiteral("a4"));
        QVERIFY(pdf);
        const QMap<QString, QString> info = pdfInfo(*pdf);
        QCOMPARE(info.value("Title"), QStringLiteral("Lipa hapa - Duka la Mama Neema"));
        QCOMPARE(info.value("Author"), QStringLiteral("Velmora"));
        // Text, not outlines: every font embedded, Inter and Plus Jakarta Sans among them.
        const QMap<QString, QString> fonts = pdfFonts(*pdf);
        QVERIFY(!fonts.isEmpty());
        for (auto it = fonts.begin(); it != fonts.end(); ++it)
            QVERIFY2(it.value() == QLatin1String("yes"), qPrintable(it.key()));
        const QString names = fonts.keys().join(QLatin1Char(' '));
        QVERIFY2(names.contains(QLatin1String("Inter")), qPrintable(names));
        QVERIFY2(names.contains(QLatin1String("PlusJakartaSans")), qPrintable(names));
    }

    void aMissingFontFails_data()
    {
        QTest::addColumn<int>("missing");
        // The rows cover indices 0 to 3, so the test relies on posterFontFiles returning at least
        // four paths.
        for (int i = 0; i < 4; ++i)
            QTest::addRow("file %d", i + 1) << i;
    }
    void aMissingFontFails()
    {
        QFETCH(int, missing);
        QStringList files = posterFontFiles();
        // Replacing one path with a resource the test treats as absent must make the whole PDF
        // fail, rather than the poster being written without that font.
        files[missing] = QStringLiteral(":/assets/fonts/none.ttf");
        QVERIFY(!posterPdf(poster(), QStringLiteral("a4"), files));
    }

    // Painted straight into the picture: the window's size and scroll change nothing.
    void thePictureWhateverTheWindow()
    {
        QImage pictures[2];
        const int widths[] = {400, 1400};
        for (int i = 0; i < 2; ++i) {
            // The window is resized before the screen opens, so the two pictures are painted under
            // widths of 400 and then 1400.
            _f.window()->resize(widths[i], 800);
            auto *screen = _f.open(new PosterScreen(poster().url, poster().businessName));
            const Result<QByteArray> png = screen->png();
            QVERIFY(png);
            pictures[i] = QImage::fromData(*png, "PNG");
            // The screen is closed before the next pass, so the second PosterScreen opens on its
            // own.
            _f.closeTop();
        }
        QCOMPARE(pictures[0].size(), QSize(2480, 3507));
        // Pixel-for-pixel equality, not just equal size, shows that the window width changed
        // nothing.
        QVERIFY(pictures[0] == pictures[1]);
    }
};

QTEST_MAIN(TestPosterFiles)
#include "tst_poster_files.moc"
