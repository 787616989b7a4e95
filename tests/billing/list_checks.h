#pragma once

// What the tests of the billing lists share: a case's wide layout and its
// rows in both layouts, the cases of "can_manage", a list reply, a failed
// load and reload, a model's column, a table's header, the confirm of an
// open question and a screen closed while its first load is out.

#include "support/screen_fixture.h"
#include "ui/common/desk_model_table.h"
#include "ui/common/load_error.h"
#include "ui/common/load_view.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QTest>

#include <string>

namespace velmora::test {

// For a case's wide row: the window made again wide, with the member signed
// in again with `permission` (a narrow row keeps the window it has).
inline void relayOut(ScreenFixture &f, bool wide, const QString &permission)
{
    if (!wide)
        return;
    f.tearDown();
    f.setUp(ScreenFixture::Layout::wide);
    f.signIn({permission});
}

// The "wide" column of a case run in both layouts, its rows named `narrow` and `wide`.
inline void bothLayouts(const char *narrow = "narrow", const char *wide = "wide")
{
    QTest::addColumn<bool>("wide");
    QTest::newRow(narrow) << false;
    QTest::newRow(wide) << true;
}

// The cases of the "can_manage" of a list reply (the `more` of listReply):
// the new entry's button is `shown` only for a true.
inline void canManageCases()
{
    QTest::addColumn<QString>("more");
    QTest::addColumn<bool>("shown");
    QTest::newRow("absent") << "" << false;
    QTest::newRow("false") << R"("can_manage":false)" << false;
    QTest::newRow("1, not true") << R"("can_manage":1)" << false;
    QTest::newRow("true") << R"("can_manage":true)" << true;
}

// A successful list reply of `items`, then the fields of `more` (a "can_manage" at first).
inline QString listReply(const QStringList &items, const QString &more = QStringLiteral(R"("can_manage":true)"))
{
    return QStringLiteral(R"({"success":true,"items":[%1]%2%3})")
        .arg(items.join(QLatin1Char(',')), more.isEmpty() ? QString() : QStringLiteral(","), more);
}

// The reply of a load that fails with the service's "Server down".
inline const QString serverDown = QStringLiteral(R"({"success":false,"message":"Server down"})");

// The load view of `screen` says that its load failed with "Server down".
inline void checkLoadFailed(QWidget *screen)
{
    auto *body = screen->findChild<LoadView *>();
    QVERIFY(body);
    QCOMPARE(body->phase(), LoadView::Phase::error);
    QCOMPARE(body->loadError()->messageLabel()->text(), QStringLiteral("Server down"));
}

// F5 on `screen` with its GET of `target` now failing ("Server down"):
// returns once `loads` GETs of it went out and all was answered.
inline void reloadFailing(ScreenFixture &f, QWidget *screen, const std::string &target, int loads)
{
    f.reply("GET", target, serverDown, 500);
    QTest::keyClick(screen, Qt::Key_F5);
    QTRY_COMPARE(int(f.sent("GET", target).size()), loads);
    f.settle();
}

// The texts of one column of a model, row by row.
inline QStringList columnTexts(const QAbstractItemModel *model, int column)
{
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->index(row, column).data().toString();
    return out;
}

// The first row's cell of `column` in `model`: its text and its pill's colour.
inline void checkPill(const QAbstractItemModel *model, int column, const QString &text, const QColor &colour)
{
    const QModelIndex pill = model->index(0, column);
    QCOMPARE(pill.data().toString(), text);
    QCOMPARE(pill.data(DeskModelTable::PillColorRole).value<QColor>(), colour);
}

// The labels of a desktop table's header, in order.
inline QStringList headerTexts(const DeskModelTable *table)
{
    QStringList out;
    for (QLabel *label : table->header()->findChildren<QLabel *>())
        out << label->text();
    return out;
}

// Answers the question open over the window with its confirm button.
inline void confirm(ScreenFixture &f)
{
    QTRY_VERIFY(f.dialog());
    QVERIFY(QTest::qWaitForWindowExposed(f.dialog()));
    QVERIFY(f.clickInDialog(QStringLiteral("confirm")));
}

// Pushes `screen`, waits until its first GET of `target` (to be answered
// slowly) went out and closes it: the screen is gone at once, and the reply
// that comes after touches nothing.
inline void closeWhileLoading(ScreenFixture &f, QWidget *screen, const std::string &target)
{
    const QPointer<QWidget> alive(screen);
    f.navigator()->push(screen);
    QTRY_COMPARE(int(f.sent("GET", target).size()), 1);
    f.closeTop();
    QVERIFY(alive.isNull());
    f.settle();
    QTest::qWait(50);
}

} // namespace velmora::test
