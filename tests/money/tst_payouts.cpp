// The bulk payouts and a batch's page: the figures, the painted status bar
// and its legend, the floating button, and the people of a batch.

#include "core/translations.h"
#include "money/payout_batch_screen.h"
#include "money/payouts_screen.h"
#include "support/screen_fixture.h"
#include "ui/common/info_line.h"
#include "ui/common/load_error.h"
#include "ui/common/pages.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QListView>
#include <QJsonDocument>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <chrono>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

namespace {

// Bad JSON or a non-object yields an empty QJsonObject rather than an error.
QJsonObject parsed(const QString &json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

// The list goes inside the "batches" array; an empty string gives a reply with no batches.
QString batches(const QString &list)
{
    return QStringLiteral(R"({"success":true,"available":486500,"paid_month":2450000,"on_the_way":180000,"batches":[%1]})")
        .arg(list);
}

// The id is reused in the title and code, e.g. "b1" gives "Batch b1" and "BP-b1". "lines" is the
// number of people, and the four counts follow in the order paid, sending, waiting, failed.
QString summary(const QString &id, int lines, int paid, int sending, int waiting, int failed)
{
    return QStringLiteral(R"({"id":"%1","title":"Batch %1","code":"BP-%1","created_at":"2031-05-01T10:00:00",)"
                          R"("total":125000,"lines":%2,"paid_count":%3,"sending_count":%4,"waiting_count":%5,"failed_count":%6})")
        .arg(id)
        .arg(lines)
        .arg(paid)
        .arg(sending)
        .arg(waiting)
        .arg(failed);
}

// A batch page reply with a fixed header; the given lines are spliced into its "lines" array.
QString batch(const QString &lines)
{
    return QStringLiteral(R"({"success":true,"batch":{"code":"BP-7","total":125000,"fees":900,"paid_count":2,)"
                          R"("paid_amount":80000,"created_at":"2031-05-01T10:00:00"},"lines":[%1]})")
        .arg(lines);
}

} // namespace

class TestPayouts : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    QPointer<PayoutsScreen> _screen;

    void open(const QString &reply)
    {
        _f.reply("GET", "payouts", reply);
        _screen = _f.open(new PayoutsScreen);
    }
    // Only widgets named "card" that carry a "batch" property count, so other widgets named "card"
    // on the screen are left out.
    QList<QWidget *> cards() const
    {
        QList<QWidget *> out;
        for (QWidget *card : _screen->findChildren<QWidget *>(QStringLiteral("card")))
            if (card->property("batch").isValid())
                out << card;
        return out;
    }
    QPushButton *newBatch() const { return _screen->findChild<QPushButton *>(QStringLiteral("newBatch")); }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        _f.signIn({"withdraw"});
    }
    void cleanup() { _f.tearDown(); }

    // Amounts are formatted with thousands commas. b2, with all counts zero, still gets a card.
    // Only the start of the code line is checked: the code, a " · " separator, then the day and
    // month.
    void figuresAndCards()
    {
        open(batches(summary("b1", 6, 3, 1, 0, 2) + "," + summary("b2", 0, 0, 0, 0, 0)));
        QCOMPARE(_screen->findChild<QLabel *>(QStringLiteral("available"))->text(), QStringLiteral("TSh 486,500"));
        QCOMPARE(_screen->findChild<QLabel *>(QStringLiteral("paidMonth"))->text(), QStringLiteral("TSh 2,450,000"));
        auto *onTheWay = _screen->findChild<QLabel *>(QStringLiteral("onTheWay"));
        QCOMPARE(onTheWay->text(), QStringLiteral("TSh 180,000"));
        QCOMPARE(onTheWay->palette().color(QPalette::WindowText).rgba(), QRgb(0xFF1A7AB5));
        QCOMPARE(cards().size(), 2);
        QWidget *first = cards().at(0);
        QCOMPARE(first->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Batch b1"));
        QVERIFY(first->findChild<QLabel *>(QStringLiteral("code"))->text().startsWith(QStringLiteral("BP-b1 · 1 May")));
        QCOMPARE(first->findChild<QLabel *>(QStringLiteral("total"))->text(), QStringLiteral("TSh 125,000"));
        QCOMPARE(first->findChild<QLabel *>(QStringLiteral("people"))->text(), QStringLiteral("6 people"));
        QVERIFY(!_screen->findChild<QLabel *>(QStringLiteral("noBatches")));
    }

    // A batch's code and date as they are there, never a dangling dot.
    void theCodeLineKeepsWhatIsThere_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("line"); // empty: the line is hidden
        QTest::newRow("both") << R"("code":"BP-1","created_at":"2031-05-01T10:00:00")" << "BP-1 · 1 May";
        QTest::newRow("no code") << R"("created_at":"2031-05-01T10:00:00")" << "1 May";
        QTest::newRow("no date") << R"("code":"BP-1")" << "BP-1";
        QTest::newRow("neither") << "" << "";
    }
    void theCodeLineKeepsWhatIsThere()
    {
        QFETCH(QString, fields);
        QFETCH(QString, line);
        // The row's fields are joined with a leading comma only when there are some, so the object
        // stays valid JSON.
        open(batches(QStringLiteral(R"({"id":"b1","title":"Batch","lines":0%1})").arg(fields.isEmpty() ? "" : "," + fields)));
        auto *code = cards().at(0)->findChild<QLabel *>(QStringLiteral("code"));
        QCOMPARE(code->isVisibleTo(_screen), !line.isEmpty());
        // Only the first line.size() characters are compared. For "neither" that compares nothing,
        // and the visibility check carries that row.
        QCOMPARE(code->text().left(line.size()), line);
        QVERIFY(!code->text().startsWith(QStringLiteral(" · ")) && !code->text().endsWith(QStringLiteral(" · ")));
    }

    // An empty but successful reply shows the no-batches text, and the floating button still
    // appears.
    void noBatches()
    {
        open(batches(QString()));
        QCOMPARE(_screen->findChild<QLabel *>(QStringLiteral("noBatches"))->text(), QStringLiteral("No bulk payouts yet."));
        QVERIFY(newBatch()->isVisible());
    }

    // The bar's segments and the legend's entries, by the counts.
    void statusBar_data()
    {
        QTest::addColumn<QString>("batch");
        QTest::addColumn<bool>("bar");
        QTest::addColumn<QList<qreal>>("edges"); // left and right of each segment, for a width of 300
        QTest::addColumn<QList<QRgb>>("colours");
        QTest::addColumn<QStringList>("legend");
        QTest::newRow("no people: no bar, whatever the counts")
            << summary("b", 0, 3, 1, 0, 2) << false << QList<qreal>{} << QList<QRgb>{} << QStringList{};
        QTest::newRow("all counts 0: an empty bar") << summary("b", 5, 0, 0, 0, 0) << true << QList<qreal>{}
                                                    << QList<QRgb>{} << QStringList{};
        // A single non-zero count gets no gap and spans the full 0 to 300.
        QTest::newRow("only failed: one red segment over the whole bar")
            << summary("b", 2, 0, 0, 0, 2) << true << QList<qreal>{0, 300} << QList<QRgb>{0xFFC0392B}
            << QStringList{"Failed 2"};
        // 296 pixels shared 3 : 1 : 2 after two gaps of 2.
        QTest::newRow("3, 1, 0, 2") << summary("b", 6, 3, 1, 0, 2) << true
                                    << QList<qreal>{0, 148, 150, 150 + 296.0 / 6, 152 + 296.0 / 6, 300}
                                    << QList<QRgb>{0xFF177D48, 0xFF1A7AB5, 0xFFC0392B}
                                    << QStringList{"Paid 3", "Being sent 1", "Failed 2"};
        // waiting 2.9 is cut to 2 and the string "1" is read as 1, for 3 in all. One gap leaves
        // 298. Being sent takes 298/3, about 99.33, and waiting takes the rest after the gap.
        QTest::newRow("counts cut to whole numbers")
            << QStringLiteral(R"({"id":"b","lines":3,"waiting_count":2.9,"sending_count":"1"})") << true
            << QList<qreal>{0, 298.0 / 3, 2 + 298.0 / 3, 300} << QList<QRgb>{0xFF1A7AB5, 0xFFB7791F}
            << QStringList{"Being sent 1", "Waiting 2"};
    }
    // First checks payoutSegments directly at width 300, with a 1e-9 tolerance on edges and a
    // height of 8 per segment. Then it opens the screen to check the painted bar and legend on the
    // card. Legend entries are read in child order.
    void statusBar()
    {
        QFETCH(QString, batch);
        QFETCH(bool, bar);
        QFETCH(QList<qreal>, edges);
        QFETCH(QList<QRgb>, colours);
        QFETCH(QStringList, legend);
        QList<qreal> shownEdges;
        QList<QRgb> shownColours;
        for (const PayoutSegment &segment : payoutSegments(parsed(batch), 300)) {
            shownEdges << segment.rect.left() << segment.rect.right();
            shownColours << segment.color.rgba();
            QCOMPARE(segment.rect.height(), 8.0);
        }
        QCOMPARE(shownEdges.size(), edges.size());
        for (qsizetype i = 0; i < edges.size(); ++i)
            QVERIFY2(qAbs(shownEdges[i] - edges[i]) < 1e-9, qPrintable(QString::number(shownEdges[i])));
        QCOMPARE(shownColours, colours);

        open(batches(batch));
        QWidget *card = cards().at(0);
        auto *painted = card->findChild<QWidget *>(QStringLiteral("statusBar"));
        QCOMPARE(painted != nullptr, bar);
        QCOMPARE(card->findChild<QWidget *>(QStringLiteral("legend")) != nullptr, bar);
        if (painted)
            QCOMPARE(painted->height(), 8);
        QStringList entries;
        for (QWidget *entry : card->findChildren<QWidget *>(QStringLiteral("legendEntry")))
            entries << entry->findChild<QLabel *>()->text();
        QCOMPARE(entries, legend);
    }

    // No floating button before the first reply nor after a failed one.
    void newBatchButton()
    {
        // The failing reply is delayed 150 ms. This, with pushing the screen by hand instead of
        // open(), lets the button be checked before any reply arrives.
        _f.reply("GET", "payouts", QStringLiteral(R"({"success":false,"message":"Down"})"), 500, 150ms);
        _screen = new PayoutsScreen;
        _f.navigator()->push(_screen);
        QVERIFY(!newBatch()->isVisible());
        _f.waitLoaded(_screen);
        QCOMPARE(_screen->findChild<LoadError *>()->messageLabel()->text(), QStringLiteral("Down"));
        QVERIFY(!newBatch()->isVisible());
        _f.reply("GET", "payouts", batches(QString()));
        // The success reply is registered before Retry is clicked, so the new request gets it.
        _screen->findChild<LoadError *>()->retryButton()->click();
        QTRY_VERIFY(newBatch()->isVisible());
        QCOMPARE(newBatch()->text(), QStringLiteral("New batch (website)"));
        newBatch()->click();
        // The button opens the website's payouts page, with the current language in the query, as
        // an external URL.
        QTRY_COMPARE(_f.platform->urls.opened,
                     QStringList{"external " + QString::fromStdString(_f.service.baseUrl()) + "merchant/payouts?lang=en"});
    }

    // A card opens its batch with the id encoded; going back does not reload.
    void cardOpensTheBatch()
    {
        // The id "a&b" must reach the service percent-encoded, as "a%26b". The page title comes
        // from the summary's title.
        open(batches(summary("a&b", 1, 1, 0, 0, 0)));
        _f.reply("GET", "payouts/view?id=a%26b", batch(QString()));
        QTest::mouseClick(cards().at(0), Qt::LeftButton);
        auto *page = qobject_cast<PayoutBatchScreen *>(_f.navigator()->top());
        QVERIFY(page);
        _f.waitLoaded(page);
        QCOMPARE(int(_f.sent("GET", "payouts/view?id=a%26b").size()), 1);
        QCOMPARE(page->findChild<PageBar *>()->titleLabel()->text(), QStringLiteral("Batch a&b"));
        QVERIFY(page->findChild<PageBar *>()->backButton()->isVisible());
        _f.closeTop();
        _f.settle();
        // Going back shows the list without a second payouts GET.
        QCOMPARE(int(_f.sent("GET", "payouts").size()), 1);
    }

    void batchLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QRgb>("colour");
        const QString who = QStringLiteral(R"("name":"Juma","phone":"255754318062","network":"M-Pesa","amount":40000,)");
        // The subtitle joins phone and network with " · ". Rows with a note or a reference add a
        // second line, which raises the row height from 72 to 88.
        QTest::newRow("paid, two lines") << who + R"("status":"completed","status_label":"Paid")"
                                         << "255754318062 · M-Pesa" << 72 << "Paid" << QRgb(0xFF177D48);
        QTest::newRow("a note only: the second line") << who + R"("status":"failed","status_label":"Failed","note":"Unknown number")"
                                                      << "255754318062 · M-Pesa\nUnknown number" << 88 << "Failed"
                                                      << QRgb(0xFFC0392B);
        // A held line shows the "On hold" pill, while its colour still follows the status: the
        // pending and processing rows expect different colours.
        QTest::newRow("held while pending: amber") << who + R"("status":"pending","status_label":"Waiting","held":true)"
                                                   << "255754318062 · M-Pesa" << 72 << "On hold" << QRgb(0xFFB7791F);
        QTest::newRow("held while processing: blue")
            << who + R"("status":"processing","status_label":"Being sent","held":true,"reference":"R1")"
            << "255754318062 · M-Pesa\nR1" << 88 << "On hold" << QRgb(0xFF1A7AB5);
        QTest::newRow("approved is blue") << who + R"("status":"approved","status_label":"Approved")"
                                          << "255754318062 · M-Pesa" << 72 << "Approved" << QRgb(0xFF1A7AB5);
        // With no status_label the pill text is empty, but the colour still follows the status.
        QTest::newRow("rejected is red") << who + R"("status":"rejected")" << "255754318062 · M-Pesa" << 72 << ""
                                         << QRgb(0xFFC0392B);
        const QString bare = QStringLiteral(R"("name":"Juma","amount":40000,"status":"completed","status_label":"Paid",)");
        QTest::newRow("no network: no dangling dot") << bare + R"("phone":"255754318062")" << "255754318062" << 72
                                                     << "Paid" << QRgb(0xFF177D48);
        QTest::newRow("no phone") << bare + R"("network":"M-Pesa")" << "M-Pesa" << 72 << "Paid" << QRgb(0xFF177D48);
        // An unknown status keeps its own label and gets the same colour as pending.
        QTest::newRow("anything else is amber") << who + R"("status":"queued","status_label":"Queued")"
                                                << "255754318062 · M-Pesa" << 72 << "Queued" << QRgb(0xFFB7791F);
    }
    // QTRY waits for the layout to give the row its height. The list view is then sized to exactly
    // that one row.
    void batchLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, subtitle);
        QFETCH(int, height);
        QFETCH(QString, pill);
        QFETCH(QRgb, colour);
        _f.reply("GET", "payouts/view?id=b7", batch("{" + line + "}"));
        auto *page = _f.open(new PayoutBatchScreen(QStringLiteral("b7"), QStringLiteral("Mishahara")));
        QListView *view = page->lineView();
        QCOMPARE(view->model()->rowCount(), 1);
        const QModelIndex row = view->model()->index(0, 0);
        QCOMPARE(row.data().toString(), QStringLiteral("Juma"));
        QCOMPARE(row.data(PayoutLineRoles::subtitle).toString(), subtitle);
        QCOMPARE(row.data(PayoutLineRoles::amount).toString(), QStringLiteral("TSh 40,000"));
        QCOMPARE(row.data(PayoutLineRoles::pillLabel).toString(), pill);
        QCOMPARE(row.data(PayoutLineRoles::pillColor).value<QColor>().rgba(), colour);
        QTRY_COMPARE(view->visualRect(row).height(), height);
        QCOMPARE(view->height(), height);
    }

    // Only non-empty InfoLines are collected, in child order. "po_paid" joins the paid count and
    // amount, and the date and time go on two lines. The list is three rows of 72 high.
    void batchPage()
    {
        const QString line = QStringLiteral(R"({"name":"A","phone":"1","network":"M","amount":1,"status":"completed"})");
        _f.reply("GET", "payouts/view?id=b7", batch(line + "," + line + "," + line));
        auto *page = _f.open(new PayoutBatchScreen(QStringLiteral("b7"), QStringLiteral("Mishahara")));
        QStringList lines;
        for (InfoLine *info : page->findChildren<InfoLine *>())
            if (!info->isEmpty())
                lines << info->objectName() + "=" + info->valueLabel()->text();
        QCOMPARE(lines, QStringList({"batch=BP-7", "to_people=TSh 125,000", "fees=TSh 900", "po_paid=2 · TSh 80,000",
                                     "date=1 May 2031\n10:00"}));
        QVERIFY(page->findChild<InfoLine *>(QStringLiteral("batch"))->copyButton());
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("appBarTitle"))->text(), QStringLiteral("Mishahara"));
        bool heading = false;
        for (QLabel *label : page->findChildren<QLabel *>())
            heading = heading || label->text() == QStringLiteral("3 people");
        QVERIFY(heading);
        QVERIFY(!page->findChild<QLabel *>(QStringLiteral("noLines"))->isVisibleTo(page));
        QCOMPARE(page->lineView()->height(), 3 * 72);
    }

    void emptyBatch()
    {
        // A reply with neither "batch" nor "lines" shows the empty text and hides the list. The
        // code and date lines are empty, and the paid line reads zeros.
        _f.reply("GET", "payouts/view?id=b7", QStringLiteral(R"({"success":true})"));
        auto *page = _f.open(new PayoutBatchScreen(QStringLiteral("b7"), QString()));
        QVERIFY(page->findChild<QLabel *>(QStringLiteral("noLines"))->isVisibleTo(page));
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("noLines"))->text(), QStringLiteral("No one in this batch."));
        QVERIFY(!page->lineView()->isVisibleTo(page));
        QStringList lines;
        for (InfoLine *info : page->findChildren<InfoLine *>())
            if (!info->isEmpty())
                lines << info->objectName();
        QCOMPARE(lines, QStringList({"to_people", "fees", "po_paid"}));
        QCOMPARE(page->findChild<InfoLine *>(QStringLiteral("po_paid"))->valueLabel()->text(), QStringLiteral("0 · TSh 0"));
    }

    void closedDuringTheRequest_data()
    {
        QTest::addColumn<bool>("batchPage");
        QTest::newRow("bulk payouts") << false;
        QTest::newRow("a batch") << true;
    }
    void closedDuringTheRequest()
    {
        QFETCH(bool, batchPage);
        _f.reply("GET", "payouts", batches(QString()), 200, 150ms);
        _f.reply("GET", "payouts/view?id=b7", batch(QString()), 200, 150ms);
        // The page is pushed and closed while its 150 ms reply is still pending. The null QPointer
        // shows the page was deleted. settle() then lets the late reply arrive with no page left
        // to receive it.
        QPointer<QWidget> page = batchPage ? static_cast<QWidget *>(new PayoutBatchScreen(QStringLiteral("b7"), QString()))
                                           : new PayoutsScreen;
        _f.navigator()->push(page);
        _f.closeTop();
        QVERIFY(page.isNull());
        _f.settle();
    }

    void languageSwitchedWhileShown()
    {
        open(batches(summary("b1", 6, 3, 1, 0, 2)));
        for (const QString &lang : {QStringLiteral("sw"), QStringLiteral("en")}) {
            _f.switchLanguage(lang);
            QCOMPARE(_screen->findChild<QLabel *>(QStringLiteral("appBarTitle"))->text(), velmora::tr(lang, "bulk_payouts"));
            QCOMPARE(newBatch()->text(), velmora::tr(lang, "new_batch_website"));
            // "people_n" carries a "{n}" placeholder, replaced here by the batch's 6 people.
            QCOMPARE(cards().at(0)->findChild<QLabel *>(QStringLiteral("people"))->text(),
                     velmora::tr(lang, "people_n").replace("{n}", "6"));
            QCOMPARE(cards().at(0)->findChildren<QWidget *>(QStringLiteral("legendEntry")).at(0)->findChild<QLabel *>()->text(),
                     velmora::tr(lang, "po_paid") + " 3");
        }
    }

    // Every QLabel on the screen must use PlainText, so markup coming from the service is shown
    // literally, tags included.
    void serviceTextsArePlain()
    {
        open(batches(QStringLiteral(R"({"id":"x","title":"<b>Big</b>","code":"<i>c</i>","lines":0})")));
        for (QLabel *label : _screen->findChildren<QLabel *>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(cards().at(0)->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("<b>Big</b>"));
    }
};

// QTEST_MAIN builds the application and runs every private slot. The .moc include is needed
// because this Q_OBJECT class is declared in the .cpp file.
QTEST_MAIN(TestPayouts)
#include "tst_payouts.moc"
