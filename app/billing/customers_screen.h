#pragma once

#include "ui/common/load_view.h"

#include <QJsonObject>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace velmora {

class Busy;
class CustomerRows;

// The people who have paid the business, with how often and how much, found
// by name or phone as the search field is typed in. A customer opens a sheet
// with their figures, a call and a WhatsApp link, and for members who may
// manage customers the switch between active and inactive.
class CustomersScreen : public QWidget {
    Q_OBJECT

public:
    explicit CustomersScreen(QWidget *parent = nullptr);
    ~CustomersScreen() override;

    // The last reply of a load, none before the first.
    const std::optional<QJsonObject> &reply() const { return _reply; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> _load();
    QCoro::Task<> _open(QJsonObject customer);
    // Posts the change and reloads after it without waiting; asks nothing
    // and keeps no busy state (the sheet is gone by then).
    QCoro::Task<> _setStatus(QJsonObject customer, QString status);
    // The rows' table (desktop shell) or card (narrow), in the current language.
    void _buildList();
    void _render();

    std::optional<QJsonObject> _reply;
    std::optional<QString> _error;
    Busy *_acting = nullptr; // one posting action at a time; the next waits its turn
    LoadOrder _order;
    bool _loading = true;

    CustomerRows *_rows = nullptr;
    LoadView *_body = nullptr;
    QVBoxLayout *_column = nullptr;
    QLineEdit *_search = nullptr;
    QLabel *_summary = nullptr;
    QWidget *_list = nullptr;
};

} // namespace velmora
