#pragma once

#include <QJsonObject>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velmora {

class Busy;
class LoadView;
class PageBar;

// One recurring plan: what it is for, its amount and schedule, its status
// with the dates and payment counts, its customer's page to share or copy,
// the WhatsApp invitation when the service offers one, and, for a member who
// may manage it, the actions its status allows (invite, pause, resume,
// stop). One action at a time: the buttons stay disabled until the plan has
// been loaded again after it.
class PlanScreen : public QWidget {
    Q_OBJECT

public:
    explicit PlanScreen(QString id, QWidget *parent = nullptr);
    ~PlanScreen() override;

    QString id() const { return _id; }
    // The "plan" of the last reply; none before the first.
    const std::optional<QJsonObject> &plan() const { return _plan; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> _load();
    // Asks first for everything but "resume", then posts the action and
    // reloads after a success.
    QCoro::Task<> _act(QString action);
    void _share();
    void _copy();
    void _render();
    void _renderDues(const QJsonObject &plan);

    QString _id;
    std::optional<QJsonObject> _plan;
    std::optional<QString> _error;
    bool _loading = true;

    Busy *_busy = nullptr;
    PageBar *_bar = nullptr;
    LoadView *_body = nullptr;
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
