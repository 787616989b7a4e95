#pragma once

// The pieces of the withdrawal screen that only its own files use: the form
// with its rules, the confirmation sheet, the history, and the payout-account
// and automatic-payout cards. Each is built from the reply of GET "withdraw".

#include "core/velmora_api.h"
#include "ui/common/error_line.h"
#include "ui/common/form_save.h"
#include "ui/common/sheet.h"
#include "ui/common/wait.h"

#include <QFrame>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace velmora {

class Busy;
class ChoiceChips;
class PasswordField;
class SwitchTile;
class TextField;
class Tile;

namespace withdraw {

// An object field of the reply; nothing when it is absent or no object.
std::optional<QJsonObject> objectField(const QJsonObject &reply, const char *key);
// Whether the reply offers payouts to mobile wallets ("mobile_methods" has entries).
bool offersMobile(const QJsonObject &reply);
// A heading of a sheet in heading type, the text of `key`.
QLabel *sheetTitle(const QString &key, QWidget *parent);
// The column of `sheet` (20 at the sides and below, 12 between) with its
// heading, the text of `titleKey`, and under it, when `textKey` is given, a
// muted wrapping text of that key.
QVBoxLayout *sheetColumn(QWidget *sheet, const QString &titleKey, const QString &textKey = {});
// The field of a mobile-money number, with the hint's example.
TextField *phoneField(QWidget *parent);

// Where a payout to a bank goes: the drop-down of the reply's "banks" (each
// "name" shown for its "code"), the account number and the account name.
// The chosen bank and what was typed stay across fresh replies.
class BankFields : public QWidget {
    Q_OBJECT

public:
    explicit BankFields(QWidget *parent = nullptr);

    void present(const QJsonObject &reply);
    // The chosen bank's code, "" before one is chosen.
    QString code() const { return _code; }
    // The chosen bank's name among the banks of the last reply.
    QString bankName() const;
    // The account number and name, trimmed.
    QString number() const;
    QString name() const;

signals:
    void chosen();

private:
    QComboBox *_bank = nullptr;
    TextField *_number = nullptr;
    TextField *_name = nullptr;
    QString _code;
    QList<std::pair<QString, QString>> _banks; // name, code
};

// The end of a sheet that asks for the account password: the field, the red
// error line and the full-width main button with the text of `buttonKey`.
// Enter in the field and the button both run `send`, which takes the busy
// flag's hold itself.
struct PasswordEnd {
    PasswordField *password = nullptr;
    QLabel *error = nullptr;
    QPushButton *button = nullptr;
};
PasswordEnd addPasswordEnd(QVBoxLayout *column, Busy *busy, const QString &buttonKey, const std::function<void()> &send);

// Begins the action of a password sheet: "enter_password" as `error` and
// false when the field is empty; else `error` cleared and the password
// exactly as typed in `password` (the write takes the hold itself).
bool passwordGiven(const PasswordField *field, std::optional<QString> &error, QString &password);

// The end of a sheet's request: when the service took it the sheet closes
// with its FormOutcome (true), as it does when no answer came, after saying
// so (true); after a refusal `error` says why (false).
bool closeOnSuccess(const ApiResult &reply, const SheetHandle &handle, std::optional<QString> &error);

// What shows the money's figures that the write `key` changes, for a sheet
// opened from `from`: the first of `from` and the widgets around it that
// the app's writes load again for it (the withdrawal page), or none.
QObject *figuresOf(QWidget *from, const QString &key);

// Opens `builder`'s sheet from `card`; when the sheet closes with its
// outcome and the card is still shown, toasts the service's message (after
// a success) and runs `changed`. A sheet closed any other way changes nothing.
QCoro::Task<> changeInSheet(QWidget *card, SheetBuilder builder, std::function<void()> changed);

// The withdrawal form: the amount with its fee, where the money goes, the
// note, and the button that checks all of it and opens the confirmation.
// It keeps what was typed and chosen across reloads of the reply.
class Form : public QFrame {
    Q_OBJECT

public:
    // `done` runs after an accepted withdrawal, once its dialog has closed.
    Form(QJsonObject reply, std::function<void()> done, QWidget *parent = nullptr);

    // A fresh reply: the choices follow it, what the member typed and chose stays.
    void setReply(const QJsonObject &reply);
    // After an accepted withdrawal: the amount and the note are emptied.
    void clearAmountAndNote();
    // Held while a withdrawal runs, or is on its way or being checked.
    Busy *busy() const { return _busy; }

    // The amount's digits 0 to 9 read as a number; 0 without any. A digit
    // string too long for a number reads as the largest one, never less.
    double _value() const;
    std::optional<QJsonObject> _instantInfo() const;
    // Whether this withdrawal goes by "Send now".
    bool _instantOn() const;
    // The fee of `amount`, between 0 and the amount.
    double _fee(double amount) const;
    // The first problem of the form, or nothing.
    std::optional<QString> _check() const;
    QCoro::Task<> _submit();

protected:
    void changeEvent(QEvent *event) override;

private:
    void _render();
    QString _label() const;
    JsonBody _request() const;

    QJsonObject _reply;
    std::function<void()> _done;
    QString _to;
    bool _wanted = false;
    std::optional<QString> _error;

    QLineEdit *_amount = nullptr;
    QLabel *_helper = nullptr;
    ChoiceChips *_chips = nullptr;
    Tile *_savedTile = nullptr;
    SwitchTile *_sendNow = nullptr;
    TextField *_phone = nullptr;
    BankFields *_bank = nullptr;
    TextField *_note = nullptr;
    QLabel *_errorLine = nullptr;
    QPushButton *_button = nullptr;
    QLabel *_buttonNote = nullptr;
    Busy *_busy = nullptr;
};

// Where an accepted withdrawal is reported, whatever became of its sheet:
// the form (emptied when still there), the window (its success dialog while
// signed-in screens show) and the done action (in the session it was sent in).
struct Acceptance {
    QPointer<Form> form;
    QPointer<QWidget> window;
    std::function<void()> done;
    // What shows the balance and the history it changes (the page).
    QPointer<QObject> view;
};

// Reports an accepted withdrawal with the service's `message`.
QCoro::Task<> withdrawalAccepted(Acceptance where, QString message);

// The confirmation of one withdrawal: what goes where, the account password,
// and the one request that sends it. Closes its sheet with the service's
// message once accepted; the acceptance reaches `where` in every case.
class Confirm : public QWidget {
    Q_OBJECT

public:
    Confirm(double amount, double fee, QString label, JsonBody request, bool instant, SheetHandle handle,
            Acceptance where, QWidget *parent = nullptr);

    QCoro::Task<> _send();

private:
    void _render();

    JsonBody _request;
    bool _instant;
    SheetHandle _handle;
    Acceptance _where;
    Busy *_busy = nullptr;
    WriteControls _controls;
    std::optional<QString> _error;
    PasswordField *_password = nullptr;
    QLabel *_errorLine = nullptr;
};

// The earlier withdrawals in one card; a tap on a row opens its detail.
QWidget *newHistory(const QList<QJsonObject> &records, QWidget *parent = nullptr);

// The saved payout account with "add" or "change" and "remove"; a change
// made in its sheet is toasted and `changed` runs.
class PayoutAccountCard : public QFrame {
    Q_OBJECT

public:
    PayoutAccountCard(std::function<void()> changed, QWidget *parent = nullptr);

    void present(const QJsonObject &reply);
    QCoro::Task<> _edit(bool remove = false);

protected:
    void changeEvent(QEvent *event) override;

private:
    void _render();

    QJsonObject _reply;
    std::function<void()> _changed;
    QLabel *_account = nullptr;
    QPushButton *_change = nullptr;
    QPushButton *_remove = nullptr;
};

// The automatic-payouts line; a tap opens its sheet, and a change made there
// is toasted and `changed` runs.
class AutoPayoutCard : public QFrame {
    Q_OBJECT

public:
    AutoPayoutCard(std::function<void()> changed, QWidget *parent = nullptr);

    void present(const QJsonObject &reply);
    QCoro::Task<> _open();

private:
    QJsonObject _reply;
    std::function<void()> _changed;
    Tile *_tile = nullptr;
};

} // namespace withdraw

} // namespace velmora
