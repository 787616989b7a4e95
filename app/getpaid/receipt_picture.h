#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <utility>

class QPushButton;

namespace velmora {

class Busy;

// One received payment as a receipt card, saved as a PNG 1080 pixels wide
// that the member can send to the customer.
class ReceiptPictureScreen : public QWidget {
    Q_OBJECT

public:
    explicit ReceiptPictureScreen(QJsonObject payment, QWidget *parent = nullptr);

    // The phone number as shown: a Tanzanian number of 10 digits (or 12 from
    // 255) as its first four digits of the 0-form, " *** " and its last three;
    // any other text unchanged. Public for its table test.
    static QString _maskPhone(const QString &text);
    // The name proposed to the save-as dialog: "Velmora-receipt-", the
    // receipt's "code" (else the "reference", else nothing) reduced to
    // letters, digits, ".", "-" and "_", then ".png".
    static QString _fileName(const QJsonObject &payment);
    // The card's detail lines (label, value) in the app's language, without
    // the lines whose value is empty.
    static QList<std::pair<QString, QString>> _details(const QJsonObject &payment);

    QWidget *card() const { return _card; }
    QPushButton *shareButton() const { return _shareButton; }

private:
    // Renders the card at 1080 pixels wide and hands the PNG to the save-as dialog.
    QCoro::Task<> _share();

    QJsonObject _payment;
    QWidget *_card = nullptr;
    QPushButton *_shareButton = nullptr;
    Busy *_busy = nullptr;
};

// Pushes the receipt picture of `payment` on the navigator of `context`;
// completes when that page closes.
QCoro::Task<> openReceiptPicture(QWidget *context, QJsonObject payment);

} // namespace velmora
