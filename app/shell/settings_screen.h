#pragma once

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QToolButton;

namespace velmora {

class SegmentedBar;
class SwitchTile;
class Tile;

// The member's settings: language and theme, the app lock, the password and
// two-step sign-in, the money pages and this computer's switches (alerts,
// tray, start at sign-in, spoken payments), the business pages, help and
// support, each shown by the member's account, role and permissions. It
// keeps no data: every value is read from the application state, the tray
// and the alert service each time it is drawn, and it is drawn again
// whenever the state notifies. Its pages open on the nearest navigator.
class SettingsScreen : public QWidget {
    Q_OBJECT

public:
    explicit SettingsScreen(QWidget *parent = nullptr);
    ~SettingsScreen() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void _render();
    // "personal" for a personal account, else "merchant": the site's area of the member.
    QString _area() const;
    // A tile that opens the site's page at `path` (after the member's area
    // with `inArea`) in the browser.
    Tile *_web(const QString &icon, const QString &titleKey, const QString &subtitleKey, QString path,
               bool inArea = false);
    // A tile that ends in a chevron and runs `action`.
    Tile *_arrow(const QString &icon, const QString &titleKey, const QString &subtitleKey,
                 std::function<void()> action);
    void _push(const QString &screenId);
    void _openNotifications();
    QCoro::Task<> _pickTheme();
    QCoro::Task<> _changePassword();
    QCoro::Task<> _setLock(bool on);

    SegmentedBar *_languages = nullptr;
    Tile *_theme = nullptr;
    SwitchTile *_lock = nullptr;
    Tile *_paymentSettings = nullptr;
    Tile *_payoutAccount = nullptr;
    Tile *_statements = nullptr;
    Tile *_paymentLinks = nullptr;
    QWidget *_traySwitches = nullptr;
    QWidget *_voiceSwitch = nullptr;
    Tile *_spika = nullptr;
    QWidget *_ownerGroup = nullptr;
    QWidget *_personalGroup = nullptr;
    Tile *_supportTickets = nullptr;
    Tile *_callUs = nullptr;
    Tile *_emailUs = nullptr;
    QLabel *_version = nullptr;
};

// The sign-out confirmation. On yes: the navigator nearest `context` (while
// that still exists) is popped down to its first page, the alert poll is
// stopped, then the member is signed out, which returns the root to sign-in.
// Completes when the member declined or when signing out has finished. A
// second sign-out confirmed while one runs is ignored; the first always ends
// signed out, even when `context` goes meanwhile. With `dropLock` the stored
// app lock is stored off as well.
QCoro::Task<> confirmSignOut(QWidget *context, bool dropLock = false);

// The red "sign_out" tile of the settings and profile pages: a tap runs
// confirmSignOut from `screen`.
Tile *signOutTile(QWidget *screen);

} // namespace velmora
