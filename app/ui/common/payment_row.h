#pragma once

#include <QJsonObject>
#include <QWidget>

#include <functional>

class QLabel;

namespace velmora {

// One payment in a list: status circle, who paid, when and the status, where
// it came from, and the amount.
class PaymentRow : public QWidget {
    Q_OBJECT

public:
    explicit PaymentRow(QJsonObject payment, std::function<void()> onTap = {}, QWidget *parent = nullptr);

    // The title: "customer_name" trimmed, else "phone_number" trimmed, else "reference".
    static QString titleOf(const QJsonObject &payment);

    QLabel *titleLabel() const { return _title; }
    QLabel *subtitleLabel() const { return _subtitle; }
    QLabel *fromLabel() const { return _from; }
    QLabel *amountLabel() const { return _amount; }

protected:
    void changeEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The texts that depend on the language: when, and the status.
    void _render();

    QJsonObject _payment;
    std::function<void()> _onTap;
    QLabel *_title = nullptr;
    QLabel *_subtitle = nullptr;
    QLabel *_from = nullptr;
    QLabel *_amount = nullptr;
};

} // namespace velmora
