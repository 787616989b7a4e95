/*
 * Opens one screen against the sample business. It resets the fixture and makes the sample
 * business the service's fallback, in place of the one setUp installs. It then signs in as the
 * member the home load returns, builds the tabs and pushes the screen, and waits until the screen
 * is loaded, in place and settled.
 */
#include "support/sample_screen.h"

#include "core/app_state.h"
#include "core/screens.h"
#include "core/tabs.h"
#include "sample_business.h"
#include "support/await.h"
#include "support/screen_fixture.h"
#include "support/write_pass.h"
#include "ui/common/desk.h"
#include "ui/common/navigator.h"

#include <QJsonObject>
#include <QTest>

namespace velmora::test {

QWidget *openWithSample(ScreenFixture &f, const QString &id, QSize size, const QString &lang, bool withAddress)
{
    f.setUp();
    f.service.setFallback(local::sampleBusiness(std::chrono::hours(24)));
    if (withAddress)
        await(f.state->api.post(TestPass(), QStringLiteral("qr/save"), {{QStringLiteral("handle"), QStringLiteral("mama.neema")}}));
    const ApiResult home = await(f.state->api.get(QStringLiteral("home")));
    if (!home.ok())
        return nullptr;
    f.state->signedInAs(home.value().value(QStringLiteral("user")).toObject());
    if (!lang.isEmpty() && lang != f.state->api.lang)
        f.switchLanguage(lang);
    f.window()->resize(size);
    f.root->replaceAll(newTabs(*f.state));
    QTest::qWait(0);

    QWidget *screen = newScreen(id);
    // In the wide layout, with a desk navigator set, the screen goes onto that navigator;
    // otherwise it goes onto the root.
    Navigator *navigator = Desk::wide && Desk::navigator() ? Desk::navigator() : f.root;
    navigator->push(screen);
    f.waitLoaded(screen);
    // Waits up to 10 seconds for the screen to stand at the top left of its parent; if it does
    // not, none is returned.
    if (!QTest::qWaitFor([screen] { return screen->pos() == QPoint(0, 0); }, 10000))
        return nullptr;
    f.settle();
    return screen;
}

} // namespace velmora::test
