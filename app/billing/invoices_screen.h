#pragma once

#include "ui/common/chip_list_page.h"

namespace velmora {

class InvoiceRows;

// The business's invoices by state ("open" at first), under three figures:
// what is unpaid, what is overdue and what was paid this month. A row opens
// the invoice; the floating button, for members who may manage invoices,
// writes a new one. The list reloads after either page closes (the form:
// only after a save, whose message it shows).
class InvoicesScreen : public ChipListPage {
    Q_OBJECT

public:
    explicit InvoicesScreen(QWidget *parent = nullptr);
    ~InvoicesScreen() override;

private:
    QWidget *_makeList(std::function<void(int)> open) override;
    void _takeItems(const QList<QJsonObject> &items) override;
    void _showFigures(const QJsonObject &stats) override;
    QWidget *_detail(int row) override;
    QCoro::Task<> _create() override;

    InvoiceRows *_rows = nullptr;
};

} // namespace velmora
