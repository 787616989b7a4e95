#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

namespace velmora {

class AppState;
class DeskSignInFrame;
class Navigator;

// The root view. It follows the application state and shows, as the root
// navigator's first page, the start error, the splash, the forced update,
// sign-in, the lock screen or the signed-in layout. While the app has
// started and nobody is signed in, the whole navigator sits inside the
// signed-out frame. It also applies the theme (from the first page after the
// splash on), reports the window's activity to the state, and tells the
// whole window of each change of language with one QEvent::LanguageChange.
class VelmoraApp : public QWidget {
    Q_OBJECT

public:
    // What the root shows as its first page.
    enum class Home { startError, splash, mustUpdate, signIn, locked, tabs };
    Q_ENUM(Home)

    explicit VelmoraApp(AppState &state, QWidget *parent = nullptr);
    ~VelmoraApp() override;

    // The root view that lives now, if any.
    static VelmoraApp *instance();

    // The root navigator, with the named routes "/notifications" and "/profile".
    Navigator *navigator() const { return _navigator; }
    Home home() const { return _home.value_or(Home::splash); }
    QWidget *homePage() const { return _homePage.data(); }
    // The signed-out frame while it holds the navigator, else null.
    DeskSignInFrame *frame() const;

private:
    Home _root() const;
    QWidget *_page(Home home);
    void _rebuild();
    void _applyTheme();
    void _followLanguage();

    AppState &_state;
    Navigator *_navigator;
    std::optional<Home> _home;
    QPointer<QWidget> _homePage;
    QPointer<QWidget> _frame; // a DeskSignInFrame
    std::optional<bool> _dark; // the brightness applied last
    QString _lang;             // the language the shown views were told of last
};

} // namespace velmora
