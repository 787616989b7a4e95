// The sheets of the screens of the screen table, opened as a member opens
// them against the sample business, in a narrow and a wide window: keys typed
// the moment a sheet shows land in its first field, and a press on the
// sheet's body while it rises (a double click's second press) leaves the
// focus there. While a sheet sends, Esc closes it (and only it), whatever
// had the keyboard, and its choices take no click; Return presses the
// focused button.

#include "core/screens.h"
#include "core/tabs.h"
#include "sample_business.h"
#include "support/await.h"
#include "support/member_input.h"
#include "support/screen_fixture.h"
#include "ui/common/desk.h"
#include "ui/common/sheet.h"
#include "getpaid/payments_table.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <functional>
#include <utility>

using namespace velmora;
using velmora::test::ScreenFixture;
using velmora::test::clickThrough;
using velmora::test::keyThrough;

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

    // Signs in to the sample business in a window of `window`, opens `screen`
    // and on it the sheet, and gives the sheet once it shows `field`.
    void _openSheet(QSize window, const QString &screen, const Opener &open, const QString &field, Sheet *&sheet)
    {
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
        sheet = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->isVisible() && (sheet = openSheet(top)) && fieldOf(sheet, field))
                    return true;
            return false;
        }(), 5000);
    }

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

        Sheet *sheet = nullptr;
        _openSheet(window, screen, open, field, sheet);
        if (QTest::currentTestFailed())
            return;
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

    // The send pressed with the mouse or with Space, its answer held: Esc
    // through the window closes the sheet at once, whatever had the
    // keyboard (the sheet's focus was given up for the send), and only the
    // sheet (the wide refund lies over the payment's dialog, which stays).
    // Meanwhile the sheet's chips take no click. Return on a focused send
    // presses it as Space does.
    void aSendingSheetClosesOnEsc_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<Opener>("open");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("send");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("press"); // Qt::Key_Space or Qt::Key_Return on the focused send, else a click
        QTest::addColumn<QString>("chip");
        const Opener refund = [](QWidget *screen) {
            PaymentsView *table = nullptr;
            QTRY_VERIFY((table = screen->findChild<PaymentsView *>()));
            emit table->tapped(0);
            QWidget *button = nullptr;
            QTRY_VERIFY((button = anywhere("requestRefund")) && button->isVisible() && button->isEnabled());
            static_cast<QAbstractButton *>(button)->click();
        };
        const auto named = [](const char *name) { return Opener([name](QWidget *screen) { press(screen, name); }); };
        const QSize wide(1366, 768);
        const QSize narrow(900, 720);
        const struct {
            const char *what;
            QSize window;
            const char *screen;
            Opener open;
            const char *field, *send, *path, *chip;
        } sheets[] = {
            {"new link", wide, "links", named("new_link"), "what_for", "make_link", "links/create", "chip_30"},
            {"new drive", wide, "michango", named("new_drive"), "drive_name", "save", "michango/create", ""},
            {"new ticket", narrow, "support", named("newTicket"), "subject", "send", "support/action", ""},
            {"refund over the payment's dialog", wide, "payments", refund, "password", "send", "refunds/request", ""},
            {"refund, narrow", narrow, "payments", refund, "password", "send", "refunds/request", ""},
        };
        for (const auto &sheet : sheets)
            for (const auto &[how, press] : {std::pair{"a click", 0}, std::pair{"Space", int(Qt::Key_Space)}})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(sheet.what), QLatin1String(how))))
                    << sheet.window << sheet.screen << sheet.open << sheet.field << sheet.send << sheet.path << press
                    << sheet.chip;
        QTest::newRow("new ticket, Return") << narrow << "support" << named("newTicket") << "subject" << "send"
                                            << "support/action" << int(Qt::Key_Return) << "";
    }

    void aSendingSheetClosesOnEsc()
    {
        QFETCH(QSize, window);
        QFETCH(QString, screen);
        QFETCH(Opener, open);
        QFETCH(QString, field);
        QFETCH(QString, send);
        QFETCH(QString, path);
        QFETCH(int, press);
        QFETCH(QString, chip);

        Sheet *opened = nullptr;
        _openSheet(window, screen, open, field, opened);
        if (QTest::currentTestFailed())
            return;
        const QPointer<Sheet> sheet(opened);
        QWidget *top = sheet->window();
        static_cast<QLineEdit *>(fieldOf(sheet, field))->setText(QStringLiteral("Sugar 1"));
        _f.reply("POST", path.toStdString(), QStringLiteral(R"({"success":true,"message":"Done"})"), 200,
                 ScreenFixture::untilReleased);
        auto *button = sheet->findChild<QPushButton *>(send);
        QVERIFY(button);
        QTRY_VERIFY(!sheet->opening());
        if (press) {
            button->setFocus(Qt::TabFocusReason); // as Tab leaves it
            keyThrough(top, press);
        } else {
            clickThrough(button);
        }
        QTRY_COMPARE(int(_f.sent("POST", path.toStdString()).size()), 1);
        QVERIFY(sheet->sending());
        QVERIFY(!button->hasFocus());
        if (!chip.isEmpty()) {
            auto *choice = sheet->findChild<QPushButton *>(chip);
            QVERIFY(!choice->isChecked());
            clickThrough(choice);
            QVERIFY(!choice->isChecked());
        }
        keyThrough(top, Qt::Key_Escape);
        QVERIFY(!sheet || sheet->isFinished());
        if (top != _f.window())
            QVERIFY(top->isVisible()); // one Esc, one layer
        _f.release();
        _f.settle();
        QCOMPARE(int(_f.sent("POST", path.toStdString()).size()), 1);
    }
};

QTEST_MAIN(TestSheetKeys)
#include "tst_sheet_keys.moc"
