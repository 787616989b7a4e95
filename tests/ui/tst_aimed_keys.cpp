// Where the keyboard goes, as a member meets it through the window: a control
// disabled or hidden with the keyboard, a busy action whose screen keeps its
// control off, Return on a focused button, pages pushed and popped, a dialog
// closed, a part of a page made again and chips made after their page.

#include "support/member_input.h"
#include "ui/common/choice_chips.h"
#include "ui/common/dialogs.h"
#include "ui/common/keyboard_rule.h"
#include "ui/common/list_page.h"
#include "ui/common/navigator.h"
#include "ui/common/page_scroll.h"
#include "ui/common/sheet.h"
#include "ui/common/theme.h"
#include "ui/common/wait.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <optional>

using namespace velmora;
using velmora::test::keyThrough;

namespace {

QPushButton *button(const char *name, QWidget *parent, QLayout *layout)
{
    auto *made = new QPushButton(QString::fromLatin1(name), parent);
    made->setObjectName(QLatin1String(name));
    layout->addWidget(made);
    return made;
}

// A page as the screens make it: a scroll area with an action and, next in
// the Tab chain, a cancel that asks nothing.
QWidget *page(const char *action)
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    QScrollArea *scroll = newPageScroll(QStringLiteral("body"));
    auto *content = new QWidget;
    auto *inside = new QVBoxLayout(content);
    auto *part = new QWidget(content);
    button(action, part, new QVBoxLayout(part));
    inside->addWidget(part);
    button("cancel", content, inside);
    scroll->setWidget(content);
    column->addWidget(scroll);
    return page;
}

} // namespace

class TestAimedKeys : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> _window;
    Navigator *_navigator = nullptr;
    QPushButton *_topBar = nullptr;

    template <typename T = QWidget>
    T *find(const char *name) const
    {
        return _window->findChild<T *>(QLatin1String(name));
    }

private slots:
    void initTestCase()
    {
        applyTheme(false);
        keepKeysAimed();
    }

    // A window as the shell's: the pages, then a top bar's button after
    // them in the Tab chain.
    void init()
    {
        _window = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(_window.get());
        _navigator = new Navigator(_window.get());
        column->addWidget(_navigator, 1);
        _topBar = button("topBar", _window.get(), column);
        _navigator->push(page("send"));
        _window->resize(600, 400);
        _window->show();
        _window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_window.get()));
    }
    void cleanup() { _window.reset(); }

    // The focused control disabled, hidden or deleted, on a page and on a
    // sheet: the keyboard waits on the place around it, never on the cancel
    // next to it or the top bar.
    void aControlThatGoesLeavesTheKeyboardAroundIt_data()
    {
        QTest::addColumn<bool>("onSheet");
        QTest::addColumn<int>("how"); // 0 disabled, 1 hidden, 2 its part hidden
        for (const bool onSheet : {false, true})
            for (const int how : {0, 1, 2})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2")
                                             .arg(onSheet ? "sheet" : "page")
                                             .arg(QStringList{"disabled", "hidden", "part hidden"}[how])))
                    << onSheet << how;
    }
    void aControlThatGoesLeavesTheKeyboardAroundIt()
    {
        QFETCH(bool, onSheet);
        QFETCH(int, how);
        QWidget *where = _navigator->top();
        QPointer<Sheet> sheet;
        if (onSheet) {
            sheet = new Sheet(_window.get(), _navigator, false, false);
            auto *content = new QWidget;
            auto *column = new QVBoxLayout(content);
            auto *part = new QWidget(content);
            part->setObjectName(QStringLiteral("part"));
            auto *inside = new QVBoxLayout(part);
            button("sheetSend", part, inside);
            column->addWidget(part);
            button("sheetCancel", content, column);
            sheet->setContent(content);
            sheet->open();
            where = sheet;
        }
        auto *send = find<QPushButton>(onSheet ? "sheetSend" : "send");
        QWidget *next = find(onSheet ? "sheetCancel" : "cancel");
        send->setFocus(Qt::TabFocusReason);
        QVERIFY(send->hasFocus());
        if (how == 0)
            send->setEnabled(false);
        else if (how == 1)
            send->hide();
        else
            send->parentWidget()->hide();
        QWidget *now = QApplication::focusWidget();
        QVERIFY(now != next && now != _topBar);
        QVERIFY(now && isFocusPlace(now) && (now == where || where->isAncestorOf(now)));
        // Space there presses nothing; Tab goes on from there.
        keyThrough(_window.get(), Qt::Key_Space);
        keyThrough(_window.get(), Qt::Key_Tab);
        QVERIFY(where->isAncestorOf(QApplication::focusWidget()));
        if (sheet) {
            // Esc closes the sheet, whatever has the keyboard.
            send->parentWidget()->show();
            send->setEnabled(true);
            send->setFocus();
            keyThrough(_window.get(), Qt::Key_Escape);
            QVERIFY(!sheet || sheet->isFinished());
        }
    }

    // A busy action's control that its screen keeps off once the action
    // ended (a Send while the sale waits) does not get the keyboard back,
    // and the keyboard does not fall on to the next control; one that works
    // again does get it back.
    void theKeyboardComesBackOnlyToAControlThatWorks_data()
    {
        QTest::addColumn<bool>("keptOff");
        QTest::newRow("kept off") << true;
        QTest::newRow("works again") << false;
    }
    void theKeyboardComesBackOnlyToAControlThatWorks()
    {
        QFETCH(bool, keptOff);
        auto *send = find<QPushButton>("send");
        auto *busy = new Busy(_navigator->top(), {send});
        connect(busy, &Busy::changed, send, [send, keptOff](bool on) {
            if (!on && keptOff)
                send->setEnabled(false);
        });
        send->setFocus(Qt::TabFocusReason);
        {
            Busy::Hold hold = busy->take();
            QVERIFY(!send->hasFocus());
            QCOMPARE(QApplication::focusWidget(), find("body"));
        }
        QCOMPARE(send->hasFocus(), !keptOff);
        QVERIFY(!find("cancel")->hasFocus());
        if (keptOff)
            QCOMPARE(QApplication::focusWidget(), find("body"));
    }

    // Return and Enter press the focused button, whatever its kind, on a
    // page, a sheet and a dialog; a held Return presses it once.
    void returnPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("tool");
        QTest::addColumn<int>("key");
        for (const char *where : {"page", "sheet", "dialog"})
            for (const bool tool : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(where, tool ? "tool button" : "push button")))
                    << QString::fromLatin1(where) << tool << int(tool ? Qt::Key_Enter : Qt::Key_Return);
    }
    void returnPressesTheFocusedButton()
    {
        QFETCH(QString, where);
        QFETCH(bool, tool);
        QFETCH(int, key);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        QAbstractButton *pressed = nullptr;
        if (tool) {
            pressed = new QToolButton(content);
        } else {
            auto *push = new QPushButton(content);
            push->setAutoDefault(false);
            pressed = push;
        }
        pressed->setText(QStringLiteral("Mark all read"));
        column->addWidget(pressed);
        int clicks = 0;
        connect(pressed, &QAbstractButton::clicked, this, [&clicks] { ++clicks; });
        QWidget *window = _window.get();
        QPointer<CardDialog> dialog;
        std::optional<QCoro::Task<int>> shown;
        if (where == QLatin1String("page")) {
            auto *page = new QWidget;
            (new QVBoxLayout(page))->addWidget(content);
            _navigator->push(page);
        } else if (where == QLatin1String("sheet")) {
            auto *sheet = new Sheet(_window.get(), _navigator, false, false);
            sheet->setContent(content);
            sheet->open();
        } else {
            dialog = new CardDialog(_window.get());
            dialog->column()->addWidget(content);
            auto *ok = new QPushButton(QStringLiteral("OK"), dialog->card());
            dialog->addActions({ok});
            ok->setDefault(true);
            shown = openDialog(dialog, _window.get());
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            window = dialog;
        }
        pressed->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(pressed->hasFocus());
        keyThrough(window, key);
        QCOMPARE(clicks, 1);
        QKeyEvent held(QEvent::KeyPress, key, Qt::NoModifier, QString(), true); // the key held: it repeats
        QApplication::sendEvent(pressed, &held);
        QCOMPARE(clicks, 1);
        keyThrough(window, key);
        QCOMPARE(clicks, 2);
        if (dialog)
            dialog->reject();
        if (shown)
            QTRY_VERIFY(shown->isReady());
    }

    // A page pushed by keyboard takes it (never the top bar once the page
    // below hides); Back gives it to the control that had it below; a
    // dialog closed gives it back where it was.
    void pagesAndDialogsKeepTheKeyboard()
    {
        auto *tile = find<QPushButton>("send");
        tile->setFocus(Qt::TabFocusReason);
        _navigator->push(page("pushedAction"));
        QTRY_VERIFY(!tile->isVisible()); // the slide is over
        QWidget *now = QApplication::focusWidget();
        QVERIFY(now && _navigator->top()->isAncestorOf(now));
        keyThrough(_window.get(), Qt::Key_Space);
        QCOMPARE(_navigator->depth(), 2);
        QVERIFY(_navigator->pop());
        QVERIFY(tile->hasFocus());

        QCoro::Task<bool> asked = confirmDialog(tile, QStringLiteral("Cancel the plan?"), QStringLiteral("Cancel plan"));
        QWidget *dialog = nullptr;
        QTRY_VERIFY((dialog = QApplication::activeWindow()) && dialog != _window.get());
        keyThrough(dialog, Qt::Key_Escape);
        QTRY_VERIFY(asked.isReady());
        QCOMPARE(_window->focusWidget(), tile);
    }

    // A list made again keeps the keyboard on the same control; chips made
    // after the rest of their page come where they show in the Tab chain.
    void partsMadeAgainKeepTheirPlace()
    {
        auto *host = new QWidget;
        auto *column = new QVBoxLayout(host);
        const auto list = [] {
            auto *made = new QWidget;
            auto *rows = new QVBoxLayout(made);
            for (const char *name : {"row", "row", "row"})
                button(name, made, rows);
            return made;
        };
        auto *chips = new ChoiceChips(ChoiceChips::Selection::tap, ChoiceChips::Flow::wrap, ChoiceChips::Look::plain, host);
        column->addWidget(chips);
        auto *field = new QLineEdit(host);
        field->setObjectName(QStringLiteral("afterChips"));
        column->addWidget(field);
        QWidget *old = swapWidget(column, nullptr, list(), column->count());
        _navigator->push(host);
        chips->setChoices({{QStringLiteral("bank"), QString(), QString()}, {QStringLiteral("mobile"), QString(), QString()}});
        QTRY_VERIFY(old->isVisible());
        // Tab from the last chip reaches the field made before the chips.
        QTRY_VERIFY(chips->chip(QStringLiteral("mobile"))->isVisible());
        chips->chip(QStringLiteral("mobile"))->setFocus(Qt::TabFocusReason);
        keyThrough(_window.get(), Qt::Key_Tab);
        QVERIFY(field->hasFocus());

        static_cast<QWidget *>(old->children().at(2))->setFocus(Qt::TabFocusReason);
        QWidget *made = swapWidget(column, old, list());
        QCOMPARE(QApplication::focusWidget(), made->children().at(2));
        // The new list stays where it shows in the Tab chain: after the field.
        field->setFocus(Qt::TabFocusReason);
        keyThrough(_window.get(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), made->children().at(1));
    }
};

QTEST_MAIN(TestAimedKeys)
#include "tst_aimed_keys.moc"
