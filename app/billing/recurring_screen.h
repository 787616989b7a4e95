#pragma once

#include "ui/common/chip_list_page.h"

class QLabel;

namespace velmora {

class RecurringRows;

// The recurring plans by status ("active" at first) under the month's
// figures: running plans, what is still due and what came in, and the
// payments missed. A row opens the plan, and the list reloads whenever its
// page closes; the floating button, for members who may manage plans, sets
// up a new one, after which the "pending" plans show (also when the member
// left its form while it was being saved and the answer came).
class RecurringScreen : public ChipListPage {
    Q_OBJECT

public:
    explicit RecurringScreen(QWidget *parent = nullptr);
    ~RecurringScreen() override;

private:
    QWidget *_makeList(std::function<void(int)> open) override;
    void _takeItems(const QList<QJsonObject> &items) override;
    void _showFigures(const QJsonObject &stats) override;
    QWidget *_detail(int row) override;
    QCoro::Task<> _create() override;
    // After the member left the new plan's form while it was being saved:
    // the "pending" plans show once it was made, or perhaps made.
    void _showPendingOnceMade();
    QCoro::Task<bool> _written() override;

    RecurringRows *_rows = nullptr;
    QWidget *_stats = nullptr;
    QLabel *_missed = nullptr;
    bool _pendingOnceMade = false;
};

} // namespace velmora
