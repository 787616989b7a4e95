#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace velmora {

class BusyButton;
class PageBar;
class QrView;
class SaleSession;

// Asks a customer for a payment without the keypad: the member types the
// amount and a note and continues; then sends a payment prompt to the
// customer's phone, lets them scan the sale's QR code or shares its link,
// and follows the sale every 4 seconds until it is paid, when the page turns
// green. Before a sale exists its bar offers the till instead. openRequest
// (core/screens.h) pushes it; it is also the shell's "request" page.
class RequestScreen : public QWidget {
    Q_OBJECT

public:
    explicit RequestScreen(QWidget *parent = nullptr);
    ~RequestScreen() override;

    SaleSession *session() const { return _session; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void _create();
    void _prompt();
    void _again();
    // The bar's till action: over the whole window in the desktop shell, in
    // this page's place otherwise.
    void _tillMode();
    void _render();

    QWidget *_form();
    QWidget *_saleView();
    QWidget *_paid();

    SaleSession *_session;
    PageBar *_bar = nullptr;
    QToolButton *_tillAction = nullptr;
    QWidget *_formView = nullptr;
    QWidget *_saleBox = nullptr;
    QWidget *_paidView = nullptr;

    QLineEdit *_amount = nullptr;
    QLineEdit *_note = nullptr;
    QLabel *_noteCount = nullptr;
    QLabel *_formError = nullptr;

    QLabel *_charge = nullptr;
    QLabel *_saleNote = nullptr;
    QLabel *_feeNote = nullptr;
    QWidget *_statusBox = nullptr;
    QWidget *_actions = nullptr; // the prompt card, the QR card and cancel
    QLineEdit *_phone = nullptr;
    QLabel *_promptError = nullptr;
    BusyButton *_send = nullptr;
    QFrame *_qrCard = nullptr;
    QrView *_qr = nullptr;
    QPushButton *_newSale = nullptr;

    QLabel *_paidCharge = nullptr;
    QLabel *_paidLine = nullptr;
    QPushButton *_shareReceipt = nullptr;
};

} // namespace velmora
