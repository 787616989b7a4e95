#pragma once

#include "money/statement_csv.h"
#include "ui/common/load_view.h"
#include "ui/common/text_lines.h"

#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QFont>
#include <QFontMetrics>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace velmora {

class Busy;
class ModelRows;
class MonthField;

// The movements of a month, the last of the reply's rows first.
class MovementRows : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { TypeRole = Qt::UserRole + 1, AtRole, AmountRole, BalanceRole };

    explicit MovementRows(QObject *parent = nullptr);
    // Replaces every row with those of the month reply `month`.
    void setMonth(const QJsonObject &month);

    int rowCount(const QModelIndex &parent = {}) const override;
    // The description as DisplayRole, then the roles above.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    struct Row {
        QString description, type, at;
        double amount, balance;
    };
    QList<Row> _rows;
};

// One movement as a row of the movements card: a tinted arrow badge (green
// in, red out), the description (two lines at most) over the type and the
// time, the signed amount over the balance at the end.
class MovementPainter : public QAbstractItemDelegate {
    Q_OBJECT

public:
    explicit MovementPainter(QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    struct Parts {
        QStringList title;
        QString subtitle, amount, balance;
        int start, startWidth, endWidth;
    };
    // The subtitle and the title's lines are made only for painting:
    // measuring needs only whether the title fits one line.
    Parts _parts(const QRect &rect, const QModelIndex &index, const QPaintDevice *device, bool painting) const;

    // Made once: thousands of rows are measured with them.
    QFont _titleFont, _subtitleFont, _amountFont, _balanceFont;
    QFontMetrics _title, _subtitle, _amount, _balance;
    mutable TextWidths _titleWidths, _amountWidths, _balanceWidths;
};

// The business's statement for one month of those the service offers: the
// opening and closing balance, money in and out, what is still waiting and
// the month's movements, saved as CSV or as an A4 PDF. The top bar leads to
// the verified statements.
class StatementsScreen : public QWidget {
    Q_OBJECT

public:
    explicit StatementsScreen(QWidget *parent = nullptr);
    ~StatementsScreen() override;

    // The month shown; it stays while another loads and when that fails
    // (its numbers as written are read only when a CSV is made).
    const std::optional<StatementMonth> &month() const { return _month; }
    // The month the field names: the one asked for while it loads, then the
    // one shown.
    std::optional<QString> chosen() const { return _chosen; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> _loadMonths();
    // Loads may overlap: the answer to the month asked for last is shown.
    QCoro::Task<> _load();
    QCoro::Task<> _share(bool pdf);
    // Both exports on only while no file is made and the shown month is the chosen one.
    void _renderExports();
    // "Velmora-statement-" and the loaded month's key.
    QString _fileName() const;
    void _render();

    QList<QJsonObject> _months;
    std::optional<QString> _chosen;
    // Its numbers as written are left empty: the CSV reads them from `_body`.
    std::optional<QString> _shown; // the month key the shown figures were asked for
    std::optional<StatementMonth> _month;
    QByteArray _monthBody;
    std::optional<QString> _error;
    bool _loading = true;
    LoadOrder _order;
    // The PDF's and the CSV's busy flags; either disables both buttons.
    Busy *_exporting = nullptr;
    Busy *_exportingCsv = nullptr;

    LoadView *_body = nullptr;
    QWidget *_list = nullptr;
    QLabel *_empty = nullptr;
    MonthField *_monthField = nullptr;
    QList<QLabel *> _figures;
    QLabel *_waiting = nullptr;
    QPushButton *_pdf = nullptr;
    QPushButton *_csvButton = nullptr;
    QProgressBar *_progress = nullptr;
    MovementRows *_rows = nullptr;
    ModelRows *_movements = nullptr;
    QLabel *_noMovements = nullptr;
};

} // namespace velmora
