#pragma once

#include "ui/common/detail_page.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velmora {

// One invoice: its customer, total, state, what was paid and what is left,
// its terms, line items and payments, with its link to share or copy and,
// for a member who may manage it while it is neither paid nor cancelled,
// sending it (or a reminder) by SMS, recording money paid outside the
// service and cancelling it. One action at a time: its buttons stay disabled
// until the invoice has been reloaded after it.
class InvoiceScreen : public DetailPage {
    Q_OBJECT

public:
    explicit InvoiceScreen(QString id, QWidget *parent = nullptr);
    ~InvoiceScreen() override;

    // The last invoice loaded; none before the first.
    const std::optional<QJsonObject> &invoice() const { return object(); }

private:
    // Posts "id" then `extra` to `path`, says the outcome and reloads after a success.
    void _post(QString path, JsonBody extra = {});
    QCoro::Task<> _send();
    QCoro::Task<> _record();
    QCoro::Task<> _cancel();
    void _share();
    void _copy();
    void _show(const QJsonObject &invoice) override;
    void _renderItems(QVBoxLayout *rows, const QJsonObject &invoice);
    void _renderPayments(QVBoxLayout *rows, const QJsonObject &invoice);

    QLabel *_customer = nullptr;
    QLabel *_phone = nullptr;
    QLabel *_total = nullptr;
    QVBoxLayout *_pill = nullptr;
    QVBoxLayout *_lines = nullptr;
    QWidget *_actions = nullptr;
    QPushButton *_sendButton = nullptr;
    QPushButton *_recordButton = nullptr;
    QPushButton *_cancelButton = nullptr;
    QVBoxLayout *_items = nullptr;
    QVBoxLayout *_payments = nullptr;
};

} // namespace velmora
