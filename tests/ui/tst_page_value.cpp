/*
 * Checks pushForValue and closePage. A page pushed for a value resolves its awaiting opener only
 * after the page has been deleted, and only from the event loop. The opener gets the value from
 * the first closePage, and no value when the page leaves through pop, replaceAll or window
 * destruction. test::keep runs the opener and puts its outcome in got. The outer optional is set
 * once the opener hears, and Closed, an empty optional, stands for an end without a value. With no
 * navigator, the page is released and the opener hears with no value.
 */
#include "support/await.h"
#include "support/screen_fixture.h"
#include "ui/common/navigator.h"
#include "ui/common/page_value.h"

#include <QPointer>
#include <QTest>

#include <optional>

using namespace velmora;
using velmora::test::ScreenFixture;

namespace {

using Closed = std::optional<QVariant>;

} // namespace

class TestPageValue : public QObject {
    Q_OBJECT

    ScreenFixture _f;

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init() { _f.setUp(); }
    void cleanup() { _f.tearDown(); }

    // The opener hears once the page is gone, with its value only when it closed itself.
    void theOpenerGetsTheValueOnlyFromClosePage_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<Closed>("expected");
        QTest::newRow("closePage with a text") << "close" << Closed(QStringLiteral("Saved"));
        QTest::newRow("closePage twice: the first counts") << "twice" << Closed(QStringLiteral("Saved"));
        QTest::newRow("back") << "back" << Closed();
        QTest::newRow("the stack replaced") << "replace" << Closed();
        QTest::newRow("the window destroyed") << "destroyed" << Closed();
    }
    void theOpenerGetsTheValueOnlyFromClosePage()
    {
        QFETCH(QString, how);
        QFETCH(Closed, expected);
        std::optional<Closed> got;
        auto *page = new QWidget;
        const QPointer<QWidget> guard(page);
        // The navigator's current top page is given to pushForValue as the place to push from.
        QCoro::Task<> opener = test::keep(pushForValue(_f.navigator()->top(), page), &got);
        QCOMPARE(_f.navigator()->top(), page);
        if (how == QLatin1String("close") || how == QLatin1String("twice")) {
            closePage(page, QStringLiteral("Saved"));
            if (how == QLatin1String("twice"))
                closePage(page, QStringLiteral("Again"));
        } else if (how == QLatin1String("back")) {
            _f.navigator()->pop();
        } else if (how == QLatin1String("replace")) {
            _f.navigator()->replaceAll(new QWidget);
        } else {
            _f.destroyWindow();
        }
        QVERIFY(!got); // from the event loop, once the page is gone
        QTRY_VERIFY(got);
        // By the time the opener hears, the page has already been deleted.
        QVERIFY(!guard);
        QCOMPARE(*got, expected);
    }

    // Given null in place of a widget to push from, pushForValue deletes the page, and the opener
    // hears with no value.
    void withoutANavigatorThePageIsReleased()
    {
        std::optional<Closed> got;
        auto *page = new QWidget;
        const QPointer<QWidget> guard(page);
        QCoro::Task<> opener = test::keep(pushForValue(nullptr, page), &got);
        QTRY_VERIFY(got);
        QVERIFY(!guard);
        QCOMPARE(*got, Closed());
    }
};

QTEST_MAIN(TestPageValue)
#include "tst_page_value.moc"
