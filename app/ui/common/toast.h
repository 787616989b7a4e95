#pragma once

#include "core/api_exception.h"

#include <QFrame>
#include <QString>
#include <QTimer>

#include <functional>

class QLabel;
class QPushButton;

namespace velmora {

// A message bar at the bottom of a top-level window. Only one is shown per
// window: a new one hides the one showing at once.
class Toast : public QFrame {
    Q_OBJECT

public:
    struct Options {
        bool error = false;
        bool floating = true; // a rounded bar with a margin, else full width at the edge
        QString actionLabel;  // with `action`: one button at the end
        std::function<void()> action;
        int duration = 4000;  // milliseconds
    };

    // Shows the bar over the top-level window of `context`; null when there is none.
    static Toast *open(QWidget *context, const QString &message, Options options);

    // Hides and releases every bar shown over `window`.
    static void hideAll(QWidget *window);

    QString message() const;
    bool isError() const { return _options.error; }
    QPushButton *actionButton() const { return _action; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Toast(QWidget *window, const QString &message, Options options);
    void _place();
    void _dismiss();

    Options _options;
    QLabel *_text = nullptr;
    QPushButton *_action = nullptr;
    QTimer _timer;
};

// A bar shown while `widget` is visible and where the bar would go rises
// above it: for the buttons at the bottom of a page that fills the window
// (the till's keypad, Charge and Send), which a message must never cover.
// A bar without an action lets presses through in any case.
void keepToastsAbove(QWidget *widget);

// Opens a bar over the window of `context` once no modal dialog covers it:
// at once when none does, else once the dialog (and one opened right after
// it, a password after a question) has gone. For an outcome that comes late,
// which would be hidden under the dialog and gone by the time it closes.
void openUncovered(QWidget *context, const QString &message, Toast::Options options);

// A short floating message at the bottom of the context's window; red with `error`.
void toast(QWidget *context, const QString &message, bool error = false);

// After a write: the reply's "message" as a toast (an empty one when it has
// none), or the failure's text in red, or nothing when the failure signed
// the member out. True when the call succeeded.
bool toastResult(QWidget *context, const ApiResult &reply);

// Whether a write ended without an answer of the service's own (no
// connection, a broken exchange, the deadline, or a reply that is not its
// JSON, as a gateway's page): the service may have acted on it all the same, so
// the screen loads again at once what the write changes, and the member sees
// what the service took before trying again.
bool outcomeUnknown(const ApiResult &reply);

// Tells the member, in red over the context's window, that a write got no
// answer and may have been done, and that what the service has is shown now.
void toastUnknown(QWidget *context);

// toastResult (the unknown-outcome text in place of the failure's when no
// answer came), then whether the caller loads again what the write changes:
// after a success, and after a failure whose outcome is unknown.
bool toastWrite(QWidget *context, const ApiResult &reply);

} // namespace velmora
