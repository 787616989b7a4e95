#pragma once

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

namespace velmora {

// Opens one payment's detail by its id: a dialog in the desktop shell, a
// bottom sheet otherwise. Completes when it is closed, also by an accepted
// refund request.
QCoro::Task<> showPayment(QWidget *context, QString id);

// The detail under a header with its title and a close button that runs
// `close`; it fills its space (the wide list's side panel, the dialog).
class PaymentPanel : public QWidget {
    Q_OBJECT

public:
    PaymentPanel(QString id, std::function<void()> close, QWidget *parent = nullptr);

    const QString &id() const { return _id; }

private:
    QString _id;
};

// The mobile-money network of a Tanzanian phone number ("M-Pesa", ...), or
// "" when its prefix names none.
QString networkOf(const QString &phone);

} // namespace velmora
