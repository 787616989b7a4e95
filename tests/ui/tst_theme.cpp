/*
 * Checks the colours and fonts the theme hands out. applyTheme switches between light and dark,
 * and the tests read the results from painted pixels, label palettes and the colour helpers. One
 * test switches the theme under views already shown and expects them to follow. Another checks the
 * bundled font resources and the families and weights they give, and a third checks each icon name
 * the views use against both icon fonts. cleanupTestCase puts the light theme back for whatever
 * runs after.
 */
#include "core/app_state.h"
#include "ui/common/fonts.h"
#include "ui/common/icons.h"
#include "ui/common/notice.h"
#include "ui/common/payment_row.h"
#include "ui/common/theme.h"

#include <QFontInfo>
#include <QFrame>
#include <QJsonObject>
#include <QLabel>
#include <QRawFont>
#include <QResource>
#include <QTest>

#include <memory>

using namespace velmora;

namespace {

QColor pixel(QWidget *widget, QPoint at)
{
    // Renders the widget off screen with grab() and reads one pixel, alpha included, so a
    // translucent colour would not compare equal.
    return QColor::fromRgba(widget->grab().toImage().pixel(at));
}

QColor labelColour(QLabel *label)
{
    // ensurePolished applies the style first, so the palette holds the themed colour even for a
    // label that is never shown.
    label->ensurePolished();
    return label->palette().color(label->foregroundRole());
}

} // namespace

class ThemeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppState> _state;

private slots:
    void initTestCase()
    {
        // The app state only has to exist while the tests run, and it is dropped in
        // cleanupTestCase.
        _state = std::make_unique<AppState>(platform::PlatformServices{}, QUrl(QStringLiteral("http://127.0.0.1:1/")));
    }

    void cleanupTestCase()
    {
        _state.reset();
        applyTheme(false);
    }

    void cardsAndMutedTextFollowTheBrightness_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("surface");
        QTest::addColumn<QColor>("border");
        QTest::addColumn<QColor>("mutedText");
        QTest::newRow("dark") << true << QColor(0xFF10233A) << QColor(0xFF1C3550) << QColor(0xFF9DB4C8);
        QTest::newRow("light") << false << QColor(Qt::white) << QColor(0xFFE2ECF5) << QColor(0xFF5A7A92);
    }

    void cardsAndMutedTextFollowTheBrightness()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, surface);
        QFETCH(QColor, border);
        QFETCH(QColor, mutedText);
        applyTheme(dark);
        QCOMPARE(isDarkTheme(), dark);

        QFrame card;
        // Only the object name "card" marks this frame. The expected surface and border come from
        // the theme in force.
        card.setObjectName(QStringLiteral("card"));
        card.resize(200, 120);
        // The centre of the 200 by 120 card, far from every edge, shows the surface colour.
        QCOMPARE(pixel(&card, QPoint(100, 60)), surface);
        QCOMPARE(pixel(&card, QPoint(100, 0)), border); // the 1-pixel edge, away from the corners

        // muted() returns the colour, setMuted() applies it to a label; both must give the same
        // value.
        QCOMPARE(muted(&card), mutedText);
        QLabel label(QStringLiteral("secondary"));
        setMuted(&label);
        QCOMPARE(labelColour(&label), mutedText);
    }

    void shownViewsFollowAThemeSwitch()
    {
        applyTheme(false);
        PaymentRow row(QJsonObject{{"status", "failed"}, {"amount", 5}});
        Notice notice(QStringLiteral("info"), QStringLiteral("T"), QStringLiteral("x"), QColor(0xFF15608F));
        QLabel secondary(QStringLiteral("muted"));
        setMuted(&secondary);
        row.show();
        notice.show();
        secondary.show();
        // The light-theme colours before the switch, read from views already on screen.
        QCOMPARE(labelColour(row.amountLabel()), QColor(0xFF082433));
        QCOMPARE(notice.foreground(), QColor(0xFF15608F));

        // The switch must reach widgets that are already shown, without creating them again.
        applyTheme(true);
        QCOMPARE(labelColour(row.amountLabel()), QColor(0xFFE6EEF5));
        // Dark: the tone 45 % toward white on the surface 18 % toward the tone.
        QCOMPARE(notice.foreground(), QColor(126, 168, 193));
        QCOMPARE(notice.background(), QColor(17, 46, 73));
        QCOMPARE(labelColour(&secondary), QColor(0xFF9DB4C8));
    }

    void theFontFilesAreTheOnesUsed()
    {
        // loadFonts must succeed before the family names and weights can be checked.
        QVERIFY(loadFonts());
        QCOMPARE(bodyFamily(), QStringLiteral("Inter"));
        QCOMPARE(headingFamily(), QStringLiteral("Plus Jakarta Sans"));
        QCOMPARE(QFontInfo(headingFont(20)).family(), headingFamily());
        // QFontInfo reports the font actually matched, so a missing file or weight would show up
        // as another family or weight.
        QCOMPARE(QFontInfo(headingFont(20)).weight(), int(QFont::ExtraBold));
        for (int weight : {500, 600, 700}) {
            const QFontInfo info(bodyFont(14, weight));
            QCOMPARE(info.family(), bodyFamily());
            QCOMPARE(info.weight(), weight);
        }
        // Stored uncompressed, the files are read where the program holds
        // them: a compressed one would be copied whole onto the heap.
        for (const char *file : {"Inter-500.ttf", "Inter-600.ttf", "Inter-700.ttf", "PlusJakartaSans-800.ttf",
                                 "MaterialIcons-Regular.ttf", "MaterialIconsOutlined-Regular.woff"}) {
            // Each listed file must be present at this resource path, in the form the program
            // reads.
            const QResource resource(QStringLiteral(":/assets/fonts/") + QLatin1String(file));
            QVERIFY2(resource.isValid(), file);
            QVERIFY2(resource.compressionAlgorithm() == QResource::NoCompression, file);
        }
    }

    void theIconsTheViewsNeedExistInBothIconFonts_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"check_circle", "cancel", "block", "schedule", "wifi_off", "content_copy",
                                 "notifications", "close", "arrow_forward", "arrow_back", "home", "receipt",
                                 "qr_code", "account_balance_wallet", "settings", "fingerprint", "qr_code_scanner",
                                 "info", "warning"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void theIconsTheViewsNeedExistInBothIconFonts()
    {
        QFETCH(QString, name);
        // A zero codepoint means iconCodepoint does not know the name.
        const char32_t point = iconCodepoint(name);
        QVERIFY(point != 0);
        for (bool outlined : {false, true}) {
            // The same codepoint must exist in the filled and in the outlined family.
            const QRawFont raw = QRawFont::fromFont(QFont(iconFamily(outlined)));
            QVERIFY(raw.isValid());
            QVERIFY2(raw.supportsCharacter(point), qPrintable(iconFamily(outlined)));
        }
        // Something is drawn, in the colour asked for.
        const QImage picture = iconPixmap(name, 64, QColor(0xFFC0392B)).toImage();
        // Scans for at least one pixel of exactly the asked colour. Both loops stop at the first
        // one found.
        bool drawn = false;
        for (int y = 0; y < picture.height() && !drawn; ++y)
            for (int x = 0; x < picture.width() && !drawn; ++x)
                drawn = QColor::fromRgba(picture.pixel(x, y)) == QColor(0xFFC0392B);
        QVERIFY(drawn);
    }
};

QTEST_MAIN(ThemeTest)
#include "tst_theme.moc"
