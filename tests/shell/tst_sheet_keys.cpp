// The sheets of the screens of the screen table, opened as a member opens
// them against the sample business, in a narrow and a wide window: keys typed
// the moment a sheet shows land in its first field, and a press on the
// sheet's body while it rises (a double click's second press) leaves the
// focus there.

#include "core/screens.h"
#include "core/tabs.h"
#include "sample_business.h"
#include "support/await.h"
#include "support/screen_fixture.h"
#include "ui/common/desk.h"
#include "ui/common/sheet.h"
#include "getpaid/payments_table.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QWindow>

#include <functional>

using namespace velmora;
using velmora::test::ScreenFixture;

namespace {

using Opener = std::function<void(QWidget *screen)>;

// A click on the control named `name` of `screen`, once it is there.
void press(QWidget *screen, const char *name)
{
    QWidget *control = nullptr;
    QTRY_VERIFY((control = screen->findChild<QWidget *>(QLatin1String(name))) && control->isVisible()
                && control->isEnabled());
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        button->click();
    else
        QTest::mouseClick(control, Qt::LeftButton);
}

// The control named `name` in any window (the wide payment detail is a dialog).
QWidget *anywhere(const char *name)
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (QWidget *found = top->findChild<QWidget *>(QLatin1String(name)))
            return found;
    return nullptr;
}

// The topmost open sheet of `window`.
Sheet *openSheet(QWidget *window)
{
    Sheet *top = nullptr;
    for (Sheet *sheet : window->findChildren<Sheet *>(Qt::FindDirectChildrenOnly))
        if (sheet->isVisible() && !sheet->isFinished())
            top = sheet;
    return top;
}

// The text control inside (or named) `name` of the sheet's content.
QWidget *fieldOf(Sheet *sheet, const QString &name)
{
    QWidget *named = sheet->findChild<QWidget *>(name);
    if (!named)
        return nullptr;
    if (qobject_cast<QLineEdit *>(named) || qobject_cast<QPlainTextEdit *>(named))
        return named;
    if (auto *line = named->findChild<QLineEdit *>())
        return line;
    return named->findChild<QPlainTextEdit *>();
}

QString textOf(QWidget *field)
{
    if (auto *line = qobject_cast<QLineEdit *>(field))
        return line->text();
    return static_cast<QPlainTextEdit *>(field)->toPlainText();
}

} // namespace

Q_DECLARE_METATYPE(Opener)

class TestSheetKeys : public QObject {
    Q_OBJECT

    ScreenFixture _f;

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void cleanup()
    {
        _f.tearDown();
        _f.service.setFallback(nullptr);
    }

    void keysLandInTheFirstField_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<Opener>("open");
        QTest::addColumn<QString>("field");
        const Opener withdraw = [](QWidget *screen) {
            QLineEdit *amount = nullptr;
            QTRY_VERIFY((amount = screen->findChild<QLineEdit *>(QStringLiteral("amount"))));
            amount->setText(QStringLiteral("5000"));
            press(screen, "submit");
        };
        const Opener refund = [](QWidget *screen) {
            PaymentsView *table = nullptr;
            QTRY_VERIFY((table = screen->findChild<PaymentsView *>()));
            emit table->tapped(0);
            // The detail opens, a sheet or a dialog, and loads.
            QWidget *button = nullptr;
            QTRY_VERIFY((button = anywhere("requestRefund")) && button->isVisible() && button->isEnabled());
            static_cast<QAbstractButton *>(button)->click();
        };
        const auto named = [](const char *name) { return Opener([name](QWidget *screen) { press(screen, name); }); };
        for (const QSize window : {QSize(900, 720), QSize(1366, 768)}) {
            const auto row = [window](const char *what) {
                return &QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(window.width()).arg(QLatin1String(what))));
            };
            *row("withdrawal's password") << window << "withdraw" << withdraw << "password";
            *row("refund's amount") << window << "payments" << refund << "amount";
            *row("new password's current one") << window << "settings" << named("change_password") << "current_password";
            *row("two-step off's password") << window << "two_step" << named("turnOff") << "password";
            *row("new ticket's subject") << window << "support" << named("newTicket") << "subject";
            *row("invitation's first name") << window << "team" << named("invite") << "first_name";
            *row("new link's purpose") << window << "links" << named("new_link") << "what_for";
            *row("new drive's name") << window << "michango" << named("new_drive") << "drive_name";
        }
    }

    void keysLandInTheFirstField()
    {
        QFETCH(QSize, window);
        QFETCH(QString, screen);
        QFETCH(Opener, open);
        QFETCH(QString, field);

        _f.setUp();
        _f.service.setFallback(local::sampleBusiness(std::chrono::hours(24)));
        const ApiResult home = test::await(_f.state->api.get(QStringLiteral("home")));
        QVERIFY(home.ok());
        _f.state->signedInAs(home.value().value(QStringLiteral("user")).toObject());
        // Two-step sign-in is on, so that it can be turned off.
        _f.reply("GET", "twofactor", QStringLiteral(R"({"success":true,"feature_on":true,"active":true,"method":"email"})"));
        _f.window()->resize(window);
        _f.root->replaceAll(newTabs(*_f.state));
        // Keys go where the window system sends them: the active window's focus.
        _f.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_f.window()));

        QWidget *page = newScreen(screen);
        Navigator *navigator = Desk::wide && Desk::navigator() ? Desk::navigator() : _f.root;
        navigator->push(page);
        _f.waitLoaded(page);
        open(page);
        if (QTest::currentTestFailed())
            return;

        // The refund sheet of the wide layout opens over the detail's dialog.
        Sheet *sheet = nullptr;
        QTRY_VERIFY([&] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->isVisible() && (sheet = openSheet(top)) && fieldOf(sheet, field))
                    return true;
            return false;
        }());
        // The double click's second press on the middle of its body as it
        // rises, then what the member types.
        QVERIFY(sheet->opening());
        QWidget *top = sheet->window();
        // The middle of the panel where it comes to rest (it still slides).
        const QSize panel = sheet->panel()->size();
        const QPoint body = sheet->mapTo(top, sheet->isWide() ? QPoint(sheet->width() - panel.width() / 2, panel.height() / 2)
                                                            : QPoint(sheet->width() / 2, sheet->height() - panel.height() / 2));
        QTest::mousePress(top->windowHandle(), Qt::LeftButton, {}, body);
        QTest::mouseRelease(top->windowHandle(), Qt::LeftButton, {}, body);
        QTest::keyClicks(nullptr, QStringLiteral("07"));
        QWidget *first = fieldOf(sheet, field);
        QVERIFY(first->hasFocus());
        QCOMPARE(textOf(first).right(2), QStringLiteral("07"));
        QVERIFY(!sheet->isFinished());
        sheet->finish(std::nullopt);
    }
};

QTEST_MAIN(TestSheetKeys)
#include "tst_sheet_keys.moc"
