// The signed-out frame: the brand panel from 900 wide, the card below, and
// texts that follow the language.

#include "core/translations.h"
#include "shell/desk_sign_in_frame.h"
#include "shell/sign_in_screen.h"
#include "support/screen_fixture.h"
#include "ui/common/brand.h"

#include <QLabel>
#include <QTest>

#include <memory>

using namespace velmora;
using velmora::test::ScreenFixture;

class TestSignInFrame : public QObject {
    Q_OBJECT

    ScreenFixture _f;

    static QString text(QWidget *frame, const char *name)
    {
        return frame->findChild<QLabel *>(QLatin1String(name))->text();
    }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init() { _f.setUp(); }
    void cleanup() { _f.tearDown(); }

    void theLayoutFollowsTheWindow_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("panel");
        QTest::addColumn<QRect>("content");
        // The column is 0.42 of the width, from 440 to 620.
        QTest::newRow("900: column raised to 440") << QSize(900, 800) << true << QRect(460, 0, 440, 800);
        QTest::newRow("1280") << QSize(1280, 800) << true << QRect(742, 0, 538, 800);
        QTest::newRow("1600: column cut to 620") << QSize(1600, 900) << true << QRect(980, 0, 620, 900);
        // The card: at most 460 wide and (height - 48) clamped to 420..680 high, 24 free around it.
        QTest::newRow("899: card") << QSize(899, 800) << false << QRect(219, 60, 460, 680);
        QTest::newRow("800 x 500") << QSize(800, 500) << false << QRect(170, 24, 460, 452);
        QTest::newRow("800 x 1000") << QSize(800, 1000) << false << QRect(170, 160, 460, 680);
        QTest::newRow("narrow and short") << QSize(400, 380) << false << QRect(24, 24, 352, 332);
    }
    void theLayoutFollowsTheWindow()
    {
        QFETCH(QSize, window);
        QFETCH(bool, panel);
        QFETCH(QRect, content);
        auto *screen = new SignInScreen;
        DeskSignInFrame frame(screen);
        frame.resize(window);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QCOMPARE(screen->geometry(), content);
        QCOMPARE(frame.findChild<QWidget *>(QStringLiteral("brandPanel"))->isVisible(), panel);
        // The content is clipped to the card's rounded shape only in the card.
        QCOMPARE(screen->mask().isEmpty(), panel);
        // The form shows its own logo only where the panel does not.
        QCOMPARE(screen->findChild<Brand *>()->isVisible(), !panel);
    }

    // The choice is made again at each resize, and the content comes back whole.
    void resizingAndTakingTheContentBack()
    {
        auto *content = new QWidget;
        DeskSignInFrame frame(content);
        frame.resize(1280, 800);
        frame.show();
        QVERIFY(content->mask().isEmpty());
        frame.resize(800, 600);
        QCOMPARE(content->geometry(), QRect(170, 24, 460, 552));
        QVERIFY(!content->mask().isEmpty());
        QCOMPARE(frame.takeContent(), content);
        QVERIFY(!frame.content());
        QVERIFY(!content->parentWidget());
        QVERIFY(content->mask().isEmpty());
        delete content;
    }

    // The panel's texts follow the language at once; the networks stay as they are.
    void thePanelFollowsTheLanguage()
    {
        DeskSignInFrame frame(new QWidget);
        frame.resize(1280, 800);
        frame.show();
        QCOMPARE(text(&frame, "brandHeadline"), QStringLiteral("Get paid by mobile money, simply."));
        auto *first = frame.findChild<QWidget *>(QStringLiteral("brandPoint1"));
        const QList<QLabel *> point = first->findChildren<QLabel *>();
        QCOMPARE(point.size(), 2);
        QCOMPARE(point.at(0)->text(), QStringLiteral("All networks, one place"));
        const QString networks = QStringLiteral("M-Pesa · Mixx by Yas · Airtel Money · HaloPesa");
        QCOMPARE(point.at(1)->text(), networks);
        QCOMPARE(text(&frame, "brandWhere"), QStringLiteral("127.0.0.1  ·  Windows 1.2.2"));

        QCoro::waitFor(_f.state->setLang(QStringLiteral("sw")));
        const auto sw = [](const char *key) { return velmora::tr(QStringLiteral("sw"), QLatin1String(key)); };
        QCOMPARE(text(&frame, "brandHeadline"), sw("login_headline"));
        QCOMPARE(text(&frame, "brandLead"), sw("login_lead"));
        QCOMPARE(point.at(0)->text(), sw("login_point1"));
        QCOMPARE(text(&frame, "brandSecure"), sw("login_secure"));
        QCOMPARE(point.at(1)->text(), networks);
    }
};

QTEST_MAIN(TestSignInFrame)
#include "tst_sign_in_frame.moc"
