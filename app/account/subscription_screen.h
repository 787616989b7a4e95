#pragma once

#include "ui/common/list_page.h"

#include <QColor>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace velmora {

class LoadView;
class Pill;
class SegmentedBar;

// This month's usage against the plan's limit: a rounded bar 8 high on the
// theme's track, filled to `fraction` in `color`.
class UsageBar : public QWidget {
    Q_OBJECT

public:
    explicit UsageBar(QWidget *parent = nullptr);

    void set(qreal fraction, QColor color);
    qreal fraction() const { return _fraction; }
    QColor color() const { return _color; }

    QSize sizeHint() const override { return {120, 8}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal _fraction = 0;
    QColor _color;
};

// The business's plan: the current plan with its end and this month's
// usage, the plans on offer by month or by year, and the billing history.
// Read only; plans are bought on the site.
class SubscriptionScreen : public QWidget {
    Q_OBJECT

public:
    explicit SubscriptionScreen(QWidget *parent = nullptr);

    // The colour of a history entry's status.
    static QColor statusColor(const QString &status);

    const std::optional<QJsonObject> &data() const { return _loaded.data; }
    bool yearly() const { return _yearly; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> _load();
    void _render();
    void _renderPlan(const QJsonObject &plan);
    void _renderPlans();
    void _renderHistory(const QList<QJsonObject> &history);
    QWidget *_planCard(const QJsonObject &plan);

    LoadedReply _loaded;
    bool _yearly = false;

    LoadView *_body = nullptr;
    QLabel *_name = nullptr;
    QHBoxLayout *_nameRow = nullptr;
    QPointer<Pill> _kind;
    QLabel *_ends = nullptr;
    QLabel *_usage = nullptr;
    QLabel *_noLimit = nullptr;
    UsageBar *_bar = nullptr;
    QLabel *_reached = nullptr;
    SegmentedBar *_period = nullptr;
    QVBoxLayout *_plansSlot = nullptr;
    QPointer<QWidget> _plans;
    QVBoxLayout *_historySlot = nullptr;
    QPointer<QWidget> _history;
};

} // namespace velmora
