#pragma once

#include "ui/common/detail_page.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velmora {

// One recurring plan: what it is for, its amount and schedule, its status
// with the dates and payment counts, its customer's page to share or copy,
// the WhatsApp invitation when the service offers one, and, for a member who
// may manage it, the actions its status allows (invite, pause, resume,
// stop). One action at a time: the buttons stay disabled until the plan has
// been loaded again after it.
class PlanScreen : public DetailPage {
    Q_OBJECT

public:
    explicit PlanScreen(QString id, QWidget *parent = nullptr);
    ~PlanScreen() override;

    // The "plan" of the last reply; none before the first.
    const std::optional<QJsonObject> &plan() const { return object(); }

private:
    // Asks first for everything but "resume", then posts the action and
    // reloads after a success.
    QCoro::Task<> _act(QString action);
    void _share();
    void _copy();
    void _show(const QJsonObject &plan) override;
    void _renderDues(const QJsonObject &plan);

    QLabel *_description = nullptr;
    QLabel *_amount = nullptr;
    QLabel *_frequency = nullptr;
    QVBoxLayout *_pill = nullptr;
    QVBoxLayout *_lines = nullptr;
    QWidget *_pending = nullptr;
    QPushButton *_whatsApp = nullptr;
    QWidget *_actions = nullptr;
    QVBoxLayout *_dues = nullptr;
};

} // namespace velmora
