// Verified statements against the local service: the default range, making
// a code (the body, the reload, then its sheet), refusals, the codes' states,
// stopping a code, and the code sheet's link, copy and share.

#include "core/translations.h"
#include "core/writes.h"
#include "money/verified_statements.h"
#include "support/screen_fixture.h"
#include "ui/common/drop_down.h"
#include "ui/common/load_error.h"
#include "ui/common/load_view.h"
#include "ui/common/pill.h"
#include "ui/common/qr_view.h"
#include "ui/common/tap_frame.h"
#include "ui/common/text_field.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

#include <chrono>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

namespace {

// `count` months, newest first: "m0", "m1", ...
QString months(int count)
{
    QStringList entries;
    // Each entry's month key and label share the index, so index 0 is the newest month "m0" and
    // the last is the oldest; for a count of 3 the keys run m0, m1, m2.
    for (int i = 0; i < count; ++i)
        entries << QStringLiteral(R"({"month":"m%1","label":"Month %1"})").arg(i);
    // With a count of 0 the join is empty and the reply carries "months":[], the case the "none"
    // row of defaultRange gives the screen.
    return QStringLiteral(R"({"success":true,"months":[%1]})").arg(entries.join(','));
}

// One code record as the service lists it: the shown code is the code with "VS-" in front, and the
// link ends with that shown code. The state is passed through as given, so any string can be
// tried.
QString check(const QString &code, const QString &state, const QJsonObject &extra = {})
{
    QJsonObject out{{"code", code},
                    {"code_show", "VS-" + code},
                    {"period", "Month 5 to Month 0"},
                    {"note", ""},
                    {"state", state},
                    {"link", "https://velmora.co.tz/v/VS-" + code}};
    // QJsonObject::insert replaces a key that is already there, so an extra field overrides the
    // default of the same name. For example, {"note":"CRDB"} replaces the empty note, and new keys
    // such as "views" are added.
    for (auto field = extra.begin(); field != extra.end(); ++field)
        out.insert(field.key(), field.value());
    // Compact output keeps the record on one line so checks() can splice several records together
    // with commas.
    return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
}

QString checks(const QStringList &list)
{
    // An empty list gives "checks":[], which open() uses when no codes are passed.
    return QStringLiteral(R"({"success":true,"checks":[%1]})").arg(list.join(','));
}

QJsonObject bodyOf(const velmora::local::Request &request)
{
    // A body that is not a JSON object parses to an empty object, so a comparison with an expected
    // body then fails instead of crashing.
    return QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
}

} // namespace

// Every slot starts from a fresh fixture through init() and ends in cleanup(); the local service
// itself is started once, in initTestCase().
class TestVerified : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // A guarded pointer, so it reads null once the screen is deleted instead of dangling.
    QPointer<VerifiedStatementsScreen> _screen;

    // Opens the screen with monthCount months and the given code records, and waits until both
    // loads have been answered.
    void open(int monthCount, const QStringList &codes = {})
    {
        // Both replies are set before the screen is made, so its first loads of "statements" and
        // "statements/checks" find them.
        _f.reply("GET", "statements", months(monthCount));
        _f.reply("GET", "statements/checks", checks(codes));
        _screen = _f.open(new VerifiedStatementsScreen);
        _f.settle();
    }
    template <typename T = QWidget>
    T *find(const char *name) const
    {
        // Looks the child up by object name under the current screen, with T as the expected type.
        return ScreenFixture::child<T>(_screen, name);
    }
    // The cards shown now, in order: those of the last render, shown, and
    // the ones it replaced gone.
    QList<TapFrame *> cards() const
    {
        // Pending events run first, so a render queued by a reply has happened before the cards
        // are counted.
        QCoreApplication::processEvents();
        // Cards replaced by a render are deleted later; sending the deferred deletes now removes
        // them, so findChildren sees only current ones, and the visibility test drops any left
        // hidden.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<TapFrame *> out;
        for (TapFrame *card : _screen->findChildren<TapFrame *>(QStringLiteral("card")))
            if (card->isVisible())
                out << card;
        return out;
    }
    // Looked up from the window rather than the screen, since the code sheet is a child of the
    // window; null while no sheet is open.
    QWidget *sheet() const { return _f.window()->findChild<QWidget *>(QStringLiteral("checkSheet")); }
    QPushButton *make() const { return find<QPushButton>("make"); }

private slots:
    // A service that fails to start fails the whole test case at once.
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        // Each test is signed in with only the "reports" permission.
        _f.signIn({"reports"});
    }
    void cleanup() { _f.tearDown(); }

    // "to" is the newest month, "from" the sixth or else the oldest; "from"
    // lists the months oldest first.
    void defaultRange_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // No months: neither end of the range is set, which the test reads as empty strings.
        QTest::newRow("none") << 0 << "" << "";
        // Three months: there is no sixth, so "from" falls back to the oldest, m2.
        QTest::newRow("three") << 3 << "m2" << "m0";
        // Ten months: the sixth newest is m5, and "to" is the newest, m0.
        QTest::newRow("ten") << 10 << "m5" << "m0";
    }
    void defaultRange()
    {
        QFETCH(int, count);
        QFETCH(QString, from);
        QFETCH(QString, to);
        open(count);
        // value_or(QString()) turns an unset end into "", so the "none" row compares equal.
        QCOMPARE(_screen->from().value_or(QString()), from);
        QCOMPARE(_screen->to().value_or(QString()), to);
        auto *fromField = find<DropDown>("from_month");
        auto *toField = find<DropDown>("to_month");
        // The "from" list holds every month offered.
        QCOMPARE(fromField->count(), count);
        QCOMPARE(fromField->currentData().toString(), from);
        QCOMPARE(toField->currentData().toString(), to);
        if (count > 0) {
            // The first item of "from" is the oldest month, m(count-1), while the first of "to" is
            // m0, so the two lists run in opposite orders.
            QCOMPARE(fromField->itemData(0).toString(), QStringLiteral("m%1").arg(count - 1));
            QCOMPARE(toField->itemData(0).toString(), QStringLiteral("m0"));
        }
        // Make is enabled only when at least one month is offered.
        QCOMPARE(make()->isEnabled(), count > 0);
        // Even with no months, the view shows its content rather than an error.
        QCOMPARE(_screen->findChild<LoadView *>()->phase(), LoadView::Phase::content);
    }

    // A choice stays over a reload.
    void choiceKept()
    {
        open(10);
        auto *fromField = find<DropDown>("from_month");
        // Item 0 of "from" is the oldest of the ten months, m9, a month that the later reply of
        // four no longer lists.
        emit fromField->activated(0);
        QCOMPARE(_screen->from(), QStringLiteral("m9"));
        _f.reply("GET", "statements", months(4));
        _screen->findChild<PullRefresh *>()->pull();
        _f.settle();
        // Two loads of the months show that the pull really reloaded them.
        QCOMPARE(_f.sent("GET", "statements").size(), std::size_t(2));
        // The chosen m9 is kept, though the reload offers only m0 to m3.
        QCOMPARE(_screen->from(), QStringLiteral("m9"));
        QCOMPARE(_screen->to(), QStringLiteral("m0"));
    }

    // The body with the note trimmed, then the reload, then the code's sheet.
    void makeACode()
    {
        // The screen opens with one expired code, so two cards are expected after the reload.
        open(10, {check("c-1", "expired")});
        // The make request answers after 100 ms with the new code c-9.
        _f.reply("POST", "statements/verify",
                 QStringLiteral(R"({"success":true,"message":"Ready","check":%1})").arg(check("c-9", "valid")), 200, 100ms);
        // The reload's codes come late: the sheet waits for them.
        _f.reply("GET", "statements/checks", checks({check("c-9", "valid"), check("c-1", "expired")}), 200,
                 ScreenFixture::untilReleased);
        // Blanks on both sides of the note, which the body must carry trimmed.
        find<TextField>("note")->edit()->setText(QStringLiteral("  CRDB Bank, loan  "));
        QTest::mouseClick(make(), Qt::LeftButton);
        // Make is disabled at once, while the request is out.
        QVERIFY(!make()->isEnabled());
        // Waits until the second load of the codes, the reload after making, has been sent.
        QTRY_COMPARE(_f.sent("GET", "statements/checks").size(), std::size_t(2));
        const auto posted = _f.sent("POST", "statements/verify");
        QCOMPARE(posted.size(), std::size_t(1));
        // The body holds the default range of ten months, m5 to m0, and the note without its outer
        // blanks, with the fields in this order.
        QCOMPARE(QByteArray::fromStdString(posted.front().body),
                 QByteArray(R"({"from":"m5","to":"m0","note":"CRDB Bank, loan"})"));
        // The note is cleared as soon as the code is made, before its reload has answered.
        QCOMPARE(find<TextField>("note")->text(), QString());
        // The held reload keeps the sheet from opening.
        QVERIFY(!sheet());
        _f.release();
        QTRY_VERIFY(sheet());
        QTRY_VERIFY(make()->isEnabled());
        // Both the new code and the older expired one are listed.
        QCOMPARE(cards().size(), 2);
        QCOMPARE(ScreenFixture::child<QLabel>(sheet(), "code")->text(), QStringLiteral("VS-c-9"));
        // The shown link lacks the scheme that the QR text keeps.
        QCOMPARE(ScreenFixture::child<QLabel>(sheet(), "link")->text(), QStringLiteral("velmora.co.tz/v/VS-c-9"));
        QCOMPARE(ScreenFixture::child<QLabel>(sheet(), "period")->text(), QStringLiteral("Month 5 to Month 0"));
        auto *qr = ScreenFixture::child<QrView>(sheet(), "qr");
        QCOMPARE(qr->text(), QStringLiteral("https://velmora.co.tz/v/VS-c-9"));
        // The QR view asks for a square of 190 pixels.
        QCOMPARE(qr->sizeHint(), QSize(190, 190));
        QCOMPARE(qr->dark(), QColor::fromRgb(0xFF082433));
    }

    // The page opened again while a code made without an answer is being
    // checked, its own load failing too: it says so over its load error.
    void openedAgainDuringTheCheck()
    {
        open(3);
        // A short back-off makes the retries of the check come within the test's waits.
        Writes::instance()->backOff = {30ms};
        const local::Reply lost = local::Reply::unanswered();
        // The make request and both loads get no answer at all, so the outcome of the code stays
        // unknown.
        _f.reply("POST", "statements/verify", lost);
        _f.reply("GET", "statements", lost);
        _f.reply("GET", "statements/checks", lost);
        QTest::mouseClick(make(), Qt::LeftButton);
        // Waits until the write registry reports the make request as being checked.
        QTRY_COMPARE(Writes::instance()->phase(QStringLiteral("statements/verify")), Writes::Phase::checking);
        // The first screen is closed and a new one is pushed; its own loads fail too.
        _f.closeTop();
        auto *again = new VerifiedStatementsScreen;
        _f.navigator()->push(again);
        auto *view = again->findChild<LoadView *>();
        QTRY_COMPARE(view->phase(), LoadView::Phase::error);
        QTRY_VERIFY(view->loadError()->noteLabel()->isVisibleTo(view));
        // The load error carries the note that a write is being checked, not only the failure.
        QCOMPARE(view->loadError()->noteLabel()->text(), uiText(QStringLiteral("view_checking")));
        // The check never sends the make request a second time.
        QCOMPARE(int(_f.sent("POST", "statements/verify").size()), 1);
    }

    // A code made without an answer while Velmora cannot be reached: the
    // check fails twice, then answers. Make stays held until the codes the
    // screen loads after it show the new one; a press meanwhile sends nothing.
    void madeWithoutAnAnswerWhileTheLoadsFail()
    {
        open(3);
        // A shared counter that the fixture raises each time a check of the write fails for this
        // screen.
        const std::shared_ptr<int> failedChecks = _f.countFailedChecks(_screen);
        const local::Reply lost = local::Reply::unanswered();
        _f.reply("POST", "statements/verify", lost);
        _f.reply("GET", "statements", lost);
        _f.reply("GET", "statements/checks", lost);
        QTest::mouseClick(make(), Qt::LeftButton);
        // At least two failed checks happen before the service is made to answer again.
        QTRY_VERIFY(*failedChecks >= 2);
        QVERIFY(!make()->isEnabled());

        // Velmora answers again; the screen's own load of the months waits for the test.
        const auto letGo = qScopeGuard([this] { _f.release(); });
        // The load count now, so a later load can be recognised.
        const std::size_t loads = _f.sent("GET", "statements").size();
        // The first answer to the months is held until release(); a second, plain answer serves
        // any later load.
        local::Reply held = local::Reply::json(months(3).toStdString());
        held.held = true;
        _f.replies("GET", "statements", {held, local::Reply::json(months(3).toStdString())});
        _f.reply("GET", "statements/checks", checks({check("c-9", "valid")}));
        // Waits until the screen has sent its own new load of the months.
        QTRY_VERIFY(_f.sent("GET", "statements").size() > loads);
        QVERIFY(!make()->isEnabled());
        // A press while the load is held makes no code, and no cards are shown yet.
        QTest::mouseClick(make(), Qt::LeftButton);
        QCOMPARE(cards().size(), 0);

        _f.release();
        // After release the load completes and shows the one code, c-9.
        QTRY_COMPARE(cards().size(), 1);
        QTRY_VERIFY(make()->isEnabled());
        // Still only the first make request was ever sent.
        QCOMPARE(_f.sent("POST", "statements/verify").size(), std::size_t(1));
    }

    // A refusal shows the service's words in red and keeps the note.
    void refused()
    {
        open(3);
        // A refusal with status 422 and the service's own message.
        _f.reply("POST", "statements/verify", R"({"success":false,"message":"Choose months that are offered."})", 422);
        find<TextField>("note")->edit()->setText(QStringLiteral("SACCO"));
        QTest::mouseClick(make(), Qt::LeftButton);
        // Make is enabled again once the refusal has been handled.
        QTRY_VERIFY(make()->isEnabled());
        QCOMPARE(_f.toasts(), QStringList{"Choose months that are offered."});
        // The toast is marked as an error.
        QVERIFY(_f.shownToast()->isError());
        // The note typed before stays for another try.
        QCOMPARE(find<TextField>("note")->text(), QStringLiteral("SACCO"));
        // A refusal does not reload the months: only the first load was sent.
        QCOMPARE(_f.sent("GET", "statements").size(), std::size_t(1));
        // No sheet opens for a refused code.
        QVERIFY(!sheet());
    }

    // Each code's state: a valid one can be stopped and opens its sheet, the
    // others show a grey pill and do nothing.
    void states_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("pill"); // empty: the stop button
        // A valid code gets the stop button instead of a pill.
        QTest::newRow("valid") << "valid" << "";
        // A revoked code reads "Stopped".
        QTest::newRow("revoked") << "revoked" << "Stopped";
        QTest::newRow("expired") << "expired" << "Expired";
        // A state the screen does not know is shown as expired.
        QTest::newRow("any other") << "paused" << "Expired";
    }
    void states()
    {
        QFETCH(QString, state);
        QFETCH(QString, pill);
        open(3, {check("c-1", state)});
        QCOMPARE(cards().size(), 1);
        TapFrame *card = cards().first();
        auto *shownPill = card->findChild<Pill *>(QStringLiteral("state"));
        auto *stop = card->findChild<QToolButton *>(QStringLiteral("stop"));
        // Each card has exactly one of the pill and the stop button.
        QCOMPARE(shownPill != nullptr, !pill.isEmpty());
        QCOMPARE(stop != nullptr, pill.isEmpty());
        if (shownPill) {
            QCOMPARE(shownPill->label(), pill);
            // Every pill in these rows is drawn in the same colour.
            QCOMPARE(shownPill->color(), QColor::fromRgb(0xFF7A8A99));
        } else {
            QCOMPARE(stop->toolTip(), QStringLiteral("Stop the code"));
        }
        // A point near the card's top-left corner.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 10));
        // Lets the click's handling run before the sheet is looked for.
        QCoreApplication::processEvents();
        // Only a valid code opens its sheet.
        QCOMPARE(sheet() != nullptr, pill.isEmpty());
    }

    // The subtitle: the note when there is one, and how often it was opened.
    void subtitle_data()
    {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QString>("subtitle");
        // Without "views", the count shows as 0.
        QTest::newRow("no views") << QJsonObject() << "opened 0 times";
        QTest::newRow("views as a number") << QJsonObject{{"views", 4}} << "opened 4 times";
        // Views given as text are read as a number too.
        QTest::newRow("views as text") << QJsonObject{{"views", "2"}} << "opened 2 times";
        // A note comes first, then " · " and the count; the count text uses the same word for 1 as
        // for any other number.
        QTest::newRow("a note") << QJsonObject{{"views", 1}, {"note", "CRDB"}} << "CRDB · opened 1 times";
    }
    void subtitle()
    {
        QFETCH(QJsonObject, extra);
        QFETCH(QString, subtitle);
        open(3, {check("c-1", "valid", extra)});
        QCOMPARE(cards().first()->findChild<QLabel *>(QStringLiteral("subtitle"))->text(), subtitle);
        // The title joins the shown code and the period with " · ".
        QCOMPARE(cards().first()->findChild<QLabel *>(QStringLiteral("title"))->text(),
                 QStringLiteral("VS-c-1 · Month 5 to Month 0"));
    }

    // Stopping asks first; only a yes sends the code, toasts and reloads.
    void stop_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("confirmed") << "confirm";
        QTest::newRow("cancelled") << "cancel";
    }
    void stop()
    {
        QFETCH(QString, answer);
        open(3, {check("c-7", "valid")});
        // The reply is set in both rows but is used only after a yes.
        _f.reply("POST", "statements/revoke", R"({"success":true,"message":"The code was stopped."})");
        QTest::mouseClick(cards().first()->findChild<QToolButton *>(QStringLiteral("stop")), Qt::LeftButton);
        QTRY_VERIFY(_f.dialog());
        QCOMPARE(ScreenFixture::child<QLabel>(_f.dialog(), "message")->text(),
                 QStringLiteral("Stop this code? Whoever has it will see that it was stopped."));
        QVERIFY(_f.clickInDialog(answer));
        _f.settle();
        const auto sent = _f.sent("POST", "statements/revoke");
        // A no sends nothing, so the rest of the test is skipped.
        if (answer == QLatin1String("cancel")) {
            QVERIFY(sent.empty());
            return;
        }
        QCOMPARE(sent.size(), std::size_t(1));
        // The body holds the bare code, not its "VS-" form.
        QCOMPARE(bodyOf(sent.front()), (QJsonObject{{"code", "c-7"}}));
        QTRY_COMPARE(_f.toasts(), QStringList{"The code was stopped."});
        // The codes load a second time after the stop.
        QTRY_COMPARE(_f.sent("GET", "statements/checks").size(), std::size_t(2));
    }

    // Copy takes the whole link; share puts the statement's words before it.
    void copyAndShare()
    {
        open(3, {check("c-1", "valid")});
        // A point near the card's top-left corner opens the sheet of a valid code.
        QTest::mouseClick(cards().first(), Qt::LeftButton, {}, QPoint(20, 10));
        QTRY_VERIFY(sheet());
        QTest::mouseClick(ScreenFixture::child<QPushButton>(sheet(), "copy"), Qt::LeftButton);
        // Copy puts the full link, scheme included, onto the clipboard.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://velmora.co.tz/v/VS-c-1"));
        QTRY_COMPARE(_f.toasts(), QStringList{"Copied"});
        QTest::mouseClick(ScreenFixture::child<QPushButton>(sheet(), "share"), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("Velmora statement Month 5 to Month 0: https://velmora.co.tz/v/VS-c-1"));
    }

    void shownLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("shown");
        QTest::newRow("secure") << "https://velmora.co.tz/v/A" << "velmora.co.tz/v/A";
        QTest::newRow("plain") << "http://127.0.0.1:8080/v/A" << "127.0.0.1:8080/v/A";
        // The scheme is matched without regard to case.
        QTest::newRow("capitals") << "HTTPS://x.tz/v" << "x.tz/v";
        // A link with no scheme shows unchanged.
        QTest::newRow("no scheme") << "velmora.co.tz/v/A" << "velmora.co.tz/v/A";
        // A scheme that is not at the start is left in place.
        QTest::newRow("scheme later") << "see https://x" << "see https://x";
    }
    void shownLinks()
    {
        QFETCH(QString, link);
        QFETCH(QString, shown);
        // The free function is called directly; no screen is needed.
        QCOMPARE(shownLink(link), shown);
    }

    void failedLoad()
    {
        _f.reply("GET", "statements", months(3));
        // The months load, but the codes fail with 500.
        _f.reply("GET", "statements/checks", R"({"success":false,"message":"Down"})", 500);
        _screen = _f.open(new VerifiedStatementsScreen);
        _f.settle();
        // One failed load is enough for the error phase.
        QCOMPARE(_screen->findChild<LoadView *>()->phase(), LoadView::Phase::error);
        // No range end is chosen when the page did not load.
        QVERIFY(!_screen->to());
    }

    void closedDuringTheRequest()
    {
        // The months answer only after 150 ms, once the page has gone.
        _f.reply("GET", "statements", months(3), 200, 150ms);
        QPointer<QWidget> page = new VerifiedStatementsScreen;
        _f.navigator()->push(page);
        // Closing deletes the page at once, which the guarded pointer shows.
        _f.closeTop();
        QVERIFY(page.isNull());
        // The late reply then arrives with no page to receive it.
        _f.settle();
    }

    void languageSwitchedWhileShown()
    {
        // A revoked code opened three times, so the card has both a pill and a counted subtitle.
        open(3, {check("c-1", "revoked", {{"views", 3}})});
        // English comes last, so the switch back is checked too.
        for (const QString &lang : {QStringLiteral("sw"), QStringLiteral("en")}) {
            _f.switchLanguage(lang);
            // Widgets rebuilt by the switch leave their old ones to deferred deletion; flushing it
            // keeps findChild from finding those.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCOMPARE(_screen->findChild<QLabel *>(QStringLiteral("appBarTitle"))->text(), velmora::tr(lang, "verified_title"));
            QCOMPARE(make()->text(), velmora::tr(lang, "verified_make"));
            QCOMPARE(cards().first()->findChild<Pill *>()->label(), velmora::tr(lang, "code_stopped"));
            QCOMPARE(cards().first()->findChild<QLabel *>(QStringLiteral("subtitle"))->text(),
                     velmora::tr(lang, "opened_n").replace("{n}", "3"));
            QCOMPARE(find<TextField>("note")->edit()->placeholderText(), velmora::tr(lang, "verified_for_hint"));
        }
    }
};

QTEST_MAIN(TestVerified)
#include "tst_verified.moc"
