// The small services: URL opening through the desktop's handler (a handler
// for a test scheme stands in for the browser) and the absent local
// verification.

#include "linux_test_support.h"
#include "platform/linux/desktop_url_opener.h"

#include <QDesktopServices>
#include <QTest>
#include <QUrl>

using velmora::platform_linux::DesktopUrlOpener;
using namespace velmora::test::linux_platform;

namespace {

class UrlCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }
};

} // namespace

class TestDesktopServices : public QObject {
    Q_OBJECT

private:
    UrlCatcher _catcher;

private slots:
    void initTestCase() { QDesktopServices::setUrlHandler(QStringLiteral("velmora-test"), &_catcher, "open"); }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("velmora-test")); }
    void init() { _catcher.opened.clear(); }

    void openExternalUsesTheDesktopHandler()
    {
        DesktopUrlOpener urls;
        const auto opened = awaitWithin(urls.openExternal(QStringLiteral("velmora-test://velmora.co.tz/help?lang=sw&x=%C3%B1")));
        QCOMPARE(opened, std::optional<bool>(true));
        QCOMPARE(_catcher.opened.size(), 1);
        QCOMPARE(_catcher.opened.at(0).host(), QStringLiteral("velmora.co.tz"));
        QCOMPARE(_catcher.opened.at(0).path(), QStringLiteral("/help"));
        QCOMPARE(_catcher.opened.at(0).query(QUrl::FullyDecoded), QStringLiteral("lang=sw&x=ñ"));
    }

    void notAUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("empty") << "";
        QTest::newRow("no scheme") << "velmora.co.tz/help";
        QTest::newRow("broken") << "velmora-test://[::1";
    }
    void notAUrl()
    {
        QFETCH(QString, url);
        DesktopUrlOpener urls;
        QCOMPARE(awaitWithin(urls.openExternal(url)), std::optional<bool>(false));
        QVERIFY(_catcher.opened.isEmpty());
    }

    void noInAppBrowser()
    {
        DesktopUrlOpener urls;
        QCOMPARE(awaitWithin(urls.openInApp(QStringLiteral("velmora-test://velmora.co.tz/terms"))), std::optional<bool>(false));
        QVERIFY(_catcher.opened.isEmpty()); // the app's helper opens it in the browser itself
    }
};

QTEST_MAIN(TestDesktopServices)
#include "tst_desktop_services.moc"
