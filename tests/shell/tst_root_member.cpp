// The root against the sample business, driven as a member does, in a
// laptop's window and a narrow one.
// Signing out, by the member or because the service says the sign-in is no
// longer valid, from every screen of the screen table with a detail page
// pushed over it and its load still on its way: the window holds only the
// signed-out frame with the sign-in screen, and nothing of the old pages
// sends another request.
// The layout switch across 1000 px: what was typed stays, a moved page takes
// the new layout's look, and the shell marks the entry whose page it shows.

#include "account/complaint_screen.h"
#include "alerts/push_service.h"
#include "alerts/voice.h"
#include "core/app_state.h"
#include "core/screen_id.h"
#include "core/screens.h"
#include "core/velmora_app.h"
#include "sample_business.h"
#include "shell/desk_shell.h"
#include "shell/desk_sign_in_frame.h"
#include "shell/sign_in_screen.h"
#include "support/await.h"
#include "support/fakes.h"
#include "ui/common/desk.h"
#include "ui/common/desk_model_table.h"
#include "ui/common/model_card.h"
#include "ui/common/navigator.h"
#include "ui/common/pages.h"
#include "ui/common/services.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace velmora;
using velmora::local::LocalService;
using velmora::local::Reply;
using velmora::test::FakePlatform;
using Home = VelmoraApp::Home;

namespace {

const char *kDetail = "/api/app/complaints/view";

// A press and release at the middle of `widget`, through its window.
void press(QWidget *widget)
{
    QVERIFY(widget && widget->isVisible());
    QWidget *top = widget->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, widget->rect().center()));
}

} // namespace

class TestRootMember : public QObject {
    Q_OBJECT

    LocalService _service;
    std::unique_ptr<FakePlatform> _platform;
    std::unique_ptr<AppState> _state;
    std::unique_ptr<Voice> _voice;
    std::unique_ptr<PushService> _push;
    QPointer<VelmoraApp> _app;
    bool _forced = false;

    QWidget *host() const { return _platform->window.host(); }

    // Turns the event loop until the service has answered everything it got.
    void settle()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!_service.busy(), 20000);
        QTest::qWait(0);
    }

    // Turns the event loop until the app has asked for everything its pages
    // load one after another: the service is idle at five looks in a row and
    // heard nothing new between them (a busy machine answers slowly).
    void quiet()
    {
        size_t last = size_t(-1);
        int looks = 0;
        const auto still = [&] {
            const size_t now = _service.requests().size();
            looks = !_service.busy() && now == last ? looks + 1 : 0;
            last = now;
            return looks >= 4;
        };
        QTRY_VERIFY_WITH_TIMEOUT(still(), 20000);
    }

    // The root in a window `width` wide, started and signed in as the owner.
    void open(int width)
    {
        _state = std::make_unique<AppState>(_platform->services, QUrl(QString::fromStdString(_service.baseUrl())));
        _voice = std::make_unique<Voice>(_state->storage, &_platform->speech);
        _push = std::make_unique<PushService>(*_state, *_voice, &_platform->notifications);
        test::await(_push->init());
        if (!host()->layout())
            new QVBoxLayout(host());
        host()->layout()->setContentsMargins(0, 0, 0, 0);
        _app = new VelmoraApp(*_state, host());
        host()->layout()->addWidget(_app);
        host()->resize(width, 768);
        host()->show();
        QVERIFY(QTest::qWaitForWindowExposed(host()));
        test::await(_state->start());
        QTRY_COMPARE(_app->home(), Home::tabs);
        QTRY_COMPARE(Desk::wide, width >= 1000);
    }

    void resize(int width)
    {
        host()->resize(width, 768);
        QTRY_COMPARE(Desk::wide, width >= 1000);
        QTest::qWait(0);
    }

    // The visible widget of the screen made for `id`, or null.
    QWidget *shown(const QString &id) const
    {
        for (QWidget *widget : host()->findChildren<QWidget *>())
            if (screenIdOf(widget) == id && widget->isVisible())
                return widget;
        return nullptr;
    }

    // The sidebar entry shown as chosen, or the tab (also under a page).
    QString marked() const
    {
        for (QWidget *widget : host()->findChildren<QWidget *>()) {
            if (widget->property("entryId").isValid() && widget->property("selected").toBool())
                return widget->property("entryId").toString();
            if (auto *tab = qobject_cast<QAbstractButton *>(widget); tab && tab->property("tabId").isValid() && tab->isChecked())
                return tab->property("tabId").toString();
        }
        return QString();
    }

    template <typename T>
    static bool shows(const QWidget *page)
    {
        for (T *found : page->findChildren<T *>())
            if (found->isVisible())
                return true;
        return false;
    }

private slots:
    void initTestCase() { QVERIFY(_service.start()); }

    void init()
    {
        _service.clearRequests();
        const local::Fallback sample = local::sampleBusiness(std::chrono::hours(24), std::chrono::seconds(6), {}, true);
        // The detail's load waits for the test; forced, the service answers
        // it with the end of the sign-in.
        _service.setFallback([this, sample](const local::Request &request) {
            if (request.target.rfind(kDetail, 0) != 0)
                return sample(request);
            Reply reply = _forced ? Reply::json(R"({"success":false,"sign_in":true,"message":"Ingia tena"})", 401)
                                  : sample(request);
            reply.held = true;
            return reply;
        });
        _platform = std::make_unique<FakePlatform>();
        // The alert poll stays off: its own timer is not a page's.
        _platform->store.values.insert(QStringLiteral("push"), QStringLiteral("0"));
        _platform->store.values.insert(QStringLiteral("lang"), QStringLiteral("en"));
        setServices(&_platform->services);
        Desk::wide = false;
    }

    void cleanup()
    {
        _service.release();
        delete _app.data();
        QTest::qWait(0);
        _push.reset();
        _voice.reset();
        _state.reset();
        setServices(nullptr);
        _platform.reset();
        _service.setFallback(nullptr);
    }

    void onlyTheSignedOutFrameStays_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("forced");
        for (const QString &id : screenIds())
            for (const int width : {1366, 900})
                for (const bool forced : {false, true})
                    QTest::addRow("%s %d %s", qPrintable(id), width, forced ? "forced" : "by the member")
                        << id << width << forced;
    }
    void onlyTheSignedOutFrameStays()
    {
        QFETCH(QString, id);
        QFETCH(int, width);
        QFETCH(bool, forced);
        _forced = forced;

        open(width);

        // The screen as the member reaches it: a sidebar entry or a tab, else
        // a page opened over the layout; then a detail over it, loading.
        _state->goTab(id);
        QTest::qWait(0);
        QWidget *screen = shown(id);
        if (!screen) {
            screen = newScreen(id);
            (Desk::wide ? Desk::navigator() : _app->navigator())->push(screen);
        }
        Navigator *opensIn = Navigator::nearest(screen);
        QVERIFY(opensIn);
        quiet();
        if (id == QStringLiteral("complaints")) {
            // Opened from the list, which waits to load again when it closes.
            QWidget *row = nullptr;
            QTRY_VERIFY((row = screen->findChild<QWidget *>(QStringLiteral("complaintRow"))) && row->isVisible());
            press(row);
        } else {
            pushPage(screen, new ComplaintScreen(QStringLiteral("c1")));
        }
        const auto detailAsked = [this] {
            size_t count = 0;
            for (const local::Request &request : _service.requests())
                count += request.target.rfind(kDetail, 0) == 0;
            return count;
        };
        QTRY_COMPARE(detailAsked(), size_t(1));

        // From the sign-out on, the service hears only the sign-out's own
        // requests.
        size_t mark = _service.requests().size();
        if (forced) {
            _service.release();
        } else {
            // The avatar opens the profile (in the shell's content, or over
            // the tabs), whose sign-out asks first.
            if (Desk::wide)
                press(_app->homePage()->findChild<DeskShell *>()->findChild<QWidget *>(QStringLiteral("avatar")));
            else
                _app->navigator()->pushNamed(QStringLiteral("/profile"));
            QWidget *signOut = nullptr;
            QTRY_VERIFY((signOut = opensIn->top()->findChild<QWidget *>(QStringLiteral("sign_out"))) && signOut->isVisible()
                        && opensIn->top()->pos() == QPoint(0, 0));
            press(signOut);
            QDialog *dialog = nullptr;
            QTRY_VERIFY((dialog = host()->findChild<QDialog *>()) && dialog->isVisible());
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            mark = _service.requests().size();
            press(dialog->findChild<QPushButton *>(QStringLiteral("confirm")));
        }
        QTRY_COMPARE(_app->home(), Home::signIn);
        if (!forced) {
            QTRY_COMPARE(_service.requests("POST", "/api/app/app/logout").size(), size_t(1));
            QTRY_VERIFY(_state->api.token && !_state->api.token->isEmpty());
        }
        _service.release();
        settle();
        const std::vector<local::Request> sent = _service.requests();
        for (size_t i = mark; i < sent.size(); ++i) {
            const std::string what = sent[i].method + " " + sent[i].target;
            QVERIFY2(!forced && (what == "POST /api/app/app/logout" || what == "GET /api/app/app/hello"), what.c_str());
        }

        const auto onlySignIn = [this] {
            QVERIFY(_app->frame());
            QCOMPARE(_app->navigator()->parentWidget(), static_cast<QWidget *>(_app->frame()));
            QCOMPARE(_app->navigator()->depth(), 1);
            QVERIFY(qobject_cast<SignInScreen *>(_app->navigator()->top()));
            QVERIFY(_app->navigator()->top()->isVisible());
            QCOMPARE(host()->findChildren<Navigator *>().size(), 1);
            QCOMPARE(host()->findChildren<DeskShell *>().size(), 0);
            QCOMPARE(host()->findChildren<ComplaintScreen *>().size(), 0);
            for (QWidget *widget : host()->findChildren<QWidget *>())
                QVERIFY2(screenIdOf(widget).isEmpty(), qPrintable(screenIdOf(widget)));
        };
        onlySignIn();

        // The frame laid out again for other widths, the state moving on:
        // nothing of the old pages comes back or asks the service anything.
        const size_t before = _service.requests().size();
        for (const int next : {800, 1366, 900}) {
            host()->resize(next, 768);
            QTest::qWait(0);
        }
        _state->dataChanged();
        _state->goTab(QStringLiteral("payments"));
        settle();
        onlySignIn();
        QCOMPARE(_service.requests().size(), before);
        QCOMPARE(_app->home(), Home::signIn);
    }

    // A tab's own screen crosses the switch whole: the amount typed in
    // Withdraw is there, in the field still being typed in, and the shell or
    // the tabs mark Withdraw.
    void aTabsScreenKeepsWhatWasTyped_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("1366 to 900") << 1366 << 900;
        QTest::newRow("900 to 1366") << 900 << 1366;
    }
    void aTabsScreenKeepsWhatWasTyped()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        open(from);
        _state->goTab(QStringLiteral("withdraw"));
        QPointer<QWidget> screen;
        QPointer<QLineEdit> amount;
        QTRY_VERIFY((screen = shown(QStringLiteral("withdraw")))
                    && (amount = screen->findChild<QLineEdit *>(QStringLiteral("amount"))) && amount->isVisible()
                    && amount->height() > 0);
        // Brought into sight as the wheel would, then pressed.
        screen->findChild<QScrollArea *>(QStringLiteral("withdrawList"))->ensureWidgetVisible(amount);
        press(amount);
        QTRY_COMPARE(host()->window()->focusWidget(), amount.data());
        QTest::keyClicks(amount, QStringLiteral("25000"));
        const QString typed = amount->text();
        QVERIFY(typed.contains(QStringLiteral("25")));

        for (const int width : {to, from}) {
            resize(width);
            QVERIFY(screen && amount);
            QCOMPARE(shown(QStringLiteral("withdraw")), screen.data());
            QVERIFY(amount->isVisible());
            QCOMPARE(amount->text(), typed);
            QCOMPARE(host()->window()->focusWidget(), amount.data());
            QCOMPARE(marked(), QStringLiteral("withdraw"));
        }
    }

    // A list opened over the tabs goes into the shell as its entry, with the
    // desktop table, and back over the tabs with the narrow cards, where Back
    // leads to the tabs.
    void aMovedPageTakesTheLookOfItsLayout()
    {
        open(900);
        // As the home page's services open it.
        pushPage(shown(QStringLiteral("home")), newScreen(QStringLiteral("invoices")));
        QPointer<QWidget> invoices;
        QTRY_VERIFY((invoices = shown(QStringLiteral("invoices"))) && invoices->pos() == QPoint(0, 0));
        QTRY_VERIFY(shows<ModelCard>(invoices));
        QVERIFY(!shows<DeskModelTable>(invoices));

        resize(1366);
        QVERIFY(invoices && invoices->isVisible());
        QCOMPARE(Desk::navigator()->pages(), QList<QWidget *>{invoices.data()});
        QCOMPARE(_state->tab, QStringLiteral("invoices"));
        QCOMPARE(marked(), QStringLiteral("invoices"));
        QVERIFY(shows<DeskModelTable>(invoices));
        QVERIFY(!shows<ModelCard>(invoices));

        resize(900);
        QVERIFY(invoices && invoices->isVisible());
        QCOMPARE(_app->navigator()->pages(), (QList<QWidget *>{_app->homePage(), invoices.data()}));
        QVERIFY(shows<ModelCard>(invoices));
        QVERIFY(!shows<DeskModelTable>(invoices));
        QCOMPARE(marked(), QStringLiteral("home"));
        QWidget *back = invoices->findChild<QWidget *>(QStringLiteral("back"));
        QTRY_VERIFY(back && back->isVisible());
        press(back);
        QTRY_VERIFY(!invoices);
        QVERIFY(shown(QStringLiteral("home")));
    }
};

QTEST_MAIN(TestRootMember)
#include "tst_root_member.moc"
