#pragma once

// What a screen test needs: a fresh fake platform and application state
// (token "T", language "en"), a narrow or wide window with a first page, a
// signed-in member, the local service to script, and a clean-up that waits
// until the service has answered everything and resets every global.

#include "core/app_state.h"
#include "local_service.h"
#include "support/fakes.h"
#include "ui/common/load_view.h"
#include "ui/common/navigator.h"

#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class QDialog;

namespace velmora {
class Toast;
}

namespace velmora::test {

class ScreenFixture {
public:
    enum class Layout { narrow, wide };

    // Once per test binary (initTestCase).
    bool startService() { return service.start(); }

    // Before each case (init): fresh platform and state, the window laid out
    // narrow (480 x 800, the root navigator) or wide (1280 x 800, with a
    // content navigator registered as the shell's).
    void setUp(Layout layout = Layout::narrow);
    // After each case (cleanup).
    void tearDown();
    // Destroys the window with whatever is still open in it, as the launcher
    // does after the app's end: the state and the services go first.
    void destroyWindow();

    // Signs a member in with exactly these permissions; `fields` adds to or
    // replaces the member's record ("type", "role", names).
    void signIn(const QStringList &permissions, const QJsonObject &fields = {});

    // Pushes `screen` where the layout opens screens and waits until no load
    // view in it shows its spinner.
    template <typename Screen>
    Screen *open(Screen *screen = new Screen)
    {
        navigator()->push(screen);
        waitLoaded(screen);
        return screen;
    }
    void waitLoaded(QWidget *screen);
    // Pops the page on top.
    void closeTop();
    // Turns the event loop until the service has answered every request.
    void settle();

    // The reply for `method` and `target` ("/api/app/" is put before a relative target).
    void reply(const std::string &method, const std::string &target, const QString &json, int status = 200,
               std::chrono::milliseconds delay = {});
    void reply(const std::string &method, const std::string &target, local::Reply reply);
    // The delay of a reply held until release(): the app waits for the answer
    // while the test looks at it, however long that takes on a busy machine.
    static constexpr std::chrono::milliseconds untilReleased = std::chrono::milliseconds::max();
    // Lets the held replies of the requests received so far go.
    void release() { service.release(); }
    // Replies for successive requests, in turn (the last one repeats); each
    // with its own delay, so that answers can arrive in another order.
    void replies(const std::string &method, const std::string &target, std::vector<local::Reply> replies);
    // What the app sent to `target` (relative targets as above).
    std::vector<local::Request> sent(const std::string &method, const std::string &target) const;
    static std::string target(const std::string &relative);

    // The messages of the bars shown over the window now (shownToast is the first).
    QStringList toasts() const;

    // Switches the app's language as the settings do and, as the root view
    // does, sends the window one language change.
    void switchLanguage(const QString &lang);

    // The child of `parent` named `name`; the test stops at once when there is none.
    template <typename T = QWidget>
    static T *child(const QWidget *parent, const char *name)
    {
        T *found = parent ? parent->findChild<T *>(QLatin1String(name)) : nullptr;
        if (!found)
            qFatal("no %s in %s", name, parent ? parent->metaObject()->className() : "nothing");
        return found;
    }

    // The message bar shown over the window now, or null.
    Toast *shownToast() const;
    // The dialog open over the window, or null.
    QDialog *dialog() const;
    // Clicks the button named `name` of the open dialog through the window
    // system, as a member does (window modality applies); false without one.
    bool clickInDialog(const QString &name) const;

    // The content named `name` of the open sheet, once it shows (null after
    // five seconds without it).
    QWidget *sheetContent(const char *name) const;
    // The page on top once it is a `Page` (null after five seconds).
    template <typename Page>
    Page *topPage() const
    {
        (void)QTest::qWaitFor([this] { return qobject_cast<Page *>(navigator()->top()) != nullptr; }, 5000);
        return qobject_cast<Page *>(navigator()->top());
    }
    // The app's writes try their settling load again at once, and the count
    // that goes up each time it could not reach Velmora, while `within` lives.
    std::shared_ptr<int> countFailedChecks(QObject *within) const;

    // Where the layout opens screens: the shell's content navigator when wide.
    Navigator *navigator() const;
    QWidget *window() const;

    local::LocalService service;
    std::unique_ptr<FakePlatform> platform;
    std::unique_ptr<AppState> state;
    Navigator *root = nullptr;
    Navigator *content = nullptr; // wide only
};

} // namespace velmora::test
