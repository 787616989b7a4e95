// The statements screen against the local service: the months and the
// month, the figures and movements, the month key in the query, failed
// loads, and the two exports with their buttons.

#include "core/translations.h"
#include "money/month_field.h"
#include "money/statements_screen.h"
#include "money/verified_statements.h"
#include "support/screen_fixture.h"
#include "ui/common/drop_down.h"
#include "ui/common/load_error.h"
#include "ui/common/load_view.h"
#include "ui/common/model_rows.h"
#include "ui/common/toast.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QTest>
#include <QToolButton>

#include <chrono>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

namespace {

// Each month gets the label "Label <key>", so tests can check the drop-down text against the key.
QString months(const QStringList &keys)
{
    QStringList entries;
    for (const QString &key : keys)
        entries << QStringLiteral(R"({"month":"%1","label":"Label %1"})").arg(key);
    // The keys keep their given order; the screen loads the first one.
    return QStringLiteral(R"({"success":true,"months":[%1]})").arg(entries.join(','));
}

// The opening figure is the only thing that changes between months. Tests tell which month is on
// screen by "opening_balance". The extra text goes right after money_out, with its own leading
// comma.
QString month(const QString &key, int opening, const QString &rows = {}, const QString &extra = {})
{
    return QStringLiteral(R"({"success":true,"month":"%1","label":"Label %1","business_name":"Duka",)"
                          R"("account_code":"582914","opening":%2,"closing":162500,"money_in":20000,)"
                          R"("money_out":7500%3,"rows":[%4]})")
        .arg(key)
        .arg(opening)
        .arg(extra, rows);
}

// Every row has fee 10 and balance 1000. The default "at" is long enough for the CSV's minute cut.
QString row(const QString &description, int amount, const QString &at = QStringLiteral("2026-03-05T14:22:10"))
{
    return QStringLiteral(R"({"at":"%1","type_label":"Payment","description":"%2","reference":"R",)"
                          R"("fee":10,"amount":%3,"balance":1000})")
        .arg(at, description)
        .arg(amount);
}

// A month of 2,000 movements, a second or more of work for its PDF.
QString largeMonth()
{
    // 2,000 rows with distinct descriptions and amounts 500 to 2499 make the PDF take long enough
    // for the screen's behaviour during the work to be seen.
    QStringList rows;
    for (int i = 0; i < 2000; ++i)
        rows << row(QStringLiteral("Customer %1 paid for an order").arg(i), 500 + i);
    return month("2026-03", 150000, rows.join(','));
}

// A refused reply, always sent here with status 500 where a failure is wanted.
const QString kRefused = QStringLiteral(R"({"success":false,"message":"Not now"})");

} // namespace

// Each test opens the screen against the fixture's local service with canned replies, then reads
// the widgets by object name.
class TestStatements : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // A QPointer goes null when the screen is deleted; closedWhileThePdfIsMade relies on that.
    QPointer<StatementsScreen> _screen;
    // One temporary directory for the whole run holds every saved file. Data rows that reuse a
    // name write the same path.
    QTemporaryDir _dir;

    // The replies must be set before the screen opens, because it asks for the months at once and
    // then for the first key's month. settle waits for both.
    void open(const QStringList &keys, const QString &first)
    {
        _f.reply("GET", "statements", months(keys));
        // With no keys, no month reply is set; noMonths checks that none is asked for.
        if (!keys.isEmpty())
            _f.reply("GET", "statements/month?month=" + keys.first().toStdString(), first);
        _screen = _f.open(new StatementsScreen);
        _f.settle();
    }
    // Widgets are looked up by object name below the current screen only.
    template <typename T = QWidget>
    T *find(const char *name) const
    {
        return ScreenFixture::child<T>(_screen, name);
    }
    // The text of a figure label, such as "TSh 150,000".
    QString figure(const char *name) const { return find<QLabel>(name)->text(); }
    QPushButton *pdf() const { return find<QPushButton>("pdf"); }
    QPushButton *csv() const { return find<QPushButton>("csv"); }

private slots:
    void initTestCase()
    {
        // The local service is started once for all tests, and the directory must exist before any
        // export.
        QVERIFY(_f.startService());
        QVERIFY(_dir.isValid());
    }
    void init()
    {
        // A fresh fixture for each test, signed in with the "reports" entry.
        _f.setUp();
        _f.signIn({"reports"});
    }
    void cleanup() { _f.tearDown(); }

    // No months: the text alone, no figures and no export buttons.
    void noMonths()
    {
        // An empty months list; there is no first month to load.
        open({}, QString());
        QVERIFY(find("empty")->isVisible());
        QCOMPARE(find<QLabel>("empty")->text(), QStringLiteral("No movements this month."));
        QVERIFY(!pdf()->isVisible());
        QVERIFY(!csv()->isVisible());
        // No month request at all, since there is no key to ask for.
        QVERIFY(_f.sent("GET", "statements/month").empty());
    }

    // The first month is chosen and shown: figures, the waiting line only
    // above 0, the movements with the reply's last row on top.
    void firstMonth_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("waiting"); // empty: no line
        QTest::newRow("waiting") << R"(,"waiting":35000)"
                                 << "TSh 35,000 of withdrawals or refunds are still waiting; they show here once paid.";
        QTest::newRow("waiting 0") << R"(,"waiting":0)" << "";
        QTest::newRow("no waiting") << "" << "";
    }
    void firstMonth()
    {
        QFETCH(QString, extra);
        QFETCH(QString, waiting);
        // The reply lists "First" then "Last", so the model is expected to show them in reverse.
        open({"2026-03", "2026-02"}, month("2026-03", 150000, row("First", 500) + "," + row("Last", -200), extra));
        QCOMPARE(_screen->chosen(), QStringLiteral("2026-03"));
        QCOMPARE(find<DropDown>("month")->currentText(), QStringLiteral("Label 2026-03"));
        QCOMPARE(find<DropDown>("month")->count(), 2);
        QCOMPARE(figure("opening_balance"), QStringLiteral("TSh 150,000"));
        QCOMPARE(figure("closing_balance"), QStringLiteral("TSh 162,500"));
        QCOMPARE(figure("money_in"), QStringLiteral("TSh 20,000"));
        QCOMPARE(figure("money_out"), QStringLiteral("TSh 7,500"));
        // The waiting line shows only for a positive amount. Both 0 and an absent "waiting" hide
        // it.
        QCOMPARE(find("waiting")->isVisible(), !waiting.isEmpty());
        if (!waiting.isEmpty())
            QCOMPARE(find<QLabel>("waiting")->text(), waiting);
        auto *rows = find<ModelRows>("movements");
        QVERIFY(rows->isVisible());
        QVERIFY(!find("noMovements")->isVisible());
        QCOMPARE(rows->rowCount(), 2);
        // The painter's model: the last row first.
        QCOMPARE(_screen->findChild<MovementRows *>()->index(0).data().toString(), QStringLiteral("Last"));
        QVERIFY(pdf()->isEnabled() && csv()->isEnabled());
        QCOMPARE(pdf()->text(), QStringLiteral("PDF"));
        QCOMPARE(csv()->text(), QStringLiteral("CSV (Excel)"));
    }

    void monthWithoutRows()
    {
        // Opening 1000 and no rows, so the card shows its empty text instead of the list.
        open({"2026-03"}, month("2026-03", 1000));
        QVERIFY(find("noMovements")->isVisible());
        QVERIFY(!find("movements")->isVisible());
        // The two exports side by side are as tall as each other.
        QCOMPARE(find("pdf")->height(), find("csv")->height());
        // The text sits in the card with the card's padding around it.
        QWidget *text = find("noMovements");
        // The card must be at least 40 points taller than its text.
        QVERIFY(text->parentWidget()->height() >= text->height() + 40);
    }

    // The key goes into the query as one encoded value.
    void monthKeyEncoded()
    {
        // A key with a slash, blanks and an ampersand, which would break the query if sent raw.
        _f.reply("GET", "statements", months({"2026/03 & x"}));
        // The reply is set only at the percent-encoded path: / → %2F, space → %20, & → %26.
        _f.reply("GET", "statements/month?month=2026%2F03%20%26%20x", month("2026/03 & x", 42));
        _screen = _f.open(new StatementsScreen);
        _f.settle();
        // Exactly one request reached that encoded path.
        QCOMPARE(_f.sent("GET", "statements/month?month=2026%2F03%20%26%20x").size(), std::size_t(1));
        QCOMPARE(figure("opening_balance"), QStringLiteral("TSh 42"));
    }

    // Choosing a month loads it; a failed load keeps the earlier figures and
    // shows no error, and the field goes back to their month. The field names
    // the month shown, and the export saves that month under its name.
    void otherMonth_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("shown");
        QTest::newRow("loaded") << false << "2026-02";
        QTest::newRow("failed") << true << "2026-03";
    }
    void otherMonth()
    {
        QFETCH(bool, fails);
        QFETCH(QString, shown);
        open({"2026-03", "2026-02"}, month("2026-03", 150000));
        // untilReleased holds the reply, so the loading state and the disabled buttons can be
        // checked before it arrives.
        _f.reply("GET", "statements/month?month=2026-02", fails ? kRefused : month("2026-02", 99000), fails ? 500 : 200,
                 ScreenFixture::untilReleased);
        auto *drop = find<DropDown>("month");
        // Setting the index alone does not emit activated, which is the signal a user's choice
        // sends; the test emits it itself.
        drop->setCurrentIndex(1);
        emit drop->activated(1);
        QVERIFY(find("loading")->isVisible());
        // While the month loads, the figures shown are of the one before: no file.
        QVERIFY(!pdf()->isEnabled() && !csv()->isEnabled());
        QTest::mouseClick(csv(), Qt::LeftButton);
        QTest::mouseClick(pdf(), Qt::LeftButton);
        // Waits until the request has reached the service before letting its reply go.
        QTRY_COMPARE(_f.sent("GET", "statements/month?month=2026-02").size(), std::size_t(1));
        _f.release();
        _f.settle();
        QVERIFY(_f.platform->files.lastName.isEmpty());
        QVERIFY(pdf()->isEnabled() && csv()->isEnabled());
        QVERIFY(!find("loading")->isVisible());
        QCOMPARE(_screen->chosen(), shown);
        QCOMPARE(drop->currentText(), QStringLiteral("Label ") + shown);
        QCOMPARE(figure("opening_balance"), fails ? QStringLiteral("TSh 150,000") : QStringLiteral("TSh 99,000"));
        // Even after a failed load the body stays on content, so the earlier figures stay visible.
        QCOMPARE(_screen->findChild<LoadView *>()->phase(), LoadView::Phase::content);
        QVERIFY(_f.toasts().isEmpty());

        // Where the save-as dialog answers, so the export after the load can be read back.
        _f.platform->files.answer = _dir.filePath(QStringLiteral("other.csv"));
        QTest::mouseClick(csv(), Qt::LeftButton);
        // The suggested file name follows the month on screen: 2026-03 if the load failed, 2026-02
        // if it worked.
        QTRY_COMPARE(_f.platform->files.lastName, QStringLiteral("Velmora-statement-") + shown + QStringLiteral(".csv"));
        QTRY_VERIFY(csv()->isEnabled());
        QFile saved(_dir.filePath(QStringLiteral("other.csv")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The CSV's opening line starts with the month key, which shows which month was written.
        QVERIFY(saved.readAll().contains((shown + QStringLiteral(",Opening balance")).toUtf8()));
    }

    // Of two months asked for in turn, the one asked for last is shown,
    // whichever answers first.
    void anOvertakenMonthIsDropped_data()
    {
        QTest::addColumn<int>("februaryMs");
        QTest::addColumn<int>("januaryMs");
        // Delays in ms. Both orders are tried, so the result cannot depend on which reply lands
        // first.
        QTest::newRow("the earlier month answers last") << 400 << 0;
        QTest::newRow("the earlier month answers first") << 0 << 400;
    }
    void anOvertakenMonthIsDropped()
    {
        QFETCH(int, februaryMs);
        QFETCH(int, januaryMs);
        open({"2026-03", "2026-02", "2026-01"}, month("2026-03", 150000));
        _f.reply("GET", "statements/month?month=2026-02", month("2026-02", 99000), 200,
                 std::chrono::milliseconds(februaryMs));
        _f.reply("GET", "statements/month?month=2026-01", month("2026-01", 11000), 200,
                 std::chrono::milliseconds(januaryMs));
        auto *drop = find<DropDown>("month");
        // February then January are chosen at once, before either reply arrives.
        for (int index : {1, 2}) {
            drop->setCurrentIndex(index);
            emit drop->activated(index);
        }
        QTRY_COMPARE(_f.sent("GET", "statements/month?month=2026-01").size(), std::size_t(1));
        _f.settle();
        // January was asked for last and is shown, whichever answer came in first.
        QCOMPARE(_screen->chosen(), QStringLiteral("2026-01"));
        QCOMPARE(drop->currentText(), QStringLiteral("Label 2026-01"));
        QCOMPARE(figure("opening_balance"), QStringLiteral("TSh 11,000"));
        QVERIFY(!find("loading")->isVisible());
    }

    // A failed first load: the error with its retry, which asks for the months again.
    void failedFirstLoad_data()
    {
        QTest::addColumn<bool>("monthsFail");
        QTest::newRow("months") << true;
        QTest::newRow("month") << false;
    }
    void failedFirstLoad()
    {
        QFETCH(bool, monthsFail);
        // Either the months list fails, or it works and the month after it fails.
        _f.reply("GET", "statements", monthsFail ? kRefused : months({"2026-03"}), monthsFail ? 500 : 200);
        // Status 500 with the refused body; both ways must end in the error phase.
        _f.reply("GET", "statements/month?month=2026-03", kRefused, 500);
        _screen = _f.open(new StatementsScreen);
        _f.settle();
        auto *body = _screen->findChild<LoadView *>();
        QCOMPARE(body->phase(), LoadView::Phase::error);
        // The good replies are set before the retry. The retry asks for the months again, not just
        // the month.
        _f.reply("GET", "statements", months({"2026-03"}));
        _f.reply("GET", "statements/month?month=2026-03", month("2026-03", 5));
        QTest::mouseClick(body->loadError()->retryButton(), Qt::LeftButton);
        _f.settle();
        QCOMPARE(body->phase(), LoadView::Phase::content);
        // One months request from the first load and one from the retry.
        QCOMPARE(_f.sent("GET", "statements").size(), std::size_t(2));
        QCOMPARE(figure("opening_balance"), QStringLiteral("TSh 5"));
    }

    // Both buttons are off while an export runs and on again after it: saved,
    // not written, or the dialog cancelled.
    void exports_data()
    {
        QTest::addColumn<bool>("asPdf");
        QTest::addColumn<QString>("answer"); // the path picked; empty: cancelled
        QTest::addColumn<bool>("failed");
        QTest::newRow("csv saved") << false << "month.csv" << false;
        QTest::newRow("pdf saved") << true << "month.pdf" << false;
        // A folder that does not exist inside the temporary directory, so writing the file fails.
        QTest::newRow("csv not written") << false << "missing/month.csv" << true;
        QTest::newRow("pdf not written") << true << "missing/month.pdf" << true;
        QTest::newRow("csv cancelled") << false << "" << false;
        QTest::newRow("pdf cancelled") << true << "" << false;
    }
    void exports()
    {
        QFETCH(bool, asPdf);
        QFETCH(QString, answer);
        QFETCH(bool, failed);
        open({"2026-03"}, month("2026-03", 150000, row("First", 500)));
        auto &files = _f.platform->files;
        // nullopt means the dialog was cancelled; any other answer is a path in the temporary
        // directory.
        files.answer = answer.isEmpty() ? std::nullopt : std::optional<QString>(_dir.filePath(answer));
        // Holding the gate keeps the save step waiting, so the buttons can be seen off while an
        // export runs.
        files.gate.holding = true;
        QTest::mouseClick(asPdf ? pdf() : csv(), Qt::LeftButton);
        // Waits until the dialog is asked for with the month's file name.
        QTRY_COMPARE(files.lastName, QStringLiteral("Velmora-statement-2026-03") + (asPdf ? ".pdf" : ".csv"));
        QVERIFY(!pdf()->isEnabled());
        QVERIFY(!csv()->isEnabled());
        files.gate.release();
        QTRY_VERIFY(pdf()->isEnabled());
        QVERIFY(csv()->isEnabled());
        const QStringList toasts = _f.toasts();
        if (failed)
            QCOMPARE(toasts, QStringList{"Could not share. Please try again."});
        else if (answer.isEmpty())
            QVERIFY(toasts.isEmpty());
        // A failed or cancelled export leaves no file to read.
        if (failed || answer.isEmpty())
            return;
        QFile saved(_dir.filePath(answer));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        // A PDF starts with its %PDF- header; the CSV starts with the byte-order mark and the
        // English header.
        QVERIFY(bytes.startsWith(asPdf ? QByteArray("%PDF-") : QByteArray("\xEF\xBB\xBF" "Date,Type")));
    }

    // A month the file cannot be made of: the red toast, and no dialog.
    void cannotBeMade_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("asPdf");
        // Removing "opening" fails the PDF; this case is checked only for the PDF.
        QTest::newRow("pdf without opening")
            << month("2026-03", 0).replace(R"("opening":0,)", "") << true;
        // An "at" with only a date fails the CSV (see shortAtMakesThePdf for the PDF).
        QTest::newRow("csv with a short at") << month("2026-03", 0, row("A", 5, "2026-03-05")) << false;
    }
    void cannotBeMade()
    {
        QFETCH(QString, reply);
        QFETCH(bool, asPdf);
        open({"2026-03"}, reply);
        QTest::mouseClick(asPdf ? pdf() : csv(), Qt::LeftButton);
        QTRY_COMPARE(_f.toasts(), QStringList{"Could not share. Please try again."});
        QVERIFY(_f.shownToast()->isError());
        // No saveAs in the journal means the dialog never opened.
        QVERIFY(_f.platform->journal.with("files.saveAs").isEmpty());
        // The buttons come back on after the toast.
        QTRY_VERIFY(pdf()->isEnabled() && csv()->isEnabled());
    }

    // The short "at" fails the CSV only: the PDF of the same month is made.
    void shortAtMakesThePdf()
    {
        // The same date-only "at" that fails the CSV; the PDF prints it and the file appears.
        open({"2026-03"}, month("2026-03", 0, row("A", 5, "2026-03-05")));
        _f.platform->files.answer = _dir.filePath("short.pdf");
        QTest::mouseClick(pdf(), Qt::LeftButton);
        QTRY_VERIFY(QFile::exists(_dir.filePath("short.pdf")));
    }

    // The screen's CSV writes a number as the service wrote it ("12.0").
    void csvKeepsNumbersAsWritten()
    {
        // The fee is changed to 12.0, which a double alone would print as 12.
        open({"2026-03"}, month("2026-03", 150000, row("First", 500).replace(R"("fee":10)", R"("fee":12.0)")));
        _f.platform->files.answer = _dir.filePath("written.csv");
        QTest::mouseClick(csv(), Qt::LeftButton);
        // Waits for both the save request and the buttons coming back on, so the file has been
        // written before it is read.
        QTRY_VERIFY(pdf()->isEnabled() && !_f.platform->journal.with("files.saveAs").isEmpty());
        QFile saved(_dir.filePath("written.csv"));
        QTRY_VERIFY(saved.exists());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The fee cell keeps 12.0 between commas.
        QVERIFY2(saved.readAll().contains(",12.0,"), "the fee as written");
    }

    // A month that takes a while to make: the UI thread's timer keeps firing
    // while the PDF is made, both buttons stay off (the PDF's spinning) until
    // the save-as dialog is done.
    void largeMonthKeepsTheWindowResponsive()
    {
        open({"2026-03"}, largeMonth());
        _f.platform->files.answer = _dir.filePath("large.pdf");
        // The gate holds the dialog, so ticks after it opens are not counted.
        _f.platform->files.gate.holding = true;
        int ticks = 0;
        bool alwaysOff = true;
        QTimer timer;
        // Each tick before the dialog records that the event loop ran and that both buttons were
        // still off.
        connect(&timer, &QTimer::timeout, this, [&] {
            if (!_f.platform->journal.with("files.saveAs").isEmpty())
                return;
            ++ticks;
            alwaysOff = alwaysOff && !pdf()->isEnabled() && !csv()->isEnabled();
        });
        // A 10 ms period. At least three ticks are needed, so the UI thread must not be blocked
        // for the whole build.
        timer.start(10);
        QTest::mouseClick(pdf(), Qt::LeftButton);
        QVERIFY(!pdf()->isEnabled() && !csv()->isEnabled());
        // Only the PDF button shows the spinner; the CSV button is just disabled.
        QVERIFY(pdf()->findChild<QWidget *>("busySpinner")->isVisible());
        QVERIFY(!csv()->findChild<QWidget *>("busySpinner")->isVisible());
        // A long timeout, since 2,000 rows may take a while to lay out.
        QTRY_VERIFY_WITH_TIMEOUT(!_f.platform->journal.with("files.saveAs").isEmpty(), 120000);
        QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
        QVERIFY(alwaysOff);
        // The dialog has opened but is held, so the buttons stay off until it is done.
        QVERIFY(!pdf()->isEnabled() && !csv()->isEnabled());
        _f.platform->files.gate.release();
        QTRY_VERIFY(pdf()->isEnabled() && csv()->isEnabled());
        QFile saved(_dir.filePath("large.pdf"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().startsWith("%PDF-"));
    }

    // The screen closed while its PDF is made: the file is dropped, no dialog,
    // no toast, and nothing is touched after the screen went.
    void closedWhileThePdfIsMade()
    {
        open({"2026-03"}, largeMonth());
        _f.platform->files.answer = _dir.filePath("closed.pdf");
        QTest::mouseClick(pdf(), Qt::LeftButton);
        // The screen is closed right after the click, while the PDF is still being made.
        _f.closeTop();
        QVERIFY(_screen.isNull());
        // Waits for the pool's work to finish, so a late result would already have reached the
        // screen before the checks.
        QThreadPool::globalInstance()->waitForDone();
        _f.settle();
        QVERIFY(_f.platform->journal.with("files.saveAs").isEmpty());
        QVERIFY(_f.toasts().isEmpty());
        // No file at the answered path: the finished PDF was not saved.
        QVERIFY(!QFile::exists(_dir.filePath("closed.pdf")));
    }

    void verifiedOpensOnTop()
    {
        open({"2026-03"}, month("2026-03", 0));
        // The checks reply is set before the click, because the new screen asks for it when it
        // opens.
        _f.reply("GET", "statements/checks", R"({"success":true,"checks":[]})");
        QTest::mouseClick(find<QToolButton>("verified"), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<VerifiedStatementsScreen *>(_f.navigator()->top()));
        _f.settle();
    }

    void closedDuringTheRequest()
    {
        // The 150 ms delay makes the months reply arrive after the screen is gone.
        _f.reply("GET", "statements", months({"2026-03"}), 200, 150ms);
        QPointer<QWidget> page = new StatementsScreen;
        _f.navigator()->push(page);
        _f.closeTop();
        QVERIFY(page.isNull());
        // Lets the delayed reply come in with no screen left to receive it.
        _f.settle();
    }

    void languageSwitchedWhileShown()
    {
        open({"2026-03"}, month("2026-03", 150000, row("First", 500), R"(,"waiting":100)"));
        // Switching to Swahili and back shows that the texts follow each switch, not just the
        // first.
        for (const QString &lang : {QStringLiteral("sw"), QStringLiteral("en")}) {
            _f.switchLanguage(lang);
            QCOMPARE(_screen->findChild<QLabel *>(QStringLiteral("appBarTitle"))->text(), velmora::tr(lang, "statements"));
            // The waiting line is rebuilt from the template with the amount put in place of
            // {amount}.
            QCOMPARE(find<QLabel>("waiting")->text(), velmora::tr(lang, "statement_waiting").replace("{amount}", "TSh 100"));
            QCOMPARE(find<QToolButton>("verified")->toolTip(), velmora::tr(lang, "verified_title"));
        }
    }

    void serviceTextsArePlain()
    {
        // Markup in a description and in the business name, as the service might send.
        open({"k"}, month("k", 1, row("<b>x</b>", 5)).replace(R"("Duka")", R"("<i>Duka</i>")"));
        // The model gives the description with its tags as they are.
        QCOMPARE(_screen->findChild<MovementRows *>()->index(0).data().toString(), QStringLiteral("<b>x</b>"));
        // Every label is set to plain text, so markup is shown literally and never rendered.
        for (QLabel *label : _screen->findChildren<QLabel *>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
    }
};

// QTEST_MAIN creates the application the screens' widgets need.
QTEST_MAIN(TestStatements)
#include "tst_statements.moc"
