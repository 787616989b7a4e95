#pragma once

#include "ui/common/form_save.h"
#include "ui/common/load_view.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPushButton;

namespace velmora {

class Busy;
class GlyphView;

// The two-step sign-in page: whether it is on, turning it on (the setup
// page), new backup codes, and turning it off (the turn-off sheet).
class TwoStepScreen : public QWidget {
    Q_OBJECT

public:
    explicit TwoStepScreen(QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    // Whether it answered (also when the page went or a newer load overtook it).
    QCoro::Task<bool> _load();
    void _turnOn();
    QCoro::Task<> _newCodes();
    QCoro::Task<> _turnOff();
    void _render();
    void _present();

    // After a finished setup: the codes over the window, then the page's
    // reload while it is still there, then the member's record in every case.
    // Without codes (the enable got no answer) the page says the codes may
    // have been replaced instead.
    static QCoro::Task<> _afterSetup(QPointer<QWidget> window, QPointer<TwoStepScreen> page,
                                     std::optional<QStringList> codes);
    // The outcome of a change whose page is gone, over `window`: the
    // refusal in red, or without one that no answer came.
    static void tellOver(const QPointer<QWidget> &window, const std::optional<QString> &refusal);
    // A change of two-step sign-in got no answer: the status loads again,
    // and while it is on the page says the codes may have been replaced.
    QCoro::Task<> _maybeReplaced();

    std::optional<QJsonObject> _status; // the reply of GET "twofactor", as received
    std::optional<QString> _error;
    LoadOrder _order;
    bool _loading = true;
    bool _codesUnsure = false; // the codes may have been replaced without the member seeing them

    Busy *_newCodesBusy = nullptr;
    WriteControls _newCodesControls;
    Busy *_turnOffBusy = nullptr; // follows a turn-off on its way or being checked
    LoadView *_body = nullptr;
    GlyphView *_onIcon = nullptr;
    QLabel *_offIcon = nullptr;
    QLabel *_heading = nullptr;
    QLabel *_line = nullptr;
    QLabel *_required = nullptr;
    QLabel *_unavailable = nullptr;
    QLabel *_unsure = nullptr;
    QPushButton *_turnOnButton = nullptr;
    QPushButton *_newCodesButton = nullptr;
    QPushButton *_turnOffButton = nullptr;
};

// Asks the signed-in member for the account password in a small dialog over
// the whole window: the text as typed (possibly empty) on "continue" or Enter,
// nothing on "cancel", Escape or a click beside the dialog. It checks nothing;
// the caller sends it on. Each call starts with an empty field.
QCoro::Task<std::optional<QString>> askPassword(QWidget *context, QString title);

} // namespace velmora
