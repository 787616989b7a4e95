#pragma once

#include "ui/common/load_view.h"

#include <QJsonObject>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace velmora {

class SegmentedBar;

// The business's figures as the service computes them: the last 30 days,
// money received per day and per month, quarter or year, the networks, why
// payments failed, and totals since the start. Loads when opened, on a pull,
// F5, the refresh action and each change of period.
class ReportsScreen : public QWidget {
    Q_OBJECT

public:
    explicit ReportsScreen(QWidget *parent = nullptr);

    // "monthly" (at start), "quarterly" or "yearly".
    QString period() const { return _period; }
    // The reply shown; nothing before the first load succeeded.
    const std::optional<QJsonObject> &reply() const { return _reply; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> _load();
    void _render();
    void _body();
    QWidget *_lastDays(const QJsonObject &last30);
    QWidget *_periodCard();

    QString _period = QStringLiteral("monthly");
    std::optional<QJsonObject> _reply;
    std::optional<QString> _error;
    bool _loading = true;
    LoadOrder _order;

    LoadView *_view = nullptr;
    QScrollArea *_scroll = nullptr;
    QVBoxLayout *_column = nullptr;
    QWidget *_top = nullptr;    // the last 30 days, up to the title over the periods
    SegmentedBar *_periods = nullptr;
    QWidget *_bottom = nullptr; // from the period card to the end
};

} // namespace velmora
