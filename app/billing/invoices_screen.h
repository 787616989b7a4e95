#pragma once

#include <QJsonObject>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace velmora {

class PickChips;
class FloatingButton;
class InvoiceRows;
class LoadView;

// The business's invoices by state ("open" at first), under three figures:
// what is unpaid, what is overdue and what was paid this month. A row opens
// the invoice; the floating button, for members who may manage invoices,
// writes a new one. The list reloads after either page closes (the form:
// only after a save, whose message it shows).
class InvoicesScreen : public QWidget {
    Q_OBJECT

public:
    explicit InvoicesScreen(QWidget *parent = nullptr);
    ~InvoicesScreen() override;

    QString filter() const { return _filter; }
    // The last reply of a load, none before the first.
    const std::optional<QJsonObject> &reply() const { return _reply; }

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

    QString _filter = QStringLiteral("open");
    std::optional<QJsonObject> _reply;
    std::optional<QString> _error;
    bool _loading = true;

    InvoiceRows *_rows = nullptr;
    LoadView *_body = nullptr;
    QScrollArea *_scroll = nullptr;
    QVBoxLayout *_column = nullptr;
    QHBoxLayout *_stats = nullptr;
    PickChips *_chips = nullptr;
    QWidget *_list = nullptr;
    FloatingButton *_newButton = nullptr;
};

} // namespace velmora
