// The app's start and end, as the launcher calls them.

#include "alerts/push_service.h"
#include "alerts/voice.h"
#include "build_config.h"
#include "core/app_entry.h"
#include "core/app_state.h"
#include "core/velmora_app.h"
#include "ui/common/desk_tray.h"
#include "ui/common/fonts.h"
#include "ui/common/keyboard_rule.h"
#include "ui/common/off_thread.h"
#include "ui/common/services.h"
#include "ui/common/wheel_rule.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QDebug>
#include <QLayout>
#include <QPointer>
#include <QLocale>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <functional>
#include <memory>

namespace velmora {

namespace {

// Everything one run of the app made, released in reverse order.
struct AppRun {
    AppHost host;
    platform::PlatformServices services;
    std::unique_ptr<AppState> state;
    std::unique_ptr<Voice> voice;
    std::unique_ptr<PushService> push;
    std::unique_ptr<DeskTray> tray;
    QPointer<QLayout> hostLayout; // made here when the host had none
    QPointer<VelmoraApp> root;
    bool ending = false;
};

AppRun *run = nullptr;

QUrl siteBase()
{
    const QByteArray fromEnv = qgetenv("VELMORA_SITE_URL");
    if (!fromEnv.isEmpty()) {
        const QUrl url(QString::fromUtf8(fromEnv), QUrl::StrictMode);
        if (VelmoraApi::acceptableBase(url))
            return url;
        qDebug().noquote() << "Site: VELMORA_SITE_URL not used (it must be https, or http on a loopback host, and end in /)";
    }
    return QUrl(QString::fromUtf8(build::siteUrl));
}

void showRoot(AppRun &made)
{
    QWidget *host = made.services.window->host();
    if (!host->layout()) {
        auto *layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        made.hostLayout = layout;
    }
    // Before any screen is made: the wheel turns a value only once it has the focus.
    holdWheelForFocus();
    // And the keyboard presses only what the member aimed at.
    keepKeysAimed();
    made.root = new VelmoraApp(*made.state, host);
    host->layout()->addWidget(made.root);
    made.root->show();
}

// Calls `then` once, from the event loop, when the window's first frame is
// out: after the first paint pass of its window has ended, or at once when the
// launcher left the window hidden (a start in the tray), and after kLongest
// at the latest (a window that is never exposed). Dies with `root`.
class AfterFirstFrame : public QObject {
public:
    static constexpr std::chrono::milliseconds kLongest{1000};

    AfterFirstFrame(QWidget *root, std::function<void()> then) : QObject(root), _root(root), _then(std::move(then))
    {
        QCoreApplication::instance()->installEventFilter(this);
        _longest.setSingleShot(true);
        connect(&_longest, &QTimer::timeout, this, [this] { _done(); });
        _longest.start(kLongest);
    }
    ~AfterFirstFrame() override { QCoreApplication::instance()->removeEventFilter(this); }

    // After the launcher's show, which it queues when told of the first
    // layout: a window still hidden then stays hidden.
    void windowShownOrNot()
    {
        if (!_root->window()->isVisible())
            _done();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Widgets that draw nothing of their own get no paint event: the
        // first one painted in the window counts.
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == _root->window()) {
            QCoreApplication::instance()->removeEventFilter(this);
            // The rest of the paint pass and the flush come first.
            QMetaObject::invokeMethod(this, [this] { _done(); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void _done()
    {
        if (!_then)
            return;
        _longest.stop();
        QCoreApplication::instance()->removeEventFilter(this);
        const std::function<void()> then = std::move(_then);
        _then = nullptr;
        deleteLater();
        then();
    }

    QWidget *_root;
    std::function<void()> _then;
    QTimer _longest;
};

// The start steps after the first frame, in order: the text fonts, the tray
// and window handling with its setting, the alert service, then the state's
// start, which runs on by itself.
QCoro::Task<> boot(QStringList arguments)
{
    QPointer<AppState> state = run->state.get();
    loadFonts();
    co_await run->tray->init(arguments);
    if (!state || run->ending)
        co_return; // shut down meanwhile
    co_await run->push->init();
    if (!state || run->ending)
        co_return;
    // The speech engine is made once the start has had its turn: the speech
    // service may take seconds to start, and the first announcement should
    // not wait for it.
    QCoro::connect(run->state->start(), run->state.get(), [] {
        if (run && !run->ending)
            QCoro::connect(run->voice->prepare(), run->voice.get(), [] {});
    });
}

// The splash in the window before anything else: the launcher shows the
// window once told of the first layout, and the rest of the start waits for
// that frame, so nothing the splash does not draw comes before it.
void showSplash(const QStringList &arguments)
{
    showRoot(*run);
    auto *after = new AfterFirstFrame(run->root, [arguments] {
        if (run && !run->ending)
            QCoro::connect(boot(arguments), run->state.get(), [] {});
    });
    // Once the posted layout and polish events have been handled.
    const AppHost host = run->host;
    QTimer::singleShot(0, after, [host, after] {
        if (host.firstLayoutDone)
            host.firstLayoutDone(host.context);
        QMetaObject::invokeMethod(after, [after] { after->windowShownOrNot(); }, Qt::QueuedConnection);
    });
}

void finishPendingWork(AppState &state)
{
    const auto busy = [&state] { return state.api.waiting() || state.storage.busy(); };
    if (!busy())
        return;
    const QDeadlineTimer deadline(2000);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!busy() || deadline.hasExpired())
            loop.quit();
    });
    poll.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

bool startApp(const AppHost &host, const platform::PlatformServices &services, const QStringList &arguments)
{
    if (run || !qobject_cast<QApplication *>(QCoreApplication::instance()) || !services.window
        || !services.window->host())
        return false;

    // The app speaks English and Swahili only: Qt's own texts, numbers and
    // date pickers follow English (United States), not the system's locale.
    // The launcher's window was made before, in the system's locale, and its
    // children take its locale, not the default.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    services.window->host()->window()->setLocale(QLocale());

    run = new AppRun;
    run->host = host;
    run->services = services;
    setServices(&run->services);

    run->state = std::make_unique<AppState>(run->services, siteBase());
    run->voice = std::make_unique<Voice>(run->state->storage, run->services.speech);
    run->push = std::make_unique<PushService>(*run->state, *run->voice, run->services.notifications);
    PushService *push = run->push.get();
    run->tray = std::make_unique<DeskTray>(
        *run->state, [push](QString title, QString text) { return push->desktopNote(std::move(title), std::move(text)); },
        run->services, run->host);

    showSplash(arguments);
    return true;
}

void shutdownApp()
{
    if (!run)
        return;
    // Calls to the service still waiting end now with the no-connection
    // failure, and settings being written are finished (a language chosen
    // just before quitting is kept): the store answers through the event
    // loop, so it turns until they are done, for a short while at most,
    // while everything they use is still there.
    run->ending = true;
    run->state->api.close();
    finishPendingWork(*run->state);

    AppRun *ending = run;
    run = nullptr;
    delete ending->root.data();
    delete ending->hostLayout.data();
    // A PDF or a picture still being made uses the fonts and the
    // application: it ends first (its screen is gone, so it is dropped).
    waitOffThreadWork();
    ending->tray.reset();
    ending->push.reset();
    ending->voice.reset();
    ending->state.reset();
    setServices(nullptr);
    delete ending;
}

} // namespace velmora
