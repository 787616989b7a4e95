#pragma once

#include <QJsonObject>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace velmora {

class FloatingButton;
class LoadView;
class PickChips;
class RecurringRows;

// The recurring plans by status ("active" at first) under the month's
// figures: running plans, what is still due and what came in, and the
// payments missed. A row opens the plan, and the list reloads whenever its
// page closes; the floating button, for members who may manage plans, sets
// up a new one, after which the "pending" plans show.
class RecurringScreen : public QWidget {
    Q_OBJECT

public:
    explicit RecurringScreen(QWidget *parent = nullptr);
    ~RecurringScreen() override;

    QString filter() const { return _filter; }
    // The last list reply, none before the first.
    const std::optional<QJsonObject> &data() const { return _data; }

protected:
    void changeEvent(QEvent *event) override;

private:
    // Replies are applied in the order they arrive.
    QCoro::Task<> _load();
    QCoro::Task<> _create();
    QCoro::Task<> _open(int row);
    void _choose(const QString &filter);
    // The rows' table (desktop shell) or card (narrow), in the current language.
    void _buildList();
    void _render();

    QString _filter = QStringLiteral("active");
    std::optional<QJsonObject> _data;
    std::optional<QString> _error;
    bool _loading = true;

    RecurringRows *_rows = nullptr;
    LoadView *_body = nullptr;
    QVBoxLayout *_column = nullptr;
    QWidget *_stats = nullptr;
    QLabel *_missed = nullptr;
    PickChips *_chips = nullptr;
    QWidget *_list = nullptr;
    FloatingButton *_newButton = nullptr;
};

} // namespace velmora
