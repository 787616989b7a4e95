#pragma once

#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

class QPainter;

namespace velmora {

// A plan's colour by its "status": green once completed, amber when late,
// grey when collected, cancelled or expired, blue for any other word.
QColor partColor(const QString &status);

// What a plan's progress bar shows: "paid" over "total" (each 0 when
// absent), clamped to 0..1 and 0 without a total above 0; green once full,
// blue below; under the bar the paid and the total, and what is left.
struct PartProgress {
    double fraction = 0;
    QColor fill;
    QString paidOfTotal; // "TSh 50,000 / TSh 120,000"
    QString left;        // "Left: TSh 70,000", in the app's language

    static PartProgress of(const QJsonObject &plan);
    // The bar and the line under it, at any width.
    static int height();
    void paint(QPainter *painter, const QRect &box, const QColor &text, const QColor &muted) const;
};

// A plan's progress as a view (the plan sheet); its texts follow the language.
class Progress : public QWidget {
    Q_OBJECT

public:
    explicit Progress(QJsonObject plan, QWidget *parent = nullptr);

    const PartProgress &shown() const { return _shown; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QJsonObject _plan;
    PartProgress _shown;
};

// The plans of one list reply, one row each, in the reply's order.
class PlanRows : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        SubtitleRole = Qt::UserRole + 1, // "name · phone"
        StatusLabelRole,                 // "status_label"
        StatusColorRole,                 // partColor of "status"
    };

    explicit PlanRows(QObject *parent = nullptr);

    void setPlans(QList<QJsonObject> plans);
    // The plan as the reply sent it; empty out of range.
    QJsonObject plan(int row) const;
    // Its progress in the app's language now.
    PartProgress progress(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<QJsonObject> _plans;
};

// A plan's card: the item in bold with its status Pill at the end, the
// customer's name and phone (muted), then its progress. Reads a PlanRows.
class PlanCardPainter : public QAbstractItemDelegate {
    Q_OBJECT

public:
    explicit PlanCardPainter(const PlanRows *rows, QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    const PlanRows *_rows;
};

} // namespace velmora
