/*
 * Exercises the dialog helpers confirmDialog and openDialog, each of which opens a window-modal
 * dialog over the page's window and yields the answer as a coroutine task. Every test starts a
 * question, finds the dialog as the window's QDialog child, drives it with events sent through the
 * window system, and then polls or awaits the task for the answer. The fixture's service starts
 * once for the run, while init and cleanup give each test a fresh window. The helper keep moves a
 * task's result into an optional, so QTRY checks can wait until the event loop delivers it.
 */
#include "support/await.h"
#include "support/focus_marks.h"
#include "support/screen_fixture.h"
#include "ui/common/dialogs.h"
#include "ui/common/overlays.h"
#include "ui/common/theme.h"

#include <QDialog>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <optional>

using namespace velmora;
using velmora::test::ScreenFixture;

namespace {

// Each test opens one dialog at a time, so the QDialog that findChild returns is the one just
// opened; it is null when none is open.
QDialog *openedDialog(QWidget *window)
{
    return window->findChild<QDialog *>();
}

// The confirm and cancel buttons are looked up by object name, so the result is null if a dialog
// has no child with that name.
QPushButton *button(QDialog *dialog, const char *name)
{
    return dialog->findChild<QPushButton *>(QLatin1String(name));
}

// A click through the window system, as a real one comes: window modality applies to it.
void clickAt(QDialog *dialog, QPoint at)
{
    // The point is in the dialog's own coordinates, because the event is sent to the dialog's
    // QWindow and not to a widget.
    QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {}, at);
}

void click(QWidget *target)
{
    // The target must sit inside a QDialog window, since the cast result is used at once to map
    // the target's centre into dialog coordinates.
    auto *dialog = qobject_cast<QDialog *>(target->window());
    clickAt(dialog, target->mapTo(dialog, target->rect().center()));
}

// The pixels of `area` that differ between the pictures.
int changed(const QImage &one, const QImage &other, const QRect &area)
{
    // Bounds are inclusive, because QRect's right() and bottom() are the last column and row, so a
    // 10 by 4 area compares 40 pixels; both images must cover the area.
    int out = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            out += one.pixel(x, y) != other.pixel(x, y) ? 1 : 0;
    return out;
}

// Keeps what a task yields, so that a test sees when it arrives.
template <typename T>
QCoro::Task<> keep(QCoro::Task<T> task, std::optional<T> *out)
{
    // The optional gets its value only when the awaited task has finished, so has_value() tells a
    // test that the answer arrived; out must outlive the task.
    out->emplace(co_await std::move(task));
}

// Asks as a screen does, acting on the answer only while the screen is still there.
QCoro::Task<> askFrom(QPointer<QLabel> screen)
{
    // Because the screen is held as a QPointer, it reads as null after the co_await if the label
    // was deleted while the question was open, and the check below then leaves it untouched.
    const bool yes = co_await confirmDialog(screen, QStringLiteral("Stop this plan?"), QStringLiteral("Stop"));
    if (screen)
        screen->setText(yes ? QStringLiteral("stopped") : QStringLiteral("kept"));
}

} // namespace

// QtTest runs each private slot in turn, calling init before each test and cleanup after it.
class DialogsTest : public QObject {
    Q_OBJECT

    ScreenFixture _f;

    // A page in the window, the way a screen asks.
    QWidget *context() const { return _f.navigator()->top(); }

private slots:
    // A failure here stops the whole run, because no test can work without the service.
    void initTestCase() { QVERIFY(_f.startService()); }
    void init() { _f.setUp(); }
    void cleanup() { _f.tearDown(); }

    // Each row names a way out of the dialog and the answer it must give; only confirm and Tab
    // then Enter give true, because the cancel button holds the focus at opening.
    void confirmDialogAnswersOnceEveryWayOut_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("answer");
        QTest::newRow("confirm") << "confirm" << true;
        QTest::newRow("cancel") << "cancel" << false;
        QTest::newRow("Escape") << "escape" << false;
        QTest::newRow("Enter on opening: cancel has the focus") << "enter" << false;
        QTest::newRow("Tab, then Enter: the focused confirm") << "tab enter" << true;
        QTest::newRow("a click outside the card") << "outside" << false;
        QTest::newRow("overlays closed") << "overlays" << false;
        QTest::newRow("window destroyed") << "destroyed" << false;
    }

    void confirmDialogAnswersOnceEveryWayOut()
    {
        QFETCH(QString, how);
        QFETCH(bool, answer);
        std::optional<bool> got;
        // The task stays in a local for the whole test, so its coroutine is still there when the
        // answer comes; the last argument asks for the destructive style.
        QCoro::Task<> caller = keep(confirmDialog(context(), QStringLiteral("Delete this product?"),
                                                  QStringLiteral("Delete"), true),
                                    &got);
        // The dialog is found right after the call returns, so confirmDialog must have shown it
        // before its first suspension.
        const QPointer<QDialog> dialog = openedDialog(_f.window());
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        // Waiting for exposure makes sure the key and mouse events below reach a mapped window.
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // The answer comes from the event loop, never inside the dialog's own signals.
        bool early = false;
        // If the answer is already in got when finished or destroyed fires, early becomes true and
        // stays true.
        const auto probe = [&got, &early] { early = early || got.has_value(); };
        QObject::connect(dialog, &QDialog::finished, probe);
        QObject::connect(dialog, &QObject::destroyed, probe);

        // Each branch leaves the dialog in the way its row names, and every branch must still end
        // in exactly one answer.
        if (how == QLatin1String("confirm"))
            click(button(dialog, "confirm"));
        else if (how == QLatin1String("cancel"))
            click(button(dialog, "cancel"));
        else if (how == QLatin1String("escape"))
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
        else if (how == QLatin1String("enter"))
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
        else if (how == QLatin1String("tab enter")) {
            // One Tab moves the focus from cancel to confirm, so the following Return presses
            // confirm.
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Tab);
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
        }
        else if (how == QLatin1String("outside"))
            clickAt(dialog, QPoint(10, 10));
        else if (how == QLatin1String("overlays"))
            closeOverlays(_f.window());
        else
            _f.destroyWindow();

        // QTRY polls while processing events, so an answer delivered later from the event loop is
        // seen; the dialog must then be deleted, not just hidden.
        QTRY_VERIFY(got);
        QCOMPARE(*got, answer);
        QTRY_VERIFY(!dialog);
        // This is checked last, once both probed signals have had their chance to fire.
        QVERIFY(!early);
    }

    // The button Return would press is marked, the other is not.
    void theFocusedButtonShowsIt()
    {
        std::optional<bool> got;
        QCoro::Task<> caller = keep(confirmDialog(context(), QStringLiteral("Cancel this invoice?"),
                                                  QStringLiteral("Cancel invoice"), true),
                                    &got);
        QDialog *dialog = openedDialog(_f.window());
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QPushButton *cancel = button(dialog, "cancel");
        QPushButton *confirm = button(dialog, "confirm");
        // The focus may arrive after exposure, so it is polled.
        QTRY_VERIFY(cancel->hasFocus());
        // The lambda pictures the dialog with and without focus on one button and compares both
        // buttons' areas; it requires at least width plus height changed pixels, so a 120 by 44
        // button needs 164, and none on the other button.
        const auto marked = [dialog](QPushButton *focused, QPushButton *other) {
            const QImage with = test::pictureOf(dialog);
            focused->clearFocus();
            const QImage without = test::pictureOf(dialog);
            // Putting the focus back before measuring leaves the next Tab starting from this
            // button.
            focused->setFocus(Qt::TabFocusReason);
            const QRect at(focused->mapTo(dialog, QPoint(0, 0)), focused->size());
            const QRect beside(other->mapTo(dialog, QPoint(0, 0)), other->size());
            // A ring round the focused one (the red confirm's is white), nothing on the other.
            return changed(with, without, at) >= at.width() + at.height() && changed(with, without, beside) == 0;
        };
        QVERIFY(marked(cancel, confirm));
        // The focus moves from cancel on to confirm, which must then show the ring in its turn.
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Tab);
        QVERIFY(confirm->hasFocus());
        QVERIFY(marked(confirm, cancel));
        // Escape answers the question, so the task is finished before cleanup.
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(got);
    }

    void aClickOnTheCardKeepsItOpen()
    {
        std::optional<bool> got;
        QCoro::Task<> caller = keep(confirmDialog(context(), QStringLiteral("Close this ticket?"),
                                                  QStringLiteral("Close ticket")),
                                    &got);
        QDialog *dialog = openedDialog(_f.window());
        auto *card = dialog->findChild<QFrame *>(QStringLiteral("dialogCard"));
        // The click lands on the card close to its top-left corner, which must not count as a
        // click outside.
        clickAt(dialog, card->geometry().topLeft() + QPoint(30, 8));
        // The 20 ms wait gives any queued close time to take effect before the checks.
        QTest::qWait(20);
        QVERIFY(dialog->isVisible());
        QVERIFY(!got);
        click(button(dialog, "confirm"));
        QTRY_VERIFY(got);
        QVERIFY(*got);
    }

    // A code given to done() comes back unchanged, and a dialog deleted before it finishes counts
    // as Rejected.
    void openDialogYieldsTheDialogsCode_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("code");
        QTest::newRow("done(7)") << "done" << 7;
        QTest::newRow("accepted") << "accept" << int(QDialog::Accepted);
        QTest::newRow("rejected") << "reject" << int(QDialog::Rejected);
        QTest::newRow("deleted unfinished") << "delete" << int(QDialog::Rejected);
    }

    void openDialogYieldsTheDialogsCode()
    {
        QFETCH(QString, how);
        QFETCH(int, code);
        // Created with no parent: openDialog must reparent it to the context's window and make it
        // window-modal, as the next checks show.
        auto *dialog = new QDialog;
        const QPointer<QDialog> guard = dialog;
        QCoro::Task<int> task = openDialog(dialog, context());
        QCOMPARE(dialog->parentWidget(), _f.window());
        QVERIFY(dialog->isWindow() && dialog->isVisible());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);

        if (how == QLatin1String("done"))
            dialog->done(code);
        else if (how == QLatin1String("accept"))
            dialog->accept();
        else if (how == QLatin1String("reject"))
            dialog->reject();
        else
            delete dialog;
        // Even after done() or delete, the task is not ready yet, because the result comes later
        // from the event loop.
        QVERIFY(!task.isReady());
        // test::await keeps running events until the task finishes and returns its value.
        QCOMPARE(test::await(std::move(task)), code);
        // The dialog is deleted once it closes, so the guard becomes null.
        QTRY_VERIFY(!guard); // released on close
    }

    void nothingOpensWithoutAWindow()
    {
        auto *dialog = new QDialog;
        const QPointer<QDialog> guard = dialog;
        // With no context there is no window: the task is ready at once, the dialog is already
        // deleted and the result is Rejected; confirmDialog likewise gives false.
        QCoro::Task<int> task = openDialog(dialog, nullptr);
        QVERIFY(task.isReady());
        QVERIFY(!guard);
        QCOMPARE(test::await(std::move(task)), int(QDialog::Rejected));
        QCOMPARE(test::await(confirmDialog(nullptr, QStringLiteral("Sign out?"), QStringLiteral("Sign out"))), false);
    }

    void theCallerMayGoAwayWhileItIsOpen()
    {
        // The label's parent is the window, so the dialog asked from it is opened on that window.
        auto *screen = new QLabel(_f.window());
        QCoro::Task<> asking = askFrom(screen);
        const QPointer<QDialog> dialog = openedDialog(_f.window());
        QVERIFY(dialog);
        // Deleting the asking screen must neither close the dialog nor crash the coroutine when it
        // resumes.
        delete screen;
        // The question stays on the window until it is answered; the answer then finds no screen.
        QTest::qWait(20);
        QVERIFY(dialog && dialog->isVisible());
        click(button(dialog, "confirm"));
        // The task ends only after askFrom's null check has skipped the deleted label.
        QTRY_VERIFY(asking.isReady());
        QTRY_VERIFY(!dialog);
    }

    void theDialogCoversItsWindow()
    {
        // The answer is never needed here; closing the overlays at the end gives false.
        QCoro::Task<bool> task = confirmDialog(context(), QStringLiteral("Cancel this order?"), QStringLiteral("Cancel order"));
        QDialog *dialog = openedDialog(_f.window());
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QWidget *window = _f.window();
        const auto inside = [window] { return QRect(window->mapToGlobal(QPoint(0, 0)), window->size()); };
        // The dialog's geometry equals the window's area in global coordinates, so the barrier
        // covers all of it.
        QCOMPARE(dialog->geometry(), inside());
        // The barrier pixel at (10, 10) must be black at alpha 138, a translucent shade over the
        // page.
        const QColor barrier = QColor::fromRgba(dialog->grab().toImage().pixel(10, 10));
        QCOMPARE(barrier, QColor(0, 0, 0, 138));
        // It follows the window, and the card stays in the middle.
        window->resize(900, 600);
        QCOMPARE(dialog->geometry(), inside());
        QTRY_COMPARE(dialog->findChild<QFrame *>(QStringLiteral("dialogCard"))->geometry().center(),
                     QRect(0, 0, 900, 600).center());
        // A move reaches the dialog through window-system events, so its geometry is polled.
        window->move(window->pos() + QPoint(40, 30));
        QTRY_COMPARE(dialog->geometry(), inside());
        closeOverlays(_f.window());
        QCOMPARE(test::await(std::move(task)), false);
    }

    void theQuestionIsTheWholeCard()
    {
        // The message carries markup, which must be shown as typed, not rendered.
        const QString message = QStringLiteral("Cancel this plan? The customer paid <b>TSh 5,000</b>.");
        QCoro::Task<bool> task = confirmDialog(context(), message, QStringLiteral("Cancel & refund"), true);
        QDialog *dialog = openedDialog(_f.window());
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto *card = dialog->findChild<QFrame *>(QStringLiteral("dialogCard"));
        const QList<QLabel *> labels = card->findChildren<QLabel *>();
        // One label only: the message is the whole card, with no title label.
        QCOMPARE(labels.size(), 1); // no title
        QLabel *text = labels.first();
        QCOMPARE(text->text(), message);
        QCOMPARE(text->textFormat(), Qt::PlainText);

        QPushButton *cancel = button(dialog, "cancel");
        QPushButton *confirm = button(dialog, "confirm");
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        // Shown as given: no "&" taken for the mark of a shortcut letter.
        QCOMPARE(confirm->text().replace(QStringLiteral("&&"), QStringLiteral("&")), QStringLiteral("Cancel & refund"));
        QVERIFY(QKeySequence::mnemonic(confirm->text()).isEmpty());
        // Cancel sits left of confirm on the same centre line, and confirm is between 40 and 51
        // pixels high, below the message.
        QVERIFY(cancel->geometry().right() < confirm->geometry().left());
        QCOMPARE(cancel->y() + cancel->height() / 2, confirm->y() + confirm->height() / 2);
        QVERIFY(confirm->height() >= 40 && confirm->height() < 52);
        QVERIFY(text->geometry().bottom() < confirm->geometry().top());
        closeOverlays(_f.window());
        QCOMPARE(test::await(std::move(task)), false);
    }

    // A cardWidth of 0 only requires a card narrower than 560; in a 480-wide window the card is
    // 480 − 2 × 40 = 400, leaving 40 on each side.
    void theCardFitsItsQuestion_data()
    {
        const QString shortQuestion = QStringLiteral("Sign out of Velmora on this phone?");
        const QString longQuestion = QStringLiteral("Cancel this paid order? The customer paid: give the money back with "
                                                    "a refund afterwards, then tell them that it is on its way.");
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("cardWidth"); // 0: narrower than the widest card
        QTest::addColumn<bool>("wraps");
        QTest::newRow("short: one line") << 1200 << shortQuestion << 0 << false;
        QTest::newRow("long: the widest card") << 1200 << longQuestion << 560 << true;
        QTest::newRow("long, narrow window: clear of its edges") << 480 << longQuestion << 480 - 2 * 40 << true;
    }

    void theCardFitsItsQuestion()
    {
        QFETCH(int, windowWidth);
        QFETCH(QString, message);
        QFETCH(int, cardWidth);
        QFETCH(bool, wraps);
        // The window is resized before the dialog opens, so the card is laid out for this width.
        _f.window()->resize(windowWidth, 700);
        QCoro::Task<bool> task = confirmDialog(context(), message, QStringLiteral("Sign out"));
        QDialog *dialog = openedDialog(_f.window());
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto *card = dialog->findChild<QFrame *>(QStringLiteral("dialogCard"));
        auto *text = card->findChild<QLabel *>();
        if (cardWidth)
            QTRY_COMPARE(card->width(), cardWidth);
        else
            QTRY_VERIFY(card->width() < 560);
        // Integer division counts the lines: a 60-pixel label with 20-pixel spacing gives 3 lines,
        // which means it wraps.
        const int lines = text->height() / text->fontMetrics().lineSpacing();
        QCOMPARE(lines > 1, wraps);
        // The card's bottom must stay inside the dialog, even when the long text wraps.
        QVERIFY(card->geometry().bottom() < dialog->height());
        closeOverlays(_f.window());
        QCOMPARE(test::await(std::move(task)), false);
    }

    // A danger confirm uses the failed status colour in both themes; otherwise it is blue in light
    // and light blue in dark.
    void aDestructiveConfirmIsRed_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("danger");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("light") << false << false << QColor(BrandColors::blue);
        QTest::newRow("light, danger") << false << true << QColor(StatusColors::failed);
        QTest::newRow("dark") << true << false << QColor(BrandColors::lightBlue);
        QTest::newRow("dark, danger") << true << true << QColor(StatusColors::failed);
    }

    void aDestructiveConfirmIsRed()
    {
        QFETCH(bool, dark);
        QFETCH(bool, danger);
        QFETCH(QColor, fill);
        // The theme is applied before the dialog opens, so the dialog is styled with it.
        applyTheme(dark);
        QCoro::Task<bool> task = confirmDialog(context(), QStringLiteral("Remove this pledge?"), QStringLiteral("Remove"), danger);
        QDialog *dialog = openedDialog(_f.window());
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QPushButton *confirm = button(dialog, "confirm");
        const QImage drawn = confirm->grab().toImage();
        // The pixel is taken halfway across and four rows down, inside the fill and clear of the
        // caption, and must match the colour exactly.
        QCOMPARE(QColor::fromRgba(drawn.pixel(confirm->width() / 2, 4)), fill);
        closeOverlays(_f.window());
        QCOMPARE(test::await(std::move(task)), false);
    }
};

// QTEST_MAIN makes the application and runs every private slot; the moc include is needed because
// the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(DialogsTest)
#include "tst_dialogs.moc"
