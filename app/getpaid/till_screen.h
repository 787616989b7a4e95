#pragma once

#include "ui/common/wake_hold.h"

#include <QJsonObject>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace velmora {

class FitLabel;
class QrView;
class SaleSession;
class Spinner;

// The counter till: the member types the amount on a dark keypad or the
// keyboard and charges it; the till shows the sale's QR code to scan, can
// send a payment prompt to the customer's phone, follows the sale every 3
// seconds, and turns green and announces the payment once it is paid. It
// keeps the screen awake while it is open. openTill (core/screens.h) opens
// it over the whole window.
class TillScreen : public QWidget {
    Q_OBJECT

public:
    explicit TillScreen(QWidget *parent = nullptr);
    ~TillScreen() override;

    // The amount typed so far: decimal digits, never beginning with a zero.
    QString digits() const { return _digits; }
    SaleSession *session() const { return _session; }
    bool voiceOn() const { return _voiceOn; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    // Keys that no control of the till took reach the entry view's handler.
    void keyPressEvent(QKeyEvent *event) override;

private:
    // One keypad key: "0" to "9", "00" or "back".
    void _key(const QString &key);
    // The entry view's keyboard: whether the key was handled.
    bool _typed(const QKeyEvent &event);
    void _charge();
    void _prompt();
    void _newSale();
    QCoro::Task<> _toggleVoice();
    QCoro::Task<> _readVoice();
    void _announce(const QJsonObject &sale);
    void _close();
    qint64 _amount() const;
    void _render();
    void _show(QWidget *view);

    QWidget *_bar();
    QWidget *_entry();
    QWidget *_waiting();
    QWidget *_done();
    QWidget *_ended();

    WakeHold _awake;
    SaleSession *_session;
    QString _digits;
    bool _voiceOn = true;

    QToolButton *_voice = nullptr;
    QLabel *_business = nullptr;
    QStackedWidget *_views = nullptr;
    QWidget *_entryView = nullptr;
    QWidget *_saleView = nullptr;
    QWidget *_doneView = nullptr;
    QWidget *_endedView = nullptr;

    FitLabel *_amountText = nullptr;
    QLabel *_entryError = nullptr;
    QPushButton *_back = nullptr;
    QTimer *_backHeld = nullptr;
    bool _backCleared = false; // the held backspace has cleared the amount
    QPushButton *_chargeButton = nullptr;

    FitLabel *_charged = nullptr;
    QLabel *_feeNote = nullptr;
    QrView *_qr = nullptr;
    QLineEdit *_phone = nullptr;
    QPushButton *_send = nullptr;
    QLabel *_saleError = nullptr;
    QWidget *_messageRow = nullptr;
    QLabel *_message = nullptr;

    FitLabel *_paidAmount = nullptr;
    QLabel *_paidAt = nullptr;

    QLabel *_endedText = nullptr;
    QLabel *_endedMessage = nullptr;
};

// Waits until `till` has closed, then tells the state that data changed, so
// that screens showing money reload.
QCoro::Task<> followTill(TillScreen *till);

} // namespace velmora
