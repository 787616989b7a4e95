/*
 * Builds the full-window screens shown before the main app: a navy splash with a spinner, a
 * start-error message, a must-update message and a lock screen. StartError and MustUpdate share
 * Message's layout of brand, title, muted text and one filled button. Message and Locked each hand
 * their main button to ActionFocus, so Return presses it. StartError and Locked hold a reference
 * to AppState and use a flag, so a second press while an attempt runs does nothing.
 */
#include "core/start_screens.h"

#include "core/app_state.h"
#include "core/logo_box.h"
#include "shell/settings_screen.h"
#include "ui/common/bind_text.h"
#include "ui/common/brand.h"
#include "ui/common/focus_mark.h"
#include "ui/common/fonts.h"
#include "ui/common/icons.h"
#include "ui/common/links.h"
#include "ui/common/spinner.h"
#include "ui/common/theme.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace velmora {

namespace {

void fillNavy(QWidget *widget)
{
    QPalette palette = widget->palette();
    // The Window colour is painted only with auto-fill on, which the next line turns on.
    palette.setColor(QPalette::Window, QColor::fromRgba(BrandColors::navy));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QLabel *plainLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Plain text keeps translated strings from being read as markup; word wrap lets long ones
    // break inside the centred column.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// Gives a screen's one action the keyboard focus, so that Return presses it:
// when the screen shows, and when the action is enabled again (a disabled
// button loses the focus).
class ActionFocus : public QObject {
public:
    // Parented to the button, so the filter is deleted along with it.
    ActionFocus(QWidget *screen, QPushButton *action) : QObject(action), _screen(screen), _action(action)
    {
        action->setAutoDefault(true); // Return presses it outside a dialog too
        screen->installEventFilter(this);
        action->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool shown = watched == _screen && event->type() == QEvent::Show;
        const bool enabled = watched == _action && event->type() == QEvent::EnabledChange;
        // Focus moves only when the button can take it and the screen is on display. An enable
        // while the screen is hidden waits for the next Show.
        if ((shown || enabled) && _action->isEnabled() && _screen->isVisible())
            _action->setFocus(Qt::OtherFocusReason);
        // Returning false lets every watched event go on as usual.
        return false;
    }

private:
    QWidget *_screen;
    QPushButton *_action;
};

class Splash : public QWidget {
public:
    Splash()
    {
        fillNavy(this);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new Spinner(28, 2.5, QColor(Qt::white), this), 0, Qt::AlignCenter);
    }
};

// Brand, title, a muted text and one filled button, centred.
class Message : public QWidget {
public:
    Message()
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(32, 32, 32, 32);
        layout->setSpacing(0);
        // The stretches above and below keep the content centred vertically, and the spacing
        // between items is set explicitly.
        layout->addStretch(1);
        layout->addWidget(new Brand(44, this), 0, Qt::AlignHCenter);
        layout->addSpacing(24);
        _title = plainLabel(this);
        _title->setFont(headingFont(20));
        layout->addWidget(_title);
        layout->addSpacing(8);
        _text = plainLabel(this);
        setMuted(_text);
        layout->addWidget(_text);
        layout->addSpacing(24);
        _button = new QPushButton(this);
        setButtonKind(_button, ButtonKind::filled);
        layout->addWidget(_button, 0, Qt::AlignHCenter);
        layout->addStretch(1);
        new ActionFocus(this, _button);
    }

protected:
    QLabel *_title;
    QLabel *_text;
    QPushButton *_button;
};

class StartError : public Message {
public:
    explicit StartError(AppState &state) : _state(state)
    {
        _button->setObjectName(QStringLiteral("tryAgain"));
        bindText(_title, QStringLiteral("no_connection_title"));
        bindText(_button, QStringLiteral("try_again"));
        connect(_button, &QPushButton::clicked, this, [this] { _retry(); });
        // Every state change refreshes the text, so a failed retry shows its new message.
        connect(&_state, &AppState::changed, this, [this] { _show(); });
        _show();
    }

private:
    void _show()
    {
        // With no start error the text is left empty.
        _text->setText(_state.startError.value_or(QString()));
        _button->setEnabled(!_running);
    }

    void _retry()
    {
        if (_running)
            return;
        // Set before the start, so another click in the meantime returns early.
        _running = true;
        _button->setEnabled(false);
        // Stays until that attempt ends; a failed one shows its message here again.
        QCoro::connect(_state.start(), this, [this] {
            _running = false;
            _show();
        });
    }

    AppState &_state;
    bool _running = false;
};

class MustUpdate : public Message {
public:
    explicit MustUpdate(AppState &state) : _state(state)
    {
        _button->setObjectName(QStringLiteral("download"));
        bindText(_title, QStringLiteral("update_title"));
        bindText(_text, QStringLiteral("update_text"));
        bindText(_button, QStringLiteral("update_button_pc"));
        connect(_button, &QPushButton::clicked, this, [this] {
            // The download page is the API base address with "download" appended. The empty
            // callback only lets the task run to its end, tied to this widget.
            QCoro::connect(openUri(_state.api.base().toString() + QStringLiteral("download"), this), this, [] {});
        });
    }

private:
    AppState &_state;
};

class Locked : public QWidget {
public:
    explicit Locked(AppState &state) : _state(state)
    {
        fillNavy(this);
        auto *layout = new QVBoxLayout(this);
        layout->setSpacing(0);
        layout->addStretch(1);
        layout->addWidget(new LogoBox(76, 22, 12, this), 0, Qt::AlignHCenter);
        layout->addSpacing(24);
        _title = plainLabel(this);
        _title->setFont(headingFont(20));
        setLook(_title, QStringLiteral("lockTitle"));
        bindText(_title, QStringLiteral("locked_title"));
        layout->addWidget(_title);
        layout->addSpacing(6);
        _text = plainLabel(this);
        setLook(_text, QStringLiteral("lockText"));
        bindText(_text, QStringLiteral("locked_text"));
        layout->addWidget(_text);
        layout->addSpacing(24);
        _button = new QPushButton(this);
        _button->setObjectName(QStringLiteral("unlock"));
        _button->setCursor(Qt::PointingHandCursor);
        _button->setMinimumSize(180, 50);
        _button->setIcon(icon(QStringLiteral("fingerprint"), 22, QColor::fromRgba(BrandColors::navy)));
        _button->setIconSize(QSize(22, 22));
        _button->setFont(bodyFont(16, 700));
        setLook(_button, QStringLiteral("unlock"));
        bindText(_button, QStringLiteral("unlock"));
        layout->addWidget(_button, 0, Qt::AlignHCenter);
        // After a verification that did not open the lock: why, and the way
        // out through a new sign-in with the password.
        layout->addSpacing(16);
        _why = plainLabel(this);
        _why->setObjectName(QStringLiteral("lockWhy"));
        setLook(_why, QStringLiteral("lockWhy"));
        _why->hide();
        layout->addWidget(_why);
        layout->addSpacing(12);
        _signOut = new QPushButton(this);
        _signOut->setObjectName(QStringLiteral("sign_out"));
        _signOut->setCursor(Qt::PointingHandCursor);
        _signOut->setMinimumHeight(44);
        _signOut->setFont(bodyFont(15, 600));
        setLook(_signOut, QStringLiteral("lockSignOut"));
        _signOut->setAutoDefault(true); // Return presses it when it has the focus, as Space does
        // The button with the keyboard shows it on the navy.
        markFocus(_button, 25, 3, QColor::fromRgba(BrandColors::navy));
        markFocus(_signOut, 22, 3, QColor::fromRgba(BrandColors::gold));
        bindText(_signOut, QStringLiteral("sign_out"));
        _signOut->hide();
        layout->addWidget(_signOut, 0, Qt::AlignHCenter);
        layout->addStretch(1);

        connect(_button, &QPushButton::clicked, this, [this] { _unlock(); });
        // Signing out because nothing here can verify turns the lock off too,
        // so that the next start does not lock again.
        connect(_signOut, &QPushButton::clicked, this,
                [this] { confirmSignOut(this, _lastAnswer == platform::Verification::unavailable); });
        new ActionFocus(this, _button);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QWidget::paintEvent(event);
        // Later paints return here; only the first one schedules the prompt.
        if (_asked)
            return;
        // The verification prompt opens by itself once, right after the first frame.
        _asked = true;
        // A zero timer lets the current paint finish before the prompt opens.
        QTimer::singleShot(0, this, [this] { _unlock(); });
    }

private:
    void _unlock()
    {
        if (_verifying)
            return;
        // Guards against a second prompt while one is open, whether it came from the button or
        // from the first paint.
        _verifying = true;
        _button->setEnabled(false);
        // A refused or cancelled verification leaves this screen up; the button
        // tries again, and the member may sign out instead.
        QCoro::connect(_state.unlock(), this, [this](platform::Verification answer) {
            _verifying = false;
            _button->setEnabled(true);
            // Kept for the sign-out button, which decides from it whether sign-out also turns the
            // lock off.
            _lastAnswer = answer;
            // A verified answer adds nothing here; any other answer shows why and offers sign-out.
            if (answer == platform::Verification::verified)
                return;
            bindText(_why, answer == platform::Verification::unavailable ? QStringLiteral("lock_unavailable")
                                                                          : QStringLiteral("lock_refused"));
            _why->show();
            _signOut->show();
        });
    }

    AppState &_state;
    QLabel *_title;
    QLabel *_text;
    QPushButton *_button;
    QLabel *_why;
    QPushButton *_signOut;
    bool _asked = false;
    bool _verifying = false;
    // Starts as refused, so sign-out keeps the lock on unless a verification has answered
    // unavailable.
    platform::Verification _lastAnswer = platform::Verification::refused;
};

} // namespace

QWidget *newSplash()
{
    // Each factory returns a new widget with no parent; the caller owns it.
    return new Splash;
}

QWidget *newStartError(AppState &state)
{
    return new StartError(state);
}

QWidget *newMustUpdate(AppState &state)
{
    return new MustUpdate(state);
}

QWidget *newLocked(AppState &state)
{
    return new Locked(state);
}

} // namespace velmora
