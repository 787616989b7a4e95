/*
 * Builds, drives and takes down one app window for screen tests against a local scripted service.
 * setUp must come first: it resets the service, creates the fake platform, the app state and the
 * navigators, and shows the window. tearDown settles, deletes the window's widgets, and then lets
 * the state and the platform go, in that order. In between, reply scripts answers by method and
 * target, sent reads back what arrived, settle waits until both the service and the app are idle,
 * and the finders look for the toasts, sheets and dialogs shown in the window.
 */
#include "support/screen_fixture.h"

#include "core/writes.h"
#include "support/await.h"
#include "ui/common/desk.h"
#include "ui/common/services.h"
#include "ui/common/sheet.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QWindow>
#include <QVBoxLayout>

namespace velmora::test {

void ScreenFixture::setUp(Layout layout)
{
    // Scripts and recorded requests left by an earlier test would otherwise answer or be counted
    // here.
    service.clearScripts();
    service.clearRequests();
    // The load the writes send to settle a write without an answer is
    // answered by the service as one that holds nothing, unless a test
    // scripts it: only an accepted load settles a write.
    service.setFallback([](const local::Request &request) {
        const std::string prefix = "/api/app/";
        if (request.method == "GET" && request.target.rfind(prefix, 0) == 0) {
            const QString load = QString::fromStdString(request.target.substr(prefix.size()));
            // For "orders/7?full=1", the kind is "orders", and the load is answered empty only
            // when the route of "orders/" names exactly this load as its check.
            const QString kind = load.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('/'), 0, 0);
            if (!kind.isEmpty() && Writes::routeOf(kind + QLatin1Char('/')).check == load)
                return local::Reply::json(R"({"success":true,"items":[]})");
        }
        // Every other unscripted request gets a 404 failure.
        return local::Reply::json(R"({"success":false,"message":"Not found"})", 404);
    });
    applyTheme(false);
    platform = std::make_unique<FakePlatform>();
    setServices(&platform->services);
    state = std::make_unique<AppState>(platform->services, QUrl(QString::fromStdString(service.baseUrl())));
    state->api.token = QStringLiteral("T");
    state->api.lang = QStringLiteral("en");

    const bool wide = layout == Layout::wide;
    // Desk::wide and the desk navigator are statics; destroyWindow resets both so they do not
    // carry over into the next test.
    Desk::wide = wide;
    QWidget *host = platform->window.host();
    auto *box = new QVBoxLayout(host);
    box->setContentsMargins(0, 0, 0, 0);
    root = new Navigator(host);
    box->addWidget(root);
    if (wide) {
        // In the wide layout, pages go onto a nested content navigator, which both navigator() and
        // Desk then return; an empty widget is its bottom page.
        content = new Navigator;
        root->push(content);
        content->push(new QWidget);
        Desk::setNavigator(content);
    } else {
        root->push(new QWidget);
    }
    host->resize(wide ? 1280 : 480, 800);
    host->show();
    host->activateWindow();
    // On failure, QVERIFY returns from setUp and fails the running test.
    QVERIFY(QTest::qWaitForWindowExposed(host));
}

void ScreenFixture::settle()
{
    // Done when the app waits for no answer and the service answers nothing:
    // a request on its way counts on the app's side, an answer being written
    // after the service's handler returned too. Then the posted work of the
    // answers (resumed waits, deferred deletes) runs.
    const auto waiting = [this] { return service.busy() || (state && state->api.waiting()); };
    // Waiting stops after 30 seconds even when work is still open; the events below run either
    // way.
    QDeadlineTimer deadline(30000); // a loaded machine answers late
    while (waiting() && !deadline.hasExpired())
        QTest::qWait(5);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

void ScreenFixture::tearDown()
{
    settle();
    if (platform) {
        // The window goes first, with every page, sheet and dialog in it.
        delete platform->window.host()->layout();
        // Only direct children are deleted; each one takes its own children with it.
        for (QWidget *child : platform->window.host()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            delete child;
        platform->window.host()->hide();
    }
    destroyWindow();
}

void ScreenFixture::destroyWindow()
{
    root = nullptr;
    content = nullptr;
    Desk::setNavigator(nullptr);
    Desk::wide = false;
    // Deferred deletes run once before the state and the platform go, and once after, for objects
    // scheduled while they were being destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.reset();
    setServices(nullptr);
    platform.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void ScreenFixture::signIn(const QStringList &permissions, const QJsonObject &fields)
{
    // Each permission becomes a true entry under "can"; the given fields then replace or add to
    // the default member's.
    QJsonObject can;
    for (const QString &key : permissions)
        can.insert(key, true);
    QJsonObject member{{"first_name", "Neema"}, {"last_name", "Mushi"}, {"business_name", "Duka la Mama Neema"},
                       {"phone", "255754210387"}, {"can", can}};
    for (auto it = fields.begin(); it != fields.end(); ++it)
        member.insert(it.key(), it.value());
    state->signedInAs(member);
}

void ScreenFixture::waitLoaded(QWidget *screen)
{
    // The QPointer turns null if the screen is deleted, and that counts as no longer loading.
    const QPointer<QWidget> guard(screen);
    const auto loading = [&] {
        if (!guard)
            return false;
        for (LoadView *view : guard->findChildren<LoadView *>())
            if (view->phase() == LoadView::Phase::spinner)
                return true;
        return false;
    };
    // QTRY_VERIFY_WITH_TIMEOUT processes events between tries and fails the test after 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!loading(), 30000);
}

void ScreenFixture::closeTop()
{
    navigator()->pop();
    // Pending deferred deletes run at once, so objects scheduled during the pop are gone on
    // return.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::string ScreenFixture::target(const std::string &relative)
{
    // A target starting with "/" is used as it stands; "orders" becomes "/api/app/orders".
    return relative.rfind('/', 0) == 0 ? relative : "/api/app/" + relative;
}

void ScreenFixture::reply(const std::string &method, const std::string &target, const QString &json, int status,
                          std::chrono::milliseconds delay)
{
    local::Reply scripted = local::Reply::json(json.toStdString(), status);
    // untilReleased marks the reply as held instead of delayed; any other delay is used as the
    // wait.
    if (delay == untilReleased)
        scripted.held = true;
    else
        scripted.delay = delay;
    reply(method, target, std::move(scripted));
}

void ScreenFixture::reply(const std::string &method, const std::string &target, local::Reply reply)
{
    service.script(method, ScreenFixture::target(target), std::move(reply));
}

void ScreenFixture::replies(const std::string &method, const std::string &target, std::vector<local::Reply> replies)
{
    service.script(method, ScreenFixture::target(target), std::move(replies));
}

std::vector<local::Request> ScreenFixture::sent(const std::string &method, const std::string &target) const
{
    return service.requests(method, ScreenFixture::target(target));
}

void ScreenFixture::switchLanguage(const QString &lang)
{
    // The member's record comes back as it is.
    QJsonObject me{{"success", true}};
    if (state->user)
        me.insert(QStringLiteral("user"), *state->user);
    // This is scripted before setLang is awaited, so a me load sent in the meantime gets the
    // member back unchanged.
    service.script("GET", "/api/app/app/me", local::Reply::json(QJsonDocument(me).toJson(QJsonDocument::Compact).toStdString()));
    test::await(state->setLang(lang));
    // What the root view does on every change of language (tests/shell/tst_root covers it there).
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(window(), &change);
    settle();
}

namespace {

template <typename T>
QList<T *> shownChildren(QWidget *window)
{
    QList<T *> shown;
    if (window)
        for (T *child : window->findChildren<T *>())
            if (child->isVisible())
                shown << child;
    return shown;
}

template <typename T>
T *shownChild(QWidget *window)
{
    const QList<T *> shown = shownChildren<T>(window);
    // Returns the first in findChildren order, or none when nothing of the type is shown.
    return shown.isEmpty() ? nullptr : shown.first();
}

} // namespace

QStringList ScreenFixture::toasts() const
{
    QStringList out;
    for (const Toast *toast : shownChildren<Toast>(window()))
        out << toast->message();
    return out;
}

Toast *ScreenFixture::shownToast() const
{
    return shownChild<Toast>(window());
}

QWidget *ScreenFixture::sheetContent(const char *name) const
{
    QWidget *content = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (Sheet *open : window()->findChildren<Sheet *>())
                if (!open->isFinished() && (content = open->findChild<QWidget *>(QLatin1String(name))))
                    return true;
            return false;
        },
        5000);
    return content;
}

std::shared_ptr<int> ScreenFixture::countFailedChecks(QObject *within) const
{
    using namespace std::chrono_literals;
    auto failed = std::make_shared<int>(0);
    Writes *writes = Writes::instance();
    // Without a Writes instance, the count stays at 0.
    if (!writes)
        return failed;
    writes->backOff = {20ms};
    // The connection ends when `within` is destroyed; the shared counter lives on in the caller's
    // copy after that.
    QObject::connect(writes, &Writes::checked, within, [failed](const QString &, bool reached) {
        if (!reached)
            ++*failed;
    });
    return failed;
}

QDialog *ScreenFixture::dialog() const
{
    return shownChild<QDialog>(window());
}

bool ScreenFixture::clickInDialog(const QString &name) const
{
    QDialog *open = dialog();
    QPushButton *button = open ? open->findChild<QPushButton *>(name) : nullptr;
    // With no dialog, no button of that object name, or no native window, nothing is clicked and
    // false is returned.
    if (!button || !open->windowHandle())
        return false;
    // The click goes through the dialog's own window, at the button's middle mapped into the
    // dialog's coordinates.
    QTest::mouseClick(open->windowHandle(), Qt::LeftButton, {}, button->mapTo(open, button->rect().center()));
    return true;
}

Navigator *ScreenFixture::navigator() const
{
    // This is the content navigator in the wide layout, and the root otherwise.
    return content ? content : root;
}

QWidget *ScreenFixture::window() const
{
    return platform ? platform->window.host() : nullptr;
}

} // namespace velmora::test
