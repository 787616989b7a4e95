#pragma once

#include "core/api_exception.h"
#include "core/velmora_api.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace velmora {

class Brand;
class Busy;
class DeskGoogle;

// The screen shown while nobody is signed in: the identifier and password,
// then, when the service asks, a two-step code in a second step; the Google
// sign-in through the browser; links to the site's password reset and
// account opening; the language switch. Success ends in AppState::signedInAs.
class SignInScreen : public QWidget {
    Q_OBJECT

public:
    explicit SignInScreen(QWidget *parent = nullptr);
    // Stops the countdown and cancels a running Google attempt.
    ~SignInScreen() override;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // A text of the error box: translation keys (one paragraph each), or
    // the service's own words.
    struct Message {
        QStringList keys;
        QString text;
    };

    QCoro::Task<> _signIn();
    QCoro::Task<> _verify();
    QCoro::Task<> _resend();
    // (Re)starts the resend countdown at `seconds`.
    void _countdown(int seconds);
    void _openAccount();
    QWidget *_language();
    void _google();
    QCoro::Task<> _googleDesk();
    QCoro::Task<> _googleTrade(JsonBody body);

    // The code step the service asked for in a refusal with "two_factor".
    void _enterCodeStep(const ApiException &refusal);
    // Signs in with the reply's "user"; a reply without one counts as unreadable.
    void _accept(const ApiReply &reply);
    // A sign-in or code check that got no answer may have signed the member
    // in all the same: what this device is, asked before anything is said.
    QCoro::Task<> _askWhoIsHere();
    void _dropFocus();
    // The keyboard into the step shown, unless a field of it has it already.
    void _focusStep();
    void _render();

    QLineEdit *_identifier = nullptr;
    QLineEdit *_password = nullptr;
    QLineEdit *_code = nullptr;
    Busy *_busy = nullptr;      // a sign-in, code check or Google code exchange runs
    Busy *_resending = nullptr; // a request for a new code runs
    bool _hidden = true;
    std::optional<Message> _error;
    std::optional<QString> _method; // set while the code step shows
    QString _message;
    int _gap = 0;
    QTimer *_ticker = nullptr;
    QPointer<DeskGoogle> _attempt;

    Brand *_brand = nullptr;
    QWidget *_column = nullptr;
    QLabel *_title = nullptr;
    QLabel *_subtitle = nullptr;
    QLabel *_errorBox = nullptr;
    QWidget *_credentials = nullptr;
    QWidget *_codeStep = nullptr;
    QPushButton *_signInButton = nullptr;
    QPushButton *_confirmButton = nullptr;
    QWidget *_googleBlock = nullptr;
    QPushButton *_googleButton = nullptr;
    QWidget *_googleWaiting = nullptr;
    QPushButton *_resendButton = nullptr;
    QAction *_eye = nullptr;
};

} // namespace velmora
