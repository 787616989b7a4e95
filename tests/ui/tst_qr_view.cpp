/*
 * Tests qrModules, qrImage and QrView: the module grid chosen for a text and error level, the
 * geometry of the rendered image, and the widget's drawing at a fractional device pixel ratio.
 * checkDrawn is the shared check. It finds the top-left finder pattern on the diagonal, derives
 * the module size from its seven-module run, then compares every pixel with the grid from
 * qrModules. main sets QT_SCALE_FACTOR before the QApplication is built, so every grab in the view
 * tests is taken at ratio 1.5.
 */
#include "ui/common/qr_view.h"

#include <QApplication>
#include <QTest>

using namespace velmora;

namespace {

// Checks that `image` shows `code` as square modules of one whole number of
// pixels, found from the top-left finder pattern (seven modules wide), with at
// least `quiet` light modules around it and centred to within a pixel.
void checkDrawn(const QImage &picture, const QrModules &code, QColor dark, int quiet)
{
    // RGB32 drops alpha, so pixel colours compare directly with the opaque dark colour and white.
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.width(), image.height());
    int origin = -1;
    // Walks the diagonal to the first dark pixel, the corner of the finder, since module (0,0) is
    // dark.
    for (int i = 0; i < image.width() && origin < 0; ++i) {
        if (image.pixelColor(i, i) == dark)
            origin = i;
    }
    QVERIFY(origin >= 0);
    int run = 0;
    // The finder's top row is seven dark modules, so the dark run divided by 7 is the module side;
    // a run of 21 means 3-pixel modules.
    while (origin + run < image.width() && image.pixelColor(origin + run, origin) == dark)
        ++run;
    QCOMPARE(run % 7, 0);
    const int module = run / 7;
    QVERIFY(module >= 1);
    // The light margin before the code must be at least quiet modules wide.
    QVERIFY(origin >= quiet * module);
    const int end = origin + code.size * module;
    QVERIFY(end <= image.width());
    // The space after the code matches the space before it or exceeds it by one pixel, so the grid
    // is centred with any odd pixel on the far side.
    QVERIFY(image.width() - end - origin >= 0 && image.width() - end - origin <= 1);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool inside = x >= origin && y >= origin && x < end && y < end;
            // Pixels outside the grid must be white; inside, the module the pixel falls in decides
            // its colour.
            const bool isDark = inside && code.at((x - origin) / module, (y - origin) / module);
            if (image.pixelColor(x, y) != (isDark ? dark : QColor(Qt::white)))
                QFAIL(qPrintable(QString("pixel %1,%2 is not its module's colour").arg(x).arg(y)));
        }
    }
}

} // namespace

class QrViewTest : public QObject {
    Q_OBJECT

private slots:
    // The smallest version at exactly the asked level: 20 letters fit version 1
    // at M (20 at most) but need version 2 at H (10 at most in version 1).
    void version_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QrLevel>("level");
        QTest::addColumn<int>("version"); // 0: no code holds it

        const QString letters = "ABCDEFGHIJKLMNOPQRST";
        QTest::newRow("hello world, Q") << "HELLO WORLD" << QrLevel::Quartile << 1;
        QTest::newRow("20 letters, L") << letters << QrLevel::Low << 1;
        QTest::newRow("20 letters, M") << letters << QrLevel::Medium << 1;
        QTest::newRow("20 letters, Q") << letters << QrLevel::Quartile << 2;
        QTest::newRow("20 letters, H") << letters << QrLevel::High << 2;
        // In byte mode, 17 bytes fit version 1 at Low and 18 need version 2. 2953 bytes are the
        // most version 40 holds at Low, so one byte more, or the Medium level, gives no code.
        QTest::newRow("17 bytes, L") << "https://a.co/xyz1" << QrLevel::Low << 1;
        QTest::newRow("18 bytes, L") << "https://a.co/xyz12" << QrLevel::Low << 2;
        QTest::newRow("2953 bytes, L") << QString(2953, 'a') << QrLevel::Low << 40;
        QTest::newRow("2954 bytes, L") << QString(2954, 'a') << QrLevel::Low << 0;
        QTest::newRow("2953 bytes, M") << QString(2953, 'a') << QrLevel::Medium << 0;
        // An empty text still gives a version 1 code, as does a text with a NUL inside.
        QTest::newRow("empty") << QString() << QrLevel::Low << 1;
        QTest::newRow("a NUL inside") << QString::fromUtf8("a\0b", 3) << QrLevel::Low << 1;
    }
    void version()
    {
        QFETCH(QString, text);
        QFETCH(QrLevel, level);
        QFETCH(int, version);

        const std::optional<QrModules> code = qrModules(text, level);
        QCOMPARE(code.has_value(), version > 0);
        if (!code)
            return;
        QCOMPARE(code->version, version);
        // The side grows by 4 modules per version from 21 at version 1, so version 2 is 25 x 25.
        QCOMPARE(code->size, 17 + 4 * version);
        QCOMPARE(code->dark.size(), code->size * code->size);
        // (0,0) and (6,6) are corners of the 7-module finder, and (7,7) lies in the light
        // separator beside it.
        QVERIFY(code->at(0, 0) && code->at(6, 6) && !code->at(7, 7)); // the top-left finder
    }

    void image_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("quiet");
        QTest::addColumn<QColor>("dark");

        // qrQuiet is the margin QrView is checked against below. Sides such as 231 leave pixels
        // the modules cannot fill evenly, and checkDrawn lets the odd one fall on the far side.
        QTest::newRow("210, usual margin") << 210 << qrQuiet << QColor(Qt::black);
        QTest::newRow("74, none") << 74 << 0 << QColor(0xFF082433);
        QTest::newRow("720, none") << 720 << 0 << QColor(0xFF082433);
        QTest::newRow("231, four") << 231 << 4 << QColor(Qt::black);
    }
    void image()
    {
        QFETCH(int, side);
        QFETCH(int, quiet);
        QFETCH(QColor, dark);

        const QString text = "otpauth://totp/Velmora:owner?secret=JBFHX9CSUMMI2IFV&issuer=Velmora";
        const QImage image = qrImage(text, side, QrLevel::Low, dark, quiet);
        QCOMPARE(image.size(), QSize(side, side));
        checkDrawn(image, *qrModules(text, QrLevel::Low), dark, quiet);
    }

    // 3000 bytes exceed the 2953 that version 40 holds at Low, so qrImage returns a null image.
    void imageOfTooLongTextIsNull() { QVERIFY(qrImage(QString(3000, 'a'), 210, QrLevel::Low).isNull()); }

    // The test runs at a pixel ratio of 1.5 (see main), so 210 logical pixels
    // are 315 device pixels and the modules are whole device pixels all the same.
    void viewDrawsWholeDevicePixels()
    {
        QrView view("otpauth://totp/x?secret=ABC", 210, QrLevel::Low);
        QCOMPARE(view.size(), QSize(210, 210));
        QVERIFY(view.hasCode());
        view.setDark(QColor(0xFF082433));
        const QPixmap shot = view.grab();
        // The grab is taken at the device ratio, so 210 logical pixels give 210 * 1.5 = 315
        // pixels.
        QCOMPARE(shot.devicePixelRatio(), 1.5);
        QCOMPARE(shot.size(), QSize(315, 315));
        checkDrawn(shot.toImage(), *qrModules(view.text(), QrLevel::Low), QColor(0xFF082433), qrQuiet);

        // A new text redraws with its own code, checked against the modules of the new text.
        view.setText("otpauth://totp/another?secret=DEF");
        checkDrawn(view.grab().toImage(), *qrModules(view.text(), QrLevel::Low), QColor(0xFF082433), qrQuiet);
    }

    // 10 logical pixels are 15 device pixels; the modules fill the 285 inside, centred.
    void viewWithAMarginKeepsItWhiteAround()
    {
        QrView view("https://pay.example/l/42", 210, QrLevel::Low);
        view.setMargin(10);
        const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shot.size(), QSize(315, 315));
        const QrModules code = *qrModules(view.text(), QrLevel::Low);
        checkDrawn(shot, code, Qt::black, 0);
        // The margin of 10 logical pixels is 15 device pixels on each side, leaving 315 - 30 = 285
        // for modules. 285 / size, truncated, is the module side.
        const int module = 285 / code.size;
        int origin = 0;
        while (shot.pixelColor(origin, origin) != QColor(Qt::black))
            ++origin;
        // The origin is the margin plus half of what the whole modules leave unused, which centres
        // the grid in the inner area.
        QCOMPARE(origin, 15 + (285 - code.size * module) / 2);
    }

    void viewOfTooLongTextIsWhite()
    {
        // A text too long for any code gives hasCode false and an all-white view rather than an
        // error.
        QrView view(QString(3000, 'a'), 74, QrLevel::Low);
        QVERIFY(!view.hasCode());
        const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x)
                QCOMPARE(shot.pixelColor(x, y), QColor(Qt::white));
        }
        // A short text set afterwards brings the code back.
        view.setText("short");
        QVERIFY(view.hasCode());
    }
};

int main(int argc, char **argv)
{
    // Must be set before QApplication is built, since Qt reads the scale factor at startup.
    qputenv("QT_SCALE_FACTOR", "1.5");
    QApplication app(argc, argv);
    QrViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qr_view.moc"
