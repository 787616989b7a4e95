#pragma once

#include "ui/common/form_save.h"
#include "ui/common/load_view.h"
#include "ui/common/sheet_record.h"

#include <QHash>
#include <QJsonObject>
#include <QPointer>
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
    // Whether it answered (also when the screen went or a newer load overtook it).
    QCoro::Task<bool> _load();
    QCoro::Task<> _open(QJsonObject customer);
    // Posts the change and says its outcome; asks nothing (the sheet is gone
    // by then, and its row held while the change is held).
    QCoro::Task<> _setStatus(QJsonObject customer, QString status);
    // The rows' table (desktop shell) or card (narrow), in the current language.
    void _buildList();
    void _render();

    std::optional<QJsonObject> _reply;
    std::optional<QString> _error;
    LoadOrder _order;
    bool _loading = true;

    CustomerRows *_rows = nullptr;
    LoadView *_body = nullptr;
    QVBoxLayout *_column = nullptr;
    QLineEdit *_search = nullptr;
    QLabel *_summary = nullptr;
    QWidget *_list = nullptr;
    SheetRecord _sheet; // the customer's sheet that is open, if one is
    // The status change of each customer (the sheet is gone when it is
    // sent): never twice while it is held.
    QHash<QString, WriteControls> _changes;
    WriteControls _controlsOf(const QString &key);
};

} // namespace velmora
