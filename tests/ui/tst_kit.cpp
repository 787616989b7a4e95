// The screen kit: waiting while alive, busy actions, the load view and the
// newest of overlapping loads, pull to refresh with F5, page bars, write results as toasts, data-change reloads,
// the language switch, the busy main button, the counted wake lock.

#include "core/translations.h"
#include "support/await.h"
#include "support/screen_fixture.h"
#include "support/write_pass.h"
#include "ui/common/busy_button.h"
#include "ui/common/busy_turn.h"
#include "ui/common/desk.h"
#include "ui/common/floating_button.h"
#include "ui/common/form_save.h"
#include "ui/common/language_switch.h"
#include "ui/common/list_page.h"
#include "ui/common/load_error.h"
#include "ui/common/load_view.h"
#include "ui/common/pages.h"
#include "ui/common/released.h"
#include "ui/common/spinner.h"
#include "ui/common/toast.h"
#include "ui/common/wait.h"
#include "ui/common/wake_hold.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <qcoro/qcorotimer.h>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <memory>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

namespace {

// A screen with one load and one action, as real screens are built.
class Probe : public QWidget {
public:
    // Counts what reached screens, also after they were destroyed.
    static inline int applied = 0;

    Probe()
    {
        _busy = new Busy(this);
        auto *column = new QVBoxLayout(this);
        _field = new QLineEdit(this);
        _save = new QPushButton(QStringLiteral("Save"), this);
        _busy->add(_save);
        column->addWidget(_field);
        column->addWidget(_save);
        connect(_save, &QPushButton::clicked, this, [this] { _post(); });
        connect(_field, &QLineEdit::returnPressed, this, [this] { _post(); });
        auto *list = new QScrollArea(this);
        list->setWidget(new QLabel(QStringLiteral("data")));
        _body = new LoadView(list, [this] { _load(); }, this);
        column->addWidget(_body);
        _load();
    }

    QCoro::Task<> _load()
    {
        const auto reply = co_await whileAlive(this, AppState::instance()->api.get(QStringLiteral("kit/data")));
        if (!reply)
            co_return;
        ++applied;
        _loading = false;
        if (reply->ok()) {
            _error.reset();
            _hasData = true;
        } else {
            _error = handleApiError(reply->error()).value_or(QString());
        }
        _body->present(_loading, _error, _hasData);
    }

    QCoro::Task<> _post()
    {
        Busy::Hold hold = _busy->take();
        if (!hold)
            co_return;
        const auto reply =
            co_await whileAlive(this, AppState::instance()->api.post(test::TestPass(), QStringLiteral("kit/save")));
        if (!reply)
            co_return; // the hold ends here, after the screen (and its Busy) went
        ++applied;
        toastResult(this, *reply);
    }

    Busy *_busy;
    QLineEdit *_field;
    QPushButton *_save;
    LoadView *_body;
    bool _loading = true;
    bool _hasData = false;
    std::optional<QString> _error;
};

// A page with two lists, only one of which is the page's main list.
class TwoLists : public QWidget {
public:
    explicit TwoLists(int *mainPulls, int *otherPulls)
    {
        auto *column = new QVBoxLayout(this);
        auto *main = new QListWidget(this);
        auto *other = new QListWidget(this);
        column->addWidget(main);
        column->addWidget(other);
        new PullRefresh(main, [mainPulls] { ++*mainPulls; });
        new PullRefresh(other, [otherPulls] { ++*otherPulls; }, PullRefresh::Keys::none);
    }
};

const QString ok = QStringLiteral(R"({"success":true})");
const QString refused = QStringLiteral(R"({"success":false,"message":"Not now"})");

Toast *shownToast(QWidget *window)
{
    const QList<Toast *> bars = window->findChildren<Toast *>();
    for (Toast *bar : bars)
        if (bar->isVisible())
            return bar;
    return nullptr;
}

// Sends a write from `page` and keeps what it yields.
QCoro::Task<> keepWrite(QWidget *page, std::shared_ptr<std::optional<std::optional<ApiResult>>> got)
{
    WriteEnds ends{page, WriteControls{new Busy(page)}, WriteView::none("the test's page shows nothing")};
    *got = co_await postFrom(std::move(ends), WriteOf("kit/save"), JsonBody{});
}

} // namespace

class KitTest : public QObject {
    Q_OBJECT

    ScreenFixture _f;

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        _f.signIn({});
        Probe::applied = 0;
    }
    void cleanup() { _f.tearDown(); }

    // A reply that lands after its screen closed is dropped, for a load and
    // for an action whose busy hold then ends without its screen.
    void closedDuringTheRequest_data()
    {
        QTest::addColumn<bool>("action");
        QTest::newRow("load") << false;
        QTest::newRow("action") << true;
    }
    void closedDuringTheRequest()
    {
        QFETCH(bool, action);
        _f.reply("GET", "kit/data", ok, 200, action ? 0ms : ScreenFixture::untilReleased);
        _f.reply("POST", "kit/save", ok, 200, ScreenFixture::untilReleased);
        if (action) {
            Probe *probe = _f.open(new Probe);
            Probe::applied = 0;
            probe->_save->click();
            QVERIFY(!probe->_save->isEnabled());
        } else {
            _f.navigator()->push(new Probe);
        }
        QTRY_COMPARE(int(_f.service.requests().size()), action ? 2 : 1);
        _f.closeTop();
        _f.release();
        _f.settle();
        QTest::qWait(50);
        QCOMPARE(Probe::applied, 0);
    }

    // A page let go of (Back) lives until its deferred delete: a write's
    // answer that comes meanwhile is told over the window, as after the
    // page went, and not handed to the page.
    void aWriteOfAPageLetGoIsToldOverTheWindow()
    {
        _f.reply("POST", "kit/save", QStringLiteral(R"({"success":true,"message":"Saved"})"), 200,
                 ScreenFixture::untilReleased);
        auto *page = new QWidget;
        _f.navigator()->push(page);
        auto got = std::make_shared<std::optional<std::optional<ApiResult>>>();
        keepWrite(page, got);
        QTRY_COMPARE(int(_f.sent("POST", "kit/save").size()), 1);
        markReleased(page);
        _f.release();
        QTRY_VERIFY(got->has_value());
        QVERIFY(!got->value());
        QCOMPARE(_f.toasts(), QStringList{QStringLiteral("Saved")});
    }

    // The action runs once however often it is asked while it is busy.
    void oneRequestPerAction_data()
    {
        QTest::addColumn<bool>("enter");
        QTest::newRow("double click") << false;
        QTest::newRow("double Enter") << true;
    }
    void oneRequestPerAction()
    {
        QFETCH(bool, enter);
        _f.reply("GET", "kit/data", ok);
        _f.reply("POST", "kit/save", QStringLiteral(R"({"success":true,"message":"Saved"})"), 200, 100ms);
        Probe *probe = _f.open(new Probe);
        for (int i = 0; i < 2; ++i) {
            if (enter)
                QTest::keyClick(probe->_field, Qt::Key_Return);
            else
                QTest::mouseClick(probe->_save, Qt::LeftButton);
        }
        QTRY_VERIFY(probe->_save->isEnabled());
        QCOMPARE(int(_f.sent("POST", "kit/save").size()), 1);
        QVERIFY(!probe->_busy->isBusy());
        QCOMPARE(shownToast(_f.window())->message(), QStringLiteral("Saved"));
    }

    // A hold handed on (into a helper or a coroutine) is the one that ends the busy time.
    void aMovedHoldEndsTheBusyTime()
    {
        QWidget screen;
        QPushButton button;
        auto *busy = new Busy(&screen, {&button});
        Busy::Hold first = busy->take();
        Busy::Hold moved(std::move(first));
        QVERIFY(moved && !first);
        QVERIFY(!busy->take());
        first.release(); // the emptied one ends nothing
        QVERIFY(busy->isBusy() && !button.isEnabled());
        Busy::Hold assigned;
        assigned = std::move(moved);
        QVERIFY(assigned && busy->isBusy());
        assigned.release();
        QVERIFY(!busy->isBusy() && button.isEnabled());
        QVERIFY(busy->take());
    }

    // An action confirmed while another runs takes its turn: it waits for
    // the running one's end, the turns go in the order asked, and a turn
    // whose Busy went with its screen yields nothing.
    void turnsWaitForTheRunningAction()
    {
        auto screen = std::make_unique<QWidget>();
        QPushButton button;
        auto *busy = new Busy(screen.get(), {&button});
        Busy::Hold running = busy->take();
        std::optional<Busy::Hold> first;
        std::optional<Busy::Hold> second;
        QCoro::Task<> one = test::keep(takeTurn(busy), &first);
        QCoro::Task<> two = test::keep(takeTurn(busy), &second);
        QCoreApplication::processEvents();
        QVERIFY(!first && !second);
        running.release();
        QTRY_VERIFY(first && *first);
        QCoreApplication::processEvents();
        QVERIFY(!second && busy->isBusy() && !button.isEnabled());
        first->release();
        QTRY_VERIFY(second && *second);
        std::optional<Busy::Hold> orphan;
        QCoro::Task<> three = test::keep(takeTurn(busy), &orphan);
        screen.reset();
        QTRY_VERIFY(orphan);
        QVERIFY(!*orphan);
        // Free at once when nothing runs.
        QWidget other;
        std::optional<Busy::Hold> free;
        QCoro::Task<> four = test::keep(takeTurn(new Busy(&other)), &free);
        QVERIFY(free && *free);
    }

    // A wait without a value says whether its owner outlived it.
    void whileAliveWithoutAValue_data()
    {
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("owner lives") << false;
        QTest::newRow("owner destroyed") << true;
    }
    void whileAliveWithoutAValue()
    {
        QFETCH(bool, destroyed);
        auto *owner = new QObject;
        auto pause = []() -> QCoro::Task<> { co_await QCoro::sleepFor(std::chrono::milliseconds(20)); };
        QCoro::Task<bool> waited = whileAlive(owner, pause());
        if (destroyed)
            delete owner;
        QCOMPARE(test::await(std::move(waited)), !destroyed);
        if (!destroyed)
            delete owner;
    }

    void loadView()
    {
        _f.reply("GET", "kit/data", refused, 500);
        Probe *probe = _f.open(new Probe);
        LoadError *error = probe->_body->loadError();
        QCOMPARE(probe->_body->phase(), LoadView::Phase::error);
        QCOMPARE(error->messageLabel()->text(), QStringLiteral("Not now"));

        // A second failure shows in the same view; the retry waits for its answer.
        _f.reply("GET", "kit/data", QStringLiteral(R"({"success":false,"message":"Still not"})"), 500, 100ms);
        error->retryButton()->click();
        QVERIFY(!error->retryButton()->isEnabled());
        QTRY_COMPARE(error->messageLabel()->text(), QStringLiteral("Still not"));
        QCOMPARE(probe->_body->loadError(), error);
        QVERIFY(error->retryButton()->isEnabled());

        _f.reply("GET", "kit/data", ok);
        error->retryButton()->click();
        QTRY_COMPARE(probe->_body->phase(), LoadView::Phase::content);

        // A failed reload over shown data keeps it, without a message.
        _f.reply("GET", "kit/data", refused, 500);
        probe->_load();
        QTRY_COMPARE(int(_f.sent("GET", "kit/data").size()), 4);
        _f.settle();
        QCOMPARE(probe->_body->phase(), LoadView::Phase::content);
        QVERIFY(probe->_body->content()->isVisible());
    }

    // Of two loads that overlap, the newest one's answer is kept, whichever
    // answers first; an overtaken answer changes nothing, not even a failure.
    void theNewestLoadIsShown_data()
    {
        QTest::addColumn<bool>("newerFirst");
        QTest::addColumn<bool>("olderOk");
        QTest::addColumn<bool>("newerOk");
        QTest::addColumn<QString>("shown"); // the "who" of the kept reply, "" for none
        QTest::addColumn<QString>("error");
        QTest::newRow("the newer answers first") << true << true << true << "newer" << "";
        QTest::newRow("the older answers first") << false << true << true << "newer" << "";
        QTest::newRow("an overtaken failure after the newest") << true << false << true << "newer" << "";
        QTest::newRow("an overtaken reply before the newest failure") << false << true << false << "" << "Not now";
    }

    void theNewestLoadIsShown()
    {
        QFETCH(bool, newerFirst);
        QFETCH(bool, olderOk);
        QFETCH(bool, newerOk);
        QFETCH(QString, shown);
        QFETCH(QString, error);
        const auto result = [](bool ok, const char *who) {
            return ok ? ApiResult(QJsonObject{{QStringLiteral("who"), QLatin1String(who)}})
                      : ApiResult(ApiException{QStringLiteral("Not now")});
        };
        LoadedReply loaded;
        const LoadOrder::Ticket older = loaded.begin();
        const LoadOrder::Ticket newer = loaded.begin();
        if (newerFirst) {
            QVERIFY(loaded.take(newer, result(newerOk, "newer")));
            QVERIFY(!loaded.take(older, result(olderOk, "older")));
        } else {
            QVERIFY(!loaded.take(older, result(olderOk, "older")));
            QVERIFY(loaded.loading); // nothing counts until the newest answers
            QVERIFY(loaded.take(newer, result(newerOk, "newer")));
        }
        QVERIFY(!loaded.loading);
        QCOMPARE(loaded.data ? loaded.data->value(QStringLiteral("who")).toString() : QString(), shown);
        QCOMPARE(loaded.error.value_or(QString()), error);
    }

    // F5 reaches the page's main list only, and only the newest page's when
    // two pages with main lists are shown at once.
    void f5ReachesTheMainList()
    {
        int mainPulls = 0, otherPulls = 0, coveredPulls = 0, ignored = 0;
        auto *covered = new TwoLists(&coveredPulls, &ignored);
        auto *page = new TwoLists(&mainPulls, &otherPulls);
        auto *both = new QWidget;
        auto *row = new QHBoxLayout(both);
        row->addWidget(covered);
        row->addWidget(page);
        // Another shortcut of the window is no F5 key.
        new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), _f.window());
        _f.navigator()->push(both);
        QTRY_VERIFY(page->isVisible());
        QTest::keyClick(page, Qt::Key_F5);
        QCOMPARE(mainPulls, 1);
        QCOMPARE(otherPulls + coveredPulls + ignored, 0);
        QTest::keyClick(_f.window(), Qt::Key_F5);
        QCOMPARE(mainPulls, 2);

        // Hidden lists are never chosen.
        page->hide();
        QTest::keyClick(covered, Qt::Key_F5);
        QCOMPARE(coveredPulls, 1);
        QCOMPARE(mainPulls, 2);
    }

    void pageBarBackAndTitle_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::newRow("narrow") << false;
        QTest::newRow("wide") << true;
    }
    void pageBarBackAndTitle()
    {
        QFETCH(bool, wide);
        _f.tearDown();
        _f.setUp(wide ? ScreenFixture::Layout::wide : ScreenFixture::Layout::narrow);
        _f.signIn({});
        // The first page of a navigator has no way back.
        auto *first = pageBar(QStringLiteral("notifications"));
        _f.navigator()->replaceAll(first);
        QTRY_VERIFY(first->isVisible());
        QVERIFY(!first->backButton()->isVisibleTo(first));

        auto *page = new QWidget;
        auto *bar = pageBar(QStringLiteral("notifications"), {new QPushButton(QStringLiteral("act"))});
        (new QVBoxLayout(page))->addWidget(bar);
        QCOMPARE(pushPage(first, page), _f.navigator());
        QTRY_VERIFY(bar->backButton()->isVisible());
        QCOMPARE(bar->titleLabel()->text(), QStringLiteral("Notifications"));

        _f.state->api.lang = QStringLiteral("sw");
        QEvent change(QEvent::LanguageChange);
        QApplication::sendEvent(_f.window(), &change);
        QCOMPARE(bar->titleLabel()->text(), velmora::tr(QStringLiteral("sw"), QStringLiteral("notifications")));

        bar->backButton()->click();
        QTRY_COMPARE(_f.navigator()->top(), first);
    }

    void pushPageWithoutNavigator()
    {
        QWidget loose;
        QPointer<QWidget> page = new QWidget;
        QCOMPARE(pushPage(&loose, page), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(page.isNull());
    }

    // A write's outcome as a toast, and whether what it changes is loaded
    // again: after a success, and after a failure without an answer (the
    // service may have taken it), never after a refusal.
    void toastResultOfAWrite_data()
    {
        QTest::addColumn<QString>("reply"); // "drop": the connection closes mid-answer
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<bool>("reloads");
        QTest::addColumn<QString>("shown"); // "-" for no toast
        QTest::addColumn<bool>("red");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("message") << R"({"success":true,"message":"Sent"})" << 200 << true << true << "Sent" << false
                                 << true;
        QTest::newRow("no message") << R"({"success":true})" << 200 << true << true << "" << false << true;
        QTest::newRow("refused") << R"({"success":false,"message":"Too much"})" << 422 << false << false << "Too much"
                                 << true << true;
        QTest::newRow("signed out") << R"({"success":false,"message":"Sign in","sign_in":true})" << 401 << false
                                    << false << "-" << false << false;
        // A gateway's page is no answer of the service's: it may have acted.
        QTest::newRow("a gateway's page") << "<html>" << 504 << false << true
                                          << "No answer came from Velmora. It may have been done: what Velmora has shows here once it has been checked."
                                          << true << true;
        QTest::newRow("no answer") << "drop" << 200 << false << true
                                   << "No answer came from Velmora. It may have been done: what Velmora has shows here once it has been checked."
                                   << true << true;
    }
    void toastResultOfAWrite()
    {
        QFETCH(QString, reply);
        QFETCH(int, status);
        QFETCH(bool, succeeded);
        QFETCH(bool, reloads);
        QFETCH(QString, shown);
        QFETCH(bool, red);
        QFETCH(bool, signedIn);
        if (reply == QLatin1String("drop"))
            _f.reply("POST", "kit/save", local::Reply::drop());
        else
            _f.reply("POST", "kit/save", reply, status);
        const ApiResult result = test::await(_f.state->api.post(test::TestPass(), QStringLiteral("kit/save")));
        QCOMPARE(result.ok(), succeeded);
        QCOMPARE(toastWrite(_f.navigator()->top(), result), reloads);
        QCOMPARE(outcomeUnknown(result), reloads && !succeeded);
        Toast *bar = shownToast(_f.window());
        QCOMPARE(bar != nullptr, shown != QLatin1String("-"));
        if (bar) {
            QCOMPARE(bar->message(), shown);
            QCOMPARE(bar->isError(), red);
        }
        QCOMPARE(_f.state->user.has_value(), signedIn);
    }

    void dataChangeReloads()
    {
        int reloads = 0;
        auto *owner = new QObject;
        onDataChanged(owner, [&reloads] { ++reloads; });
        _f.state->setUnread(4); // a change, but not of the data
        QCOMPARE(reloads, 0);
        _f.state->dataChanged();
        QCOMPARE(reloads, 1);
        _f.state->dataChanged();
        QCOMPARE(reloads, 2);
        delete owner;
        _f.state->dataChanged();
        QCOMPARE(reloads, 2);
    }

    // The screen stays awake from the first hold to the end of the last,
    // whichever ends first; a refusing platform changes nothing of that.
    void wakeHoldsAreCounted_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("granted") << false;
        QTest::newRow("refused") << true;
    }
    void wakeHoldsAreCounted()
    {
        QFETCH(bool, refused);
        _f.platform->wakeLock.fail = refused;
        auto till = std::make_unique<WakeHold>();
        auto display = std::make_unique<WakeHold>();
        QCOMPARE(WakeHold::count(), 2);
        till.reset();
        QCOMPARE(_f.platform->journal.with(QStringLiteral("wakelock")), QStringList{QStringLiteral("wakelock.on")});
        display.reset();
        QCOMPARE(_f.platform->journal.with(QStringLiteral("wakelock")),
                 (QStringList{QStringLiteral("wakelock.on"), QStringLiteral("wakelock.off")}));
        QCOMPARE(WakeHold::count(), 0);
    }

    // The switch names the other language and switches to it.
    void languageSwitch()
    {
        _f.switchLanguage(QStringLiteral("sw"));
        LanguageSwitch button;
        QCOMPARE(button.text(), QStringLiteral("English"));
        button.click();
        QTRY_COMPARE(_f.state->api.lang, QStringLiteral("en"));
        QTRY_COMPARE(button.text(), QStringLiteral("Kiswahili"));
        button.click();
        QTRY_COMPARE(_f.state->api.lang, QStringLiteral("sw"));
        QTRY_COMPARE(button.text(), QStringLiteral("English"));
    }

    // A main button shows a spinner in place of its text while its action runs.
    void busyButton()
    {
        auto *page = new QWidget;
        auto *busy = new Busy(page);
        auto *button = new BusyButton(busy, QStringLiteral("sign_in"), page);
        _f.navigator()->push(page);
        auto *spinner = button->findChild<Spinner *>();
        QCOMPARE(button->text(), QStringLiteral("Sign in"));
        QVERIFY(!spinner->isVisibleTo(button));
        Busy::Hold hold = busy->take();
        QVERIFY(!button->isEnabled());
        QVERIFY(button->property("spinning").toBool()); // the style hides the label meanwhile
        QVERIFY(spinner->isVisibleTo(button));
        _f.switchLanguage(QStringLiteral("sw"));
        hold.release();
        QVERIFY(!button->property("spinning").toBool());
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), velmora::tr(QStringLiteral("sw"), QStringLiteral("sign_in")));
        QVERIFY(!spinner->isVisibleTo(button));
    }

    // A floating button keeps a strip of its host free, so that a page under
    // it, short or long, never lies beneath it; hidden, it gives the room back.
    void aFloatingButtonCoversNothing()
    {
        QWidget host;
        auto *column = new QVBoxLayout(&host);
        column->setContentsMargins(0, 0, 0, 0);
        auto *page = new QScrollArea(&host);
        column->addWidget(page);
        auto *button = new FloatingButton(QStringLiteral("add"), QStringLiteral("new_event"), &host);
        host.resize(600, 400);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTRY_VERIFY(page->geometry().bottom() < button->geometry().top());
        QCOMPARE(button->geometry().right(), host.width() - 16 - 1);
        host.resize(700, 300);
        QTRY_VERIFY(page->geometry().bottom() < button->geometry().top());
        button->hide();
        QTRY_COMPARE(page->geometry().bottom(), host.height() - 1);
        button->show();
        QTRY_VERIFY(page->geometry().bottom() < button->geometry().top());
    }
};

QTEST_MAIN(KitTest)
#include "tst_kit.moc"
