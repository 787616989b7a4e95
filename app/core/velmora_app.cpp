#include "core/velmora_app.h"

#include "core/app_state.h"
#include "core/screens.h"
#include "core/start_screens.h"
#include "core/tabs.h"
#include "shell/desk_sign_in_frame.h"
#include "shell/sign_in_screen.h"
#include "ui/common/navigator.h"
#include "ui/common/overlays.h"
#include "ui/common/services.h"
#include "ui/common/theme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace velmora {

namespace {

VelmoraApp *current = nullptr;

} // namespace

VelmoraApp::VelmoraApp(AppState &state, QWidget *parent)
    : QWidget(parent), _state(state), _navigator(new Navigator(this)), _lang(state.api.lang)
{
    current = this;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_navigator);

    _navigator->setRoute(QStringLiteral("/notifications"), [] { return newScreen(QStringLiteral("notifications")); });
    _navigator->setRoute(QStringLiteral("/profile"), [] { return newScreen(QStringLiteral("profile")); });

    if (platform::Appearance *appearance = services().appearance)
        appearance->setListener([this] { _applyTheme(); });
    if (platform::WindowControl *window = services().window) {
        window->setActivityListener([this](bool resumed) {
            if (resumed)
                _state.resumed();
            else
                _state.paused();
        });
    }

    connect(&_state, &AppState::changed, this, &VelmoraApp::_rebuild);
    connect(&_state, &AppState::changed, this, &VelmoraApp::_followLanguage);
    _rebuild();
}

VelmoraApp::~VelmoraApp()
{
    if (platform::Appearance *appearance = services().appearance)
        appearance->setListener({});
    if (platform::WindowControl *window = services().window)
        window->setActivityListener({});
    if (current == this)
        current = nullptr;
}

VelmoraApp *VelmoraApp::instance()
{
    return current;
}

DeskSignInFrame *VelmoraApp::frame() const
{
    return static_cast<DeskSignInFrame *>(_frame.data());
}

VelmoraApp::Home VelmoraApp::_root() const
{
    if (_state.startError)
        return Home::startError;
    if (!_state.ready)
        return Home::splash;
    if (_state.mustUpdate)
        return Home::mustUpdate;
    if (!_state.user)
        return Home::signIn;
    if (_state.locked)
        return Home::locked;
    return Home::tabs;
}

QWidget *VelmoraApp::_page(Home home)
{
    switch (home) {
    case Home::startError:
        return newStartError(_state);
    case Home::splash:
        return newSplash();
    case Home::mustUpdate:
        return newMustUpdate(_state);
    case Home::signIn:
        return new SignInScreen;
    case Home::locked:
        return newLocked(_state);
    case Home::tabs:
        return newTabs(_state);
    }
    return newSplash();
}

void VelmoraApp::_rebuild()
{
    _applyTheme();

    // Out of the signed-out frame first, and laid out in the whole window at
    // once: the signed-in layout is then built for the window's width from
    // its start, not for the frame's narrow pane and again for the window
    // (a narrow home, then a wide one: two loads of it).
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    const bool framed = _state.ready && !_state.user;
    if (!framed && _frame) {
        QWidget *content = frame()->takeContent();
        _frame->hide();
        _frame->deleteLater();
        _frame = nullptr;
        content->setParent(this);
        layout->addWidget(content);
        content->show();
        layout->activate();
    }

    // The same kind of screen is kept with its state; another kind replaces
    // it together with everything opened above it, so that nothing of the
    // signed-in screens stays over the lock or the sign-in screen.
    const Home home = _root();
    if (home != _home || !_homePage) {
        if (_home)
            closeOverlays(window());
        const QList<QWidget *> old = _navigator->pages();
        _home = home;
        _homePage = _page(home);
        _navigator->replaceAll(_homePage);
        // The old pages go at the next turn of the event loop, ahead of
        // what they queued in reply to this change (a rebuild, a load): a
        // deferred delete may wait for more than one turn.
        for (QWidget *page : old) {
            if (page != _homePage)
                QMetaObject::invokeMethod(page, [page] { delete page; }, Qt::QueuedConnection);
        }
    }

    if (framed && !_frame) {
        layout->removeWidget(_navigator);
        _frame = new DeskSignInFrame(_navigator, this);
        layout->addWidget(_frame);
        _frame->show();
    }
}

void VelmoraApp::_followLanguage()
{
    // Also the stored language read by the start, after the first screens exist.
    if (_state.api.lang == _lang)
        return;
    _lang = _state.api.lang;
    // QWidget passes it on to every child: pages, sheets and dialogs.
    QEvent event(QEvent::LanguageChange);
    QCoreApplication::sendEvent(window(), &event);
}

void VelmoraApp::_applyTheme()
{
    // The splash draws in its own colours: the first look, with the fonts
    // and style sheet it brings, waits until the root leaves the splash, so
    // that none of it comes before the first frame.
    if (!_dark && _root() == Home::splash)
        return;
    bool dark = false;
    if (_state.theme == QLatin1String("dark")) {
        dark = true;
    } else if (_state.theme != QLatin1String("light")) {
        platform::Appearance *appearance = services().appearance;
        dark = appearance && appearance->prefersDark().value_or(false);
    }
    if (_dark == dark)
        return;
    const bool change = _dark.has_value();
    _dark = dark;
    // A change of brightness fades from a picture of the old look to the new
    // one over 200 ms; the first look is simply applied.
    QWidget *top = window();
    QLabel *before = nullptr;
    if (change && top && top->isVisible()) {
        before = new QLabel(top);
        before->setPixmap(top->grab());
        before->setGeometry(top->rect());
        before->setAttribute(Qt::WA_TransparentForMouseEvents);
        before->show();
        before->raise();
    }
    applyTheme(dark);
    if (!before)
        return;
    auto *fade = new QGraphicsOpacityEffect(before);
    before->setGraphicsEffect(fade);
    auto *animation = new QPropertyAnimation(fade, "opacity", before);
    animation->setDuration(200);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    connect(animation, &QPropertyAnimation::finished, before, &QObject::deleteLater);
    animation->start();
}

} // namespace velmora
