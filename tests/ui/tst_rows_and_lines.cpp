// Kit pieces for lists and threads: the card of rows, table cells of a few
// lines, text boxes that grow with their text, a reply that lacks its object.

#include "core/velmora_api.h"
#include "support/screen_fixture.h"
#include "ui/common/elided_label.h"
#include "ui/common/line_input.h"
#include "ui/common/list_page.h"
#include "ui/common/row_card.h"

#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace velmora;
using velmora::test::ScreenFixture;

class TestRowsAndLines : public QObject {
    Q_OBJECT

    ScreenFixture _f;

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init() { _f.setUp(); }
    void cleanup() { _f.tearDown(); }

    void aRowCardShowsItsRowsOrItsEmptyText()
    {
        // RowCard takes a key for its empty text, and the label shows the matching sentence while
        // there are no rows.
        auto *card = new RowCard(QStringLiteral("no_tickets"), _f.window());
        card->show();
        QVERIFY(card->emptyLabel()->isVisible());
        QCOMPARE(card->emptyLabel()->text(), QStringLiteral("No tickets. A question or a problem? Open a ticket."));
        // setRows hides the empty label and lays out the given rows.
        card->setRows({new QLabel(QStringLiteral("a")), new QLabel(QStringLiteral("b")), new QLabel(QStringLiteral("c"))});
        QVERIFY(!card->emptyLabel()->isVisible());
        // Rows with a line between each two.
        QCOMPARE(card->findChildren<QFrame *>(QString(), Qt::FindDirectChildrenOnly).size() -
                     card->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly).size(),
                 2);
        // The QPointer turns null when its widget is deleted, which shows that setRows({}) deletes
        // the old rows rather than just hiding them.
        const QPointer<QWidget> first = card->rows().first();
        card->setRows({});
        QVERIFY(first.isNull());
        QVERIFY(card->emptyLabel()->isVisible());
        delete card;
    }

    void aTableCellWrapsToItsLinesThenCuts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::newRow("short") << "Asha" << 1;
        // At 120 pixels wide the long text needs more than two lines, so its height stops at the
        // two-line maximum; the short one needs one.
        QTest::newRow("long") << "rehema.kweka.the.longest.address@example.com and more words than fit" << 2;
    }
    void aTableCellWrapsToItsLinesThenCuts()
    {
        QFETCH(QString, text);
        QFETCH(int, lines);
        ElidedLabel label(text);
        label.setMaxLines(2);
        // With more than one line allowed, the label reports height-for-width so layouts give it
        // the wrapped height. A label left at the default does not report it.
        QVERIFY(label.hasHeightForWidth());
        QCOMPARE(label.heightForWidth(120), lines * label.fontMetrics().lineSpacing());
        // Cutting happens only in the drawing, and text() still returns the full string.
        QCOMPARE(label.text(), text);
        ElidedLabel oneLine(text);
        QVERIFY(!oneLine.hasHeightForWidth());
    }

    // One line when empty, growing with the text up to its most, then a scroll bar.
    void aTextBoxGrowsWithItsText()
    {
        auto *box = new QWidget(_f.window());
        auto *column = new QVBoxLayout(box);
        auto *edit = new QPlainTextEdit(box);
        column->addWidget(edit);
        column->addStretch(1);
        // The two numbers are the fewest and the most lines the box grows between, here 1 and 4.
        growWithText(edit, 1, 4);
        box->resize(300, 600);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(_f.window()));
        const int one = edit->height();
        edit->setPlainText(QStringLiteral("a\nb"));
        QTRY_VERIFY(edit->height() > one);
        const int two = edit->height();
        edit->setPlainText(QStringLiteral("a\nb\nc\nd"));
        QTRY_VERIFY(edit->height() > two);
        const int four = edit->height();
        // Each added line adds the same height, so going from one to four lines adds three times
        // what one to two adds.
        QCOMPARE(four - one, 3 * (two - one));
        edit->setPlainText(QStringLiteral("a\nb\nc\nd\ne\nf\ng"));
        // The height should not change here, so there is nothing to poll for. A fixed wait gives
        // it the chance to change, and seven lines must stay at the four-line height.
        QTest::qWait(20);
        QCOMPARE(edit->height(), four);
        // Past the most lines the scroll bar shows as needed; back at one line it is turned off
        // again.
        QCOMPARE(edit->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        edit->clear();
        QTRY_COMPARE(edit->height(), one);
        QCOMPARE(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        delete box;
    }

    void aReplyMustHoldItsObject_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("result"); // the object's "code", or the failure's message
        // objectOf returns the named member when it is a JSON object, and otherwise a failure with
        // the unreadable-answer message.
        QTest::newRow("with it") << R"({"ticket":{"code":"TK-1"}})" << "TK-1";
        QTest::newRow("without it") << R"({"message":"ok"})" << "The server gave an answer that could not be read.";
        // A member that is present but is an array counts the same as a missing one.
        QTest::newRow("not an object") << R"({"ticket":[1]})" << "The server gave an answer that could not be read.";
    }
    void aReplyMustHoldItsObject()
    {
        QFETCH(QString, reply);
        QFETCH(QString, result);
        const ApiResult got = objectOf(QJsonDocument::fromJson(reply.toUtf8()).object(), "ticket", QStringLiteral("en"));
        QCOMPARE(got.ok() ? got->value(QStringLiteral("code")).toString() : got.error().message, result);
        // A failure passes as it is.
        const ApiResult failed = objectOf(ApiException{QStringLiteral("No such ticket")}, "ticket", QStringLiteral("en"));
        QCOMPARE(failed.error().message, QStringLiteral("No such ticket"));
    }
};

QTEST_MAIN(TestRowsAndLines)
#include "tst_rows_and_lines.moc"
