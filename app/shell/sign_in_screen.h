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
    // The steps whose answer can be lost: the member may be signed in all the same.
    enum class Step : unsigned { login = 1, code = 2, google = 4 };
    // A question to app/me under way: what is said once it answered that
    // nobody is signed in here (that the answer was lost, or the refusal
    // that came after a lost answer on the same step).
    struct Check {
        Step step;
        std::optional<ApiException> refusal;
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

    // The code step the service asked for in a refusal of `step` with "two_factor".
    void _enterCodeStep(Step step, const ApiException &refusal);
    // Signs in with the reply's "user" (an object).
    void _accept(const ApiReply &reply);
    // A step that got no answer of the service's own may have signed the
    // member in all the same: nothing is said and nothing sent again until
    // app/me has said what this device is (_askWhoIsHere).
    QCoro::Task<> _answerLost(Step step);
    // A refusal of `step`: read at once, or, after a lost answer on the same
    // step, only once app/me has said that nobody is signed in.
    QCoro::Task<> _refused(Step step, ApiException refusal);
    void _readRefusal(Step step, const ApiException &refusal);
    QCoro::Task<> _checkWhoIsHere(Step step, std::optional<ApiException> refusal);
    // One question to app/me for the check under way; while it cannot be
    // reached, asked again after the writes' back-off.
    QCoro::Task<> _askWhoIsHere();
    // "Try again" while the check waits for its next try: asked at once.
    void _checkNow();
    bool _lostOn(Step step) const { return _lost & unsigned(step); }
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
    unsigned _lost = 0; // the steps whose answer was lost since they began
    std::optional<Check> _checking;
    bool _asking = false;     // app/me is asked now
    QTimer *_recheck = nullptr; // the next question to app/me
    std::size_t _tries = 0;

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
