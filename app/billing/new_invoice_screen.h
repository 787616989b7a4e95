#pragma once

#include "ui/common/form_save.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace velmora {

class Busy;
class SegmentedBar;
class SwitchTile;
class TextField;
class Tile;

// The form of a new invoice: the customer, up to 30 line items with their
// running total, the due date (a week ahead at first), part payments (with
// the smallest part, `minimum` as its hint), reminders, the customer's
// language, notes and whether to send it now. It checks nothing itself: a
// save posts it, and the form closes with the service's message (closePage)
// or shows the refusal above its button, every field kept. `list`, the list
// of invoices that opened it, is loaded again after a save and waited for
// before the save is free again or said to be checked.
class NewInvoiceScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxItems = 30;

    explicit NewInvoiceScreen(double minimum, QObject *list = nullptr, QWidget *parent = nullptr);
    ~NewInvoiceScreen() override;

    QDate dueDate() const { return _due.date(); }
    QString language() const { return _language; }
    // The sum of the items' totals, as its decimal digits (exact, however large).
    QString totalDigits() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void _addItem();
    void _removeItem(QWidget *item);
    QCoro::Task<> _pickDate();
    QCoro::Task<> _save();
    void _render();

    double _minimum;
    QList<QWidget *> _items;
    QDateTime _due;
    QString _language;

    QPointer<QObject> _list;
    Busy *_busy = nullptr;
    WriteControls _controls;
    TextField *_name = nullptr;
    TextField *_phone = nullptr;
    TextField *_email = nullptr;
    QVBoxLayout *_itemColumn = nullptr;
    QPushButton *_add = nullptr;
    QLabel *_total = nullptr;
    Tile *_dueRow = nullptr;
    SwitchTile *_partPayments = nullptr;
    TextField *_minPart = nullptr;
    SwitchTile *_reminders = nullptr;
    SegmentedBar *_languages = nullptr;
    QLabel *_notesLabel = nullptr;
    QPlainTextEdit *_notes = nullptr;
    SwitchTile *_sendNow = nullptr;
    QLabel *_errorLabel = nullptr;
};

} // namespace velmora
