/*
 * Drives the modal Sheet through showSheet on a real, shown window whose root is a Navigator, and
 * checks the answer each task resolves to and how keys, presses and layout behave. Each test sets
 * Desk::wide to pick the side panel (true) or the bottom sheet (false), opens a sheet over the
 * navigator's top page, finds the Sheet among the window's children, acts on it, and awaits the
 * coroutine task with test::await. init builds a fresh 1200 by 800 window before every test and
 * cleanup destroys it, so a sheet still open ends with its window. The AppState and light theme
 * from initTestCase are shared by all tests.
 */
#include "core/app_state.h"
#include "support/await.h"
#include "ui/common/desk.h"
#include "ui/common/navigator.h"
#include "ui/common/overlays.h"
#include "ui/common/sheet.h"
#include "ui/common/sheet_record.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"
#include "ui/common/wait.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace velmora;

namespace {

using Answer = std::optional<QVariant>;

// A content with a selectable line, a field and one button that closes the
// sheet with 42.
struct Content {
    // Filled in by the builder when showSheet calls it. A null done right after showSheet would
    // show that the builder never ran, and QPointer turns each one null if the sheet deletes its
    // content.
    QPointer<QPushButton> done;
    QPointer<QLineEdit> field;
    QPointer<QLabel> line;
    QPointer<QWidget> body;
    // The content's fixed height. The bottom-sheet height test sets it before opening, for example
    // 2000 to go past the cap.
    int height = 120;

    SheetBuilder builder()
    {
        // The builder captures this, so each test keeps its Content on the stack until its task
        // has been awaited.
        return [this](SheetHandle handle) {
            auto *widget = new QWidget;
            widget->setFixedHeight(height);
            auto *column = new QVBoxLayout(widget);
            line = new QLabel(QStringLiteral("0712 345 678"), widget);
            line->setTextInteractionFlags(Qt::TextSelectableByMouse);
            column->addWidget(line);
            field = new QLineEdit(widget);
            column->addWidget(field);
            done = new QPushButton(QStringLiteral("Done"), widget);
            // The handle is copied into the slot, so Done can still close the sheet with 42 after
            // the builder has returned.
            QObject::connect(done, &QPushButton::clicked, [handle] { handle.close(42); });
            column->addWidget(done);
            body = widget;
            return widget;
        };
    }
};

// The first Sheet found under window, or null once none is left. Tests use the null to see that a
// closed sheet was removed.
Sheet *openSheet(QWidget *window)
{
    return window->findChild<Sheet *>();
}

// A click through the window system at `widget`'s point `at`, as a member's
// press: the focus moves before the press lands.
void clickAt(QWidget *widget, QPoint at)
{
    QWidget *window = widget->window();
    // mapTo turns the widget-local point into window coordinates, which the QWindow overload of
    // mouseClick expects.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, at));
}

} // namespace

class SheetTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppState> _state;
    // _window owns the whole tree, so resetting it deletes the navigator and any sheet over it.
    // _root points into that tree and is only valid between init and cleanup.
    std::unique_ptr<QWidget> _window;
    Navigator *_root = nullptr;

private slots:
    void initTestCase()
    {
        applyTheme(false);
        // The app state lives for the whole test case and is dropped in cleanupTestCase before the
        // application ends.
        _state = std::make_unique<AppState>(platform::PlatformServices{}, QUrl(QStringLiteral("http://127.0.0.1:1/")));
        // English is set so that texts the tests compare, such as the close button's tooltip, come
        // out in English.
        _state->api.lang = QStringLiteral("en");
    }

    void cleanupTestCase()
    {
        _state.reset();
        // Desk::wide is a static that every test sets for itself. It is put back to false so the
        // value does not outlast this test case.
        Desk::wide = false;
    }

    void init()
    {
        _window = std::make_unique<QWidget>();
        _window->resize(1200, 800);
        // The navigator is sized to the window once, here. keysAndPressesAsItOpens resizes both
        // when it changes the window.
        _root = new Navigator(_window.get());
        _root->resize(_window->size());
        // One page is pushed so that _root->top() has a widget to open sheets over.
        _root->push(new QWidget);
        _window->show();
        _window->activateWindow();
        // The window must be active because the keyboard tests send keys to whatever widget has
        // the focus.
        QVERIFY(QTest::qWaitForWindowActive(_window.get()));
    }

    // Destroying the window also takes down a sheet left open. The "destroyed" row below resets it
    // earlier itself.
    void cleanup() { _window.reset(); }

    void closesWithTheContentsValue_data()
    {
        // In every such table the column sets Desk::wide: true gives the side panel, false the
        // bottom sheet.
        QTest::addColumn<bool>("wide");
        QTest::newRow("side panel") << true;
        QTest::newRow("bottom sheet") << false;
    }

    void closesWithTheContentsValue()
    {
        QFETCH(bool, wide);
        Desk::wide = wide;
        Content content;
        // showSheet calls the builder and shows the sheet before handing back the task, so
        // content.done is already set on the next line.
        QCoro::Task<Answer> task = showSheet(content.builder(), _root->top());
        QVERIFY(content.done);
        // The click runs handle.close(42), so the task resolves to an optional holding 42.
        QTest::mouseClick(content.done, Qt::LeftButton);
        const Answer answer = test::await(std::move(task));
        QVERIFY(answer.has_value());
        QCOMPARE(answer->toInt(), 42);
        // The Sheet widget may outlive the answer for a moment, so the test polls until none is
        // found.
        QTRY_VERIFY(!openSheet(_window.get()));
    }

    void closesWithoutAValueOtherwise_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QString>("how");
        for (bool wide : {true, false}) {
            const char *form = wide ? "side panel" : "bottom sheet";
            QTest::addRow("%s, barrier", form) << wide << "barrier";
            QTest::addRow("%s, Esc", form) << wide << "escape";
            QTest::addRow("%s, overlays closed", form) << wide << "overlays";
            QTest::addRow("%s, window destroyed", form) << wide << "destroyed";
        }
        // Only the side panel has a close button. The bottom sheet's closeButton() is null, as the
        // height test checks.
        QTest::addRow("side panel, close button") << true << "close button";
    }

    void closesWithoutAValueOtherwise()
    {
        QFETCH(bool, wide);
        QFETCH(QString, how);
        Desk::wide = wide;
        Content content;
        QCoro::Task<Answer> task = showSheet(content.builder(), _root->top());
        Sheet *sheet = openSheet(_window.get());
        QVERIFY(sheet);
        if (how == QLatin1String("barrier")) {
            // While the sheet is opening a backdrop press is ignored, so the test waits first.
            // Point (10, 10) lies on the barrier in the window's top-left corner, away from both
            // panel positions.
            QTRY_VERIFY(!sheet->opening());
            QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(10, 10));
        }
        else if (how == QLatin1String("escape"))
            QTest::keyClick(sheet, Qt::Key_Escape);
        else if (how == QLatin1String("close button"))
            QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
        else if (how == QLatin1String("overlays"))
            closeOverlays(_window.get());
        else
            _window.reset();
        // Every one of these ways ends the task with std::nullopt, unlike a content's answer. This
        // includes destroying the window under the sheet.
        QCOMPARE(test::await(std::move(task)), std::nullopt);
    }

    void theKeyboardStaysInTheSheet_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::newRow("side panel") << true;
        QTest::newRow("bottom sheet") << false;
    }

    void theKeyboardStaysInTheSheet()
    {
        QFETCH(bool, wide);
        Desk::wide = wide;
        // A field outside the sheet, on the page under it. Tab and Backtab must never reach it.
        auto *behind = new QLineEdit(_root->top());
        behind->show();
        Content content;
        QCoro::Task<Answer> task = showSheet(content.builder(), _root->top());
        QWidget *sheet = openSheet(_window.get());
        QVERIFY(sheet && content.done);
        // Makes the window active again so that key events go to QApplication::focusWidget().
        QApplication::setActiveWindow(_window.get());
        // Six Tabs, then six Backtabs, each sent to the focus widget, or to the sheet while
        // nothing has focus. With so few controls the focus must wrap around at both ends and
        // still stay inside the sheet.
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet,
                            i < 6 ? Qt::Key_Tab : Qt::Key_Backtab);
            QVERIFY(QApplication::focusWidget() != behind);
            QVERIFY(QApplication::focusWidget() == sheet || sheet->isAncestorOf(QApplication::focusWidget()));
        }
        // Closing with Done afterwards shows the button still works after the tabbing.
        QTest::mouseClick(content.done, Qt::LeftButton);
        QVERIFY(test::await(std::move(task)).has_value());
    }

    // A button held while its action works (a send) leaves the keyboard with
    // the sheet: Esc closes it then, however the button was pressed, and a
    // sheet left open gives the keyboard back to the button once it works.
    void aSendingSheetTakesEsc_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<bool>("escape");
        QTest::newRow("clicked, Esc") << false << true;
        QTest::newRow("keyboard, Esc") << true << true;
        QTest::newRow("clicked, sent") << false << false;
    }
    void aSendingSheetTakesEsc()
    {
        QFETCH(bool, byKey);
        QFETCH(bool, escape);
        Desk::wide = true;
        QPointer<QPushButton> send;
        QPointer<Busy> busy;
        // Declared outside the builder so that the Hold taken in the click slot outlives the slot,
        // until it is released below or the test ends.
        Busy::Hold hold;
        QCoro::Task<Answer> task = showSheet(
            [&](SheetHandle) {
                auto *widget = new QWidget;
                auto *column = new QVBoxLayout(widget);
                column->addWidget(new QLineEdit(widget));
                send = new QPushButton(QStringLiteral("Send"), widget);
                busy = new Busy(widget, {send});
                // Pressing Send takes a Hold on busy. While it is held send is disabled, so the
                // control that had the focus can no longer take keys.
                QObject::connect(send, &QPushButton::clicked, [&] { hold = busy->take(); });
                column->addWidget(send);
                return widget;
            },
            _root->top());
        Sheet *sheet = openSheet(_window.get());
        QVERIFY(sheet && send);
        QTRY_VERIFY(!sheet->opening());
        if (byKey) {
            // Gives send the focus as Tab would, then sends Space to the focus widget: keyClick
            // with a null widget targets it.
            send->setFocus(Qt::TabFocusReason);
            QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Space);
        } else {
            clickAt(send, send->rect().center());
        }
        // Either press leaves send disabled under the hold.
        QVERIFY(busy->isBusy());
        QVERIFY(!send->isEnabled());
        if (escape) {
            const QPointer<Sheet> open(sheet);
            // Esc goes to whatever holds the keyboard now; the sheet must take it and close.
            QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Escape);
            // The Sheet may be deleted right after finishing, so a QPointer covers both outcomes.
            QTRY_VERIFY(!open || open->isFinished());
            QCOMPARE(test::await(std::move(task)), std::nullopt);
            return;
        }
        // Releasing the hold must re-enable send and hand it the focus back at once: no events are
        // processed before the comparison.
        hold.release();
        QCOMPARE(QApplication::focusWidget(), send.data());
        // finish(std::nullopt) closes the sheet from outside, and the awaited answer is not
        // checked here.
        sheet->finish(std::nullopt);
        (void)test::await(std::move(task));
    }

    // A sheet opened again while a write it sent before is being checked
    // holds that write's control, but its other controls still work (a
    // plan's More time beside its held Remind); while an action of its own
    // runs, a press on its content does nothing.
    void aControlHeldByAFollowedWriteLeavesTheSheetUsable_data()
    {
        QTest::addColumn<bool>("following");
        QTest::newRow("held by a write it follows") << true;
        QTest::newRow("its own action runs") << false;
    }
    void aControlHeldByAFollowedWriteLeavesTheSheetUsable()
    {
        QFETCH(bool, following);
        Desk::wide = true;
        QPointer<QPushButton> send;
        QPointer<QPushButton> other;
        QPointer<Busy> busy;
        int pressed = 0;
        QCoro::Task<Answer> task = showSheet(
            [&](SheetHandle) {
                auto *widget = new QWidget;
                auto *column = new QVBoxLayout(widget);
                send = new QPushButton(QStringLiteral("Remind"), widget);
                other = new QPushButton(QStringLiteral("More time"), widget);
                busy = new Busy(widget, {send});
                QObject::connect(other, &QPushButton::clicked, [&] { ++pressed; });
                column->addWidget(send);
                column->addWidget(other);
                return widget;
            },
            _root->top());
        Sheet *sheet = openSheet(_window.get());
        QVERIFY(sheet && send && other);
        QTRY_VERIFY(!sheet->opening());
        // takeFollowing(false) holds send for a write the sheet follows, while take() is an action
        // of the sheet's own. acting() is true only for the second, as the comparison after this
        // checks.
        Busy::Hold hold = following ? busy->takeFollowing(false) : busy->take();
        QVERIFY(hold && busy->isBusy() && !send->isEnabled());
        QCOMPARE(busy->acting(), !following);
        // While only following, other still takes the press and pressed becomes 1. While acting,
        // the press on the content is swallowed and pressed stays 0.
        clickAt(other, other->rect().center());
        QCOMPARE(pressed, following ? 1 : 0);
        // After the release acting() is false in both rows, and the second press counts: pressed
        // goes from 1 to 2 or from 0 to 1.
        hold.release();
        QVERIFY(!busy->acting());
        clickAt(other, other->rect().center());
        QCOMPARE(pressed, following ? 2 : 1);
        sheet->finish(std::nullopt);
        (void)test::await(std::move(task));
    }

    // The double click that opened a sheet must not close it with its second press.
    void theBackdropWaitsUntilTheSheetOpened_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::newRow("side panel") << true;
        QTest::newRow("bottom sheet") << false;
    }

    void theBackdropWaitsUntilTheSheetOpened()
    {
        QFETCH(bool, wide);
        Desk::wide = wide;
        Content content;
        QCoro::Task<Answer> task = showSheet(content.builder(), _root->top());
        const QPointer<Sheet> sheet = openSheet(_window.get());
        // Checked before any event loop turn, so the sheet cannot have finished opening yet.
        QVERIFY(sheet && sheet->opening());
        // The field the sheet gave the focus keeps it through the presses
        // there (a double click's second press on the opener).
        QVERIFY(content.field->hasFocus());
        // A double click on the backdrop while opening. Neither press may finish the sheet or take
        // the focus from the field.
        QTest::mouseDClick(sheet, Qt::LeftButton, {}, QPoint(10, 10));
        // Lets any queued close run before checking that none happened.
        QCoreApplication::processEvents();
        QVERIFY(sheet && !sheet->isFinished());
        QVERIFY(content.field->hasFocus());
        // A press on the panel's free space, centred and 4 pixels above its bottom edge, also
        // leaves the focus in the field.
        QTest::mouseClick(sheet->panel(), Qt::LeftButton, {}, QPoint(sheet->panel()->width() / 2, sheet->panel()->height() - 4));
        QVERIFY(content.field->hasFocus());
        QTRY_VERIFY(!sheet->opening());
        // Once opened, a press at the same backdrop point closes the sheet with no value.
        QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(test::await(std::move(task)), std::nullopt);
    }

    // Keys typed as the sheet shows land in its field, and the presses of
    // the double click that opened it (the second lands on the rising sheet:
    // its line, its free space, its button) take nothing from it.
    void keysAndPressesAsItOpens_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QString>("where");
        for (const QString &where : {QStringLiteral("line"), QStringLiteral("free space"), QStringLiteral("button")}) {
            QTest::addRow("900, bottom sheet, %s", qPrintable(where)) << QSize(900, 720) << false << where;
            QTest::addRow("1366, side panel, %s", qPrintable(where)) << QSize(1366, 768) << true << where;
        }
    }

    void keysAndPressesAsItOpens()
    {
        QFETCH(QSize, window);
        QFETCH(bool, wide);
        QFETCH(QString, where);
        // Both are resized, since the navigator was sized to the window only once, in init.
        _window->resize(window);
        _root->resize(window);
        Desk::wide = wide;
        Content content;
        QCoro::Task<Answer> task = showSheet(content.builder(), _root->top());
        const QPointer<Sheet> sheet = openSheet(_window.get());
        QVERIFY(sheet && sheet->opening());
        // Where the part pressed comes to rest: the panel still slides.
        QFrame *panel = sheet->panel();
        // Where the panel will come to rest, in window coordinates. The side panel sits at the
        // right edge at the top. The bottom sheet is centred and flush with the bottom, so a 900
        // by 720 window and a panel of width w and height h give ((900 - w) / 2, 720 - h).
        const QPoint rest = wide ? QPoint(window.width() - panel->width(), 0)
                                 : QPoint((window.width() - panel->width()) / 2, window.height() - panel->height());
        // The widget the press aims at. For the free-space rows it is the panel itself.
        QWidget *part = where == QLatin1String("line") ? static_cast<QWidget *>(content.line)
                        : where == QLatin1String("button") ? static_cast<QWidget *>(content.done)
                                                           : panel;
        // Free space is the strip 4 pixels above the panel's bottom edge. Otherwise the point is
        // the part's centre, mapped into panel coordinates.
        const QPoint at = where == QLatin1String("free space") ? QPoint(panel->width() / 2, panel->height() - 4)
                                                               : part->mapTo(panel, part->rect().center());
        // Typed before any press and sent to the focus widget. All three keys must land in the
        // field.
        QTest::keyClicks(nullptr, QStringLiteral("pw1"));
        // The press goes to the window at rest + at while the panel still slides, so it may land
        // on another part of the sheet or on the backdrop. The sheet must stay open either way.
        QTest::mouseClick(_window->windowHandle(), Qt::LeftButton, {}, rest + at);
        QVERIFY(sheet->opening());
        QCoreApplication::processEvents();
        QVERIFY(sheet && !sheet->isFinished());
        // No press took the focus, so the next key still lands in the field and the text reads
        // "pw1x".
        QVERIFY(content.field->hasFocus());
        QTest::keyClicks(nullptr, QStringLiteral("x"));
        QCOMPARE(content.field->text(), QStringLiteral("pw1x"));

        // Opened, its free space still takes no focus; its button works.
        QTRY_VERIFY(!sheet->opening());
        clickAt(sheet->panel(), QPoint(sheet->panel()->width() / 2, sheet->panel()->height() - 4));
        QVERIFY(content.field->hasFocus());
        clickAt(content.done, content.done->rect().center());
        // This time Done is pressed through the window system, and the task answers 42.
        QCOMPARE(test::await(std::move(task))->toInt(), 42);
    }

    // A sheet opened from a sheet by a control that waits for it (disabled,
    // the focus taken off it) gives the keyboard back to the sheet below,
    // so that Esc closes that one next.
    void theSheetBelowTakesTheKeyboardBack()
    {
        Desk::wide = false;
        Content lower;
        QCoro::Task<Answer> first = showSheet(lower.builder(), _root->top());
        const QPointer<Sheet> below = openSheet(_window.get());
        QTRY_VERIFY(lower.field->hasFocus());
        // Gives done the focus, takes it away and then disables it, as a control that waits for
        // the next sheet does.
        lower.done->setFocus();
        lower.done->clearFocus();
        lower.done->setEnabled(false);
        // The second sheet opens from lower.done, inside the first sheet, with empty content.
        QCoro::Task<Answer> second = showSheet([](SheetHandle) { return new QWidget; }, lower.done);
        // The first Esc closes only the upper sheet.
        QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Escape);
        QCOMPARE(test::await(std::move(second)), std::nullopt);
        QVERIFY(below && !below->isFinished());
        // The lower sheet must now hold the focus itself, so that the next Esc reaches it and
        // closes it.
        QVERIFY(below->hasFocus());
        QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Escape);
        QCOMPARE(test::await(std::move(first)), std::nullopt);
    }

    void aClickOnThePanelKeepsItOpen()
    {
        Desk::wide = true;
        Content content;
        QCoro::Task<Answer> task = showSheet(content.builder(), _root->top());
        Sheet *sheet = openSheet(_window.get());
        // Point (200, 700) lies inside the 460-pixel-wide side panel, far below its 120-pixel
        // content, in its free space.
        QTest::mouseClick(sheet->panel(), Qt::LeftButton, {}, QPoint(200, 700));
        QCoreApplication::processEvents();
        // A press on the panel must not count as a press on the backdrop.
        QVERIFY(!sheet->isFinished());
        QTest::mouseClick(content.done, Qt::LeftButton);
        QCOMPARE(test::await(std::move(task))->toInt(), 42);
    }

    void theSidePanelStandsAtTheRightEdge()
    {
        Desk::wide = true;
        Content content;
        // The third argument is the flag the bottom-sheet height test calls scrollControlled; here
        // it opens a side panel.
        QCoro::Task<Answer> task = showSheet(content.builder(), _root->top(), true);
        Sheet *sheet = openSheet(_window.get());
        // The Sheet itself covers the whole window, backdrop included.
        QCOMPARE(sheet->geometry(), _window->rect());
        // The panel ends up 460 pixels wide against the right edge at full height. For the 1200 by
        // 800 window x = 1200 - 460 = 740. QTRY waits for the slide to end.
        QTRY_COMPARE(sheet->panel()->geometry(), QRect(1200 - 460, 0, 460, 800));
        QCOMPARE(sheet->closeButton()->toolTip(), QStringLiteral("Close"));
        // Its content sits at the top at its own height.
        QCOMPARE(content.body->height(), 120);
        // The content keeps its own 120 pixels and starts less than 80 pixels below the panel's
        // top.
        QVERIFY(content.body->mapTo(sheet->panel(), QPoint(0, 0)).y() < 80);
        // It follows the window.
        _window->resize(1000, 700);
        // The panel follows the resize with no waiting: for 1000 by 700 it stands at x = 540 with
        // height 700.
        QCOMPARE(sheet->panel()->geometry(), QRect(1000 - 460, 0, 460, 700));
        sheet->finish(std::nullopt);
        QCOMPARE(test::await(std::move(task)), std::nullopt);
    }

    void theBottomSheetTakesItsContentsHeight_data()
    {
        QTest::addColumn<int>("content");
        QTest::addColumn<bool>("scrollControlled");
        QTest::addColumn<int>("panel");
        // Expected panel heights in the 800-pixel window. A short content gets 16 pixels more (120
        // + 16 = 136). A tall one is capped at 9/16 of the window (800 * 9 / 16 = 450). Scroll
        // controlled lets a tall one take all 800, while a short one keeps its own height either
        // way.
        QTest::newRow("short") << 120 << false << 120 + 16;
        QTest::newRow("tall, capped") << 2000 << false << 800 * 9 / 16;
        QTest::newRow("tall, scroll controlled") << 2000 << true << 800;
        QTest::newRow("short, scroll controlled") << 120 << true << 120 + 16;
    }

    void theBottomSheetTakesItsContentsHeight()
    {
        QFETCH(int, content);
        QFETCH(bool, scrollControlled);
        QFETCH(int, panel);
        Desk::wide = false;
        Content body;
        body.height = content;
        QCoro::Task<Answer> task = showSheet(body.builder(), _root->top(), scrollControlled);
        Sheet *sheet = openSheet(_window.get());
        // A QRect's bottom() is top + height - 1, so 799 means the panel reaches the window's last
        // row. QTRY waits for the slide up.
        QTRY_COMPARE(sheet->panel()->geometry().bottom(), 799);
        // The close button comparison after this shows the bottom sheet has none at all.
        QCOMPARE(sheet->panel()->height(), panel);
        QVERIFY(!sheet->closeButton());
        sheet->finish(std::nullopt);
        QCOMPARE(test::await(std::move(task)), std::nullopt);
    }

    void pagesOpenedFromASheetGoToItsNavigator_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::newRow("side panel: the root") << true;
        QTest::newRow("bottom sheet: the nearest") << false;
    }

    void pagesOpenedFromASheetGoToItsNavigator()
    {
        QFETCH(bool, wide);
        Desk::wide = wide;
        // A second navigator is pushed as a page of the root, with its own screen, and the sheet
        // opens over that screen.
        auto *inner = new Navigator;
        auto *screen = new QWidget;
        inner->push(screen);
        _root->push(inner);
        Content content;
        QCoro::Task<Answer> task = showSheet(content.builder(), screen);
        // Pages the content opens go to Navigator::nearest of it: the root for the side panel, the
        // inner navigator for the bottom sheet.
        QCOMPARE(Navigator::nearest(content.done), wide ? _root : inner);
        closeOverlays(_window.get());
        QCOMPARE(test::await(std::move(task)), std::nullopt);
    }

    void closeOverlaysClearsTheWindow()
    {
        Desk::wide = true;
        Content content;
        QCoro::Task<Answer> first = showSheet(content.builder(), _root->top());
        Content other;
        // A second sheet opened from a control of the first, stacked over it.
        QCoro::Task<Answer> second = showSheet(other.builder(), content.done);
        // A toast and a dialog opened with open() join the two sheets, so a single closeOverlays
        // call is checked against each kind.
        toast(_root->top(), QStringLiteral("message"));
        auto *dialog = new QDialog(_root->top());
        dialog->open();
        QVERIFY(dialog->isVisible());

        closeOverlays(_window.get());

        QVERIFY(!dialog->isVisible());
        // The dialog is rejected, not accepted.
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        for (Toast *bar : _window->findChildren<Toast *>())
            QVERIFY(!bar->isVisible());
        // Both tasks answer nullopt, and the upper sheet's is awaited first.
        QCOMPARE(test::await(std::move(second)), std::nullopt);
        QCOMPARE(test::await(std::move(first)), std::nullopt);
        // The Sheet widgets may go away a little later, so the test polls.
        QTRY_VERIFY(_window->findChildren<Sheet *>().isEmpty());
    }

    void aSheetClosedWhileBuildingStillAnswers()
    {
        Desk::wide = false;
        QCoro::Task<Answer> task = showSheet(
            [](SheetHandle handle) {
                // close is called before the builder has returned its widget. The task must still
                // resolve to that value.
                handle.close(QStringLiteral("at once"));
                return new QWidget;
            },
            _root->top());
        QCOMPARE(test::await(std::move(task))->toString(), QStringLiteral("at once"));
    }

    // The sheet of one record of a list, given each answer of the list's
    // load: it closes once the record is gone, else shows its newer copy.
    void aRecordsSheetFollowsItsList_data()
    {
        QTest::addColumn<QList<QJsonObject>>("items");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("shown");
        // Builds a list entry from an id and a name. The id keeps the JSON type it is given.
        const auto link = [](const QJsonValue &id, const char *name) {
            return QJsonObject{{"id", id}, {"name", QLatin1String(name)}};
        };
        QTest::newRow("still listed, changed") << QList<QJsonObject>{link(6, "Other"), link(7, "Now")} << true
                                               << QStringLiteral("Now");
        // Record 7 missing from the list closes the sheet without calling show.
        QTest::newRow("gone") << QList<QJsonObject>{link(6, "Other")} << false << QString();
        // An empty list is handled as a list without record 7.
        QTest::newRow("an empty list") << QList<QJsonObject>{} << false << QString();
        // The id as the service sent it: "7" is another record than 7.
        QTest::newRow("the id as text") << QList<QJsonObject>{link(QStringLiteral("7"), "Text")} << false << QString();
    }
    void aRecordsSheetFollowsItsList()
    {
        QFETCH(QList<QJsonObject>, items);
        QFETCH(bool, open);
        QFETCH(QString, shown);
        Desk::wide = true;
        SheetRecord record;
        QString show;
        QCoro::Task<Answer> task = showSheet(
            [&](SheetHandle handle) {
                // Binds the record to this sheet under the "id" field with the value 7. The
                // callback gets the newer copy each time a list answer still holds it.
                record.open(handle, QStringLiteral("id"), 7,
                            [&show](const QJsonObject &now) { show = now.value(QStringLiteral("name")).toString(); });
                return new QWidget;
            },
            _root->top());
        QPointer<Sheet> sheet = openSheet(_window.get());
        QVERIFY(sheet && record.sheet() == sheet);
        QCOMPARE(record.id(), QJsonValue(7));

        // One answer of the list's load. show is set only if an entry's id equals the JSON number
        // 7.
        record.listed(items);
        QCOMPARE(show, shown);
        // open says whether the sheet is expected to stay after that answer.
        QCOMPARE(!sheet->isFinished(), open);
        if (open) {
            sheet->finish(std::nullopt);
        } else {
            // Once its record is gone, SheetRecord lets go of the sheet, and its id becomes an
            // undefined QJsonValue.
            QCOMPARE(record.sheet(), nullptr);
            QCOMPARE(record.id(), QJsonValue(QJsonValue::Undefined));
        }
        // Whichever way it closed, the task answers nullopt.
        QCOMPARE(test::await(std::move(task)), std::nullopt);
        // Closed: a later answer shows nothing and closes nothing.
        show.clear();
        // Even an answer that lists 7 again neither calls show nor closes anything once the sheet
        // is closed.
        record.listed({QJsonObject{{"id", 7}, {"name", "Later"}}});
        QVERIFY(show.isEmpty());
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs each private slot as a test.
QTEST_MAIN(SheetTest)
#include "tst_sheet.moc"
