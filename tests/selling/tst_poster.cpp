// The poster screen and its face: the texts by language, the printed
// address and its size, what the own line draws, the file names, one export
// at a time, a failed export, and a language switch.

#include "selling/poster_face.h"
#include "selling/poster_screen.h"
#include "support/screen_fixture.h"
#include "ui/common/fonts.h"
#include "ui/common/segmented.h"
#include "ui/common/text_field.h"
#include "ui/common/toast.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace velmora;
using velmora::test::ScreenFixture;

namespace {

// The address every screen test opens with, unless a test passes its own.
const QString url = QStringLiteral("https://velmora.co.tz/@mama");

// The sheet as the preview paints it, 360 wide.
QImage sheet(const PosterContent &content, const QString &size)
{
    // 509 is about 360 × √2, the proportion of A-series paper.
    QImage image(360, 509, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Paints through the same call as the preview, with the screen medium and the app's two font
    // families. Equal content therefore gives equal pixels, which lets theOwnLine compare images.
    paintPosterSheet(painter, QRectF(0, 0, 360, 509), content, size, PosterMedium::screen,
                     {bodyFamily(), headingFamily()});
    return image;
}

} // namespace

class TestPoster : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // Held as a QPointer, since the fixture owns the screen once it is opened.
    QPointer<PosterScreen> _screen;

    void open(const QString &address = url)
    {
        _screen = _f.open(new PosterScreen(address, QStringLiteral("Duka la Mama Neema")));
    }
    QPushButton *button(const char *name) const { return ScreenFixture::child<QPushButton>(_screen, name); }
    void choose(const char *bar, const char *id)
    {
        // Clicks the segment whose id matches, in the SegmentedBar with that object name.
        ScreenFixture::child<SegmentedBar>(_screen, bar)->button(QLatin1String(id))->click();
    }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        // No rights are needed: the poster works from the address and name passed to it.
        _f.signIn({});
    }
    void cleanup() { _f.tearDown(); }

    void theScreenOpensOnA4BothBlue()
    {
        open();
        const PosterContent content = _screen->content();
        QCOMPARE(_screen->size(), QStringLiteral("a4"));
        QCOMPARE(content.language, QStringLiteral("both"));
        QVERIFY(content.blue);
        QVERIFY(content.ownLine.isEmpty());
    }

    void theTextsByLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("secondHead"); // "" for none
        // "both" leads with Swahili and adds an English second block; each single language has no
        // second block.
        QTest::newRow("both") << "both" << "LIPA HAPA" << "Weka kiasi" << "PAY HERE";
        QTest::newRow("en") << "en" << "PAY HERE" << "Enter the amount" << "";
        QTest::newRow("sw") << "sw" << "LIPA HAPA" << "Weka kiasi" << "";
    }
    void theTextsByLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, secondHead);
        PosterContent content;
        content.language = language;
        QTEST(content.main().head, "head");
        // value(1) is the second step, and it is empty if there are fewer steps.
        QTEST(content.main().steps.value(1), "step");
        QCOMPARE(content.second().has_value(), !secondHead.isEmpty());
        if (content.second())
            QCOMPARE(content.second()->head, secondHead);
    }

    void thePrintedAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("address");
        QTest::addColumn<qreal>("size");
        QTest::newRow("secure") << url << "velmora.co.tz/@mama" << 4.2;
        QTest::newRow("plain") << "http://velmora.co.tz/@x" << "velmora.co.tz/@x" << 4.2;
        QTest::newRow("capitals kept") << "HTTPS://velmora.co.tz/@x" << "HTTPS://velmora.co.tz/@x" << 4.2;
        QTest::newRow("no scheme") << "velmora.co.tz/@x" << "velmora.co.tz/@x" << 4.2;
        QTest::newRow("removed once") << "https://https://a" << "https://a" << 4.2;
        QTest::newRow("30 characters") << "https://" + QString(30, 'a') << QString(30, 'a') << 4.2;
        QTest::newRow("31 characters") << "https://" + QString(31, 'a') << QString(31, 'a') << 3.1;
    }
    void thePrintedAddress()
    {
        PosterContent content;
        QFETCH(QString, url);
        content.url = url;
        QTEST(content.address(), "address");
        QTEST(posterAddressSize(content.address()), "size");
    }

    // A blank own line draws nothing, and the stickers never draw one.
    void theOwnLine_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("drawn");
        // A line is drawn on A4 and A5; a line of only spaces counts as blank; A6 never draws one.
        QTest::newRow("A4, a line") << "a4" << "Karibu sana!" << true;
        QTest::newRow("A5, a line") << "a5" << "Karibu sana!" << true;
        QTest::newRow("A4, blanks") << "a4" << "   " << false;
        QTest::newRow("A6, a line") << "a6" << "Karibu sana!" << false;
    }
    void theOwnLine()
    {
        QFETCH(QString, size);
        QFETCH(QString, line);
        PosterContent content;
        content.url = url;
        content.businessName = QStringLiteral("Duka la Mama Neema");
        const QImage without = sheet(content, size);
        content.ownLine = line;
        // Drawn means the sheet's pixels changed once the line was set.
        QTEST(sheet(content, size) != without, "drawn");
    }

    void theOwnLineFieldOnTheStickers()
    {
        open();
        QLineEdit *field = ScreenFixture::child<QLineEdit>(_screen, "ownLineField");
        // The content trims the line, but the field keeps what was typed.
        field->setText(QStringLiteral("  Karibu  "));
        QCOMPARE(_screen->content().ownLine, QStringLiteral("Karibu"));
        choose("posterSize", "a6");
        // Hidden on A6, shown again on A5 with the same text.
        QVERIFY(!field->isVisibleTo(_screen));
        choose("posterSize", "a5");
        QVERIFY(field->isVisibleTo(_screen));
        QCOMPARE(field->text(), QStringLiteral("  Karibu  "));
    }

    void theFileNames_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("name");
        // The name carries the size in capitals and ends in .pdf or .png depending on the button.
        QTest::newRow("A4 PDF") << "a4" << "sharePdf" << "Velmora-poster-A4.pdf";
        QTest::newRow("A5 picture") << "a5" << "sharePicture" << "Velmora-poster-A5.png";
        QTest::newRow("the stickers as a PDF") << "a6" << "sharePdf" << "Velmora-poster-A6.pdf";
    }
    void theFileNames()
    {
        QFETCH(QString, size);
        QFETCH(QString, button);
        open();
        choose("posterSize", qPrintable(size));
        this->button(qPrintable(button))->click();
        // busy() is empty once the export has finished.
        QTRY_VERIFY(_screen->busy().isEmpty());
        QTEST(_f.platform->files.lastName, "name");
        // Cancelled: nothing written, nothing said.
        QVERIFY(!_f.shownToast());
    }

    void bothButtonsAreOffWhileOneRuns_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("kind");
        QTest::newRow("the PDF") << "sharePdf" << "pdf";
        QTest::newRow("the picture") << "sharePicture" << "picture";
    }
    void bothButtonsAreOffWhileOneRuns()
    {
        QFETCH(QString, button);
        open();
        // The held gate keeps the export running until release, so busy() reports its kind and
        // both buttons stay off.
        _f.platform->files.gate.holding = true;
        this->button(qPrintable(button))->click();
        QTEST(_screen->busy(), "kind");
        QVERIFY(!this->button("sharePdf")->isEnabled());
        QVERIFY(!this->button("sharePicture")->isEnabled());
        _f.platform->files.gate.release();
        // After release, both buttons come back together once busy() is empty.
        QTRY_VERIFY(_screen->busy().isEmpty());
        QVERIFY(this->button("sharePdf")->isEnabled());
        QVERIFY(this->button("sharePicture")->isEnabled());
    }

    // An address too long for any code fails both exports before anything is saved.
    void tooLongForACode_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("the PDF") << "sharePdf";
        QTest::newRow("the picture") << "sharePicture";
    }
    void tooLongForACode()
    {
        QFETCH(QString, button);
        // An address of over 3000 characters is too long for any QR code.
        open("https://velmora.co.tz/" + QString(3000, 'x'));
        this->button(qPrintable(button))->click();
        QTRY_VERIFY(_f.shownToast());
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("Could not share. Please try again."));
        QVERIFY(_f.shownToast()->isError());
        // The failure comes before any save is asked of the platform, so the journal holds no
        // "files.saveAs".
        QVERIFY(_f.platform->journal.with("files.saveAs").isEmpty());
        QVERIFY(_screen->busy().isEmpty());
    }

    void theLanguageSwitchesWhileShown()
    {
        open();
        auto *own = ScreenFixture::child<TextField>(_screen, "ownLine");
        QCOMPARE(own->label()->text(), QStringLiteral("Your own line (optional)"));
        _f.switchLanguage(QStringLiteral("sw"));
        // Only the start is checked, so the ending of the Swahili label can change freely.
        QVERIFY(own->label()->text().startsWith(QLatin1String("Mstari wako (")));
    }
};

// QTEST_MAIN runs the slots in order; the moc include is needed for Q_OBJECT in this .cpp.
QTEST_MAIN(TestPoster)
#include "tst_poster.moc"
