#pragma once

// The parts of the home dashboard: the balance card, the figures, the quick
// actions, the services grid and the last-14-days card. Only HomeScreen
// makes them.

#include "ui/common/load_view.h"
#include "ui/common/tap_frame.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QStackedWidget;

namespace velmora {

class FitLabel;

namespace home {

// An icon over a label of at most two lines (cut with an ellipsis) on a card
// that acts on a tap: a quick action (the icon in a tinted circle) or a tile
// of the services grid (a little taller than wide).
class ActionTile : public TapFrame {
    Q_OBJECT

public:
    enum class Kind { quick, service };

    ActionTile(Kind kind, QString icon, QString label, std::function<void()> action, QWidget *parent = nullptr);

    const QString &label() const { return _label; }
    const QString &iconName() const { return _icon; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Kind _kind;
    QString _icon;
    QString _label;
};

// The balance on a navy card: the current balance, what may be withdrawn,
// and what is on hold with the day it is released.
class BalanceCard : public QFrame {
    Q_OBJECT

public:
    explicit BalanceCard(const QJsonObject &balance, QWidget *parent = nullptr);
};

// A small pale label of `labelKey` over a white value, on the balance card;
// named "balance_" and the key.
class BalanceLine : public QWidget {
    Q_OBJECT

public:
    BalanceLine(const QString &labelKey, const QString &value, QWidget *parent = nullptr);

    QLabel *valueLabel() const { return _value; }

private:
    QLabel *_value = nullptr;
};

// The figures of today or this month: the label with its icon, the amount
// and the count of payments; larger on the wide page. Named "stat_" and the key.
class Stat : public QFrame {
    Q_OBJECT

public:
    Stat(const QString &labelKey, const QString &icon, const QJsonObject &figures, bool wide, QWidget *parent = nullptr);
};

// The quick actions the member may use, in one row of equal cards.
class Quick : public QWidget {
    Q_OBJECT

public:
    explicit Quick(QWidget *parent = nullptr);

    QList<ActionTile *> tiles() const;
};

// The grid of further services, each tile shown by the member's permissions
// and account type; `area` ("personal" or "merchant") places the help page.
class Services : public QWidget {
    Q_OBJECT

public:
    explicit Services(const QString &area, QWidget *parent = nullptr);

    QList<ActionTile *> tiles() const;
};

// Money received on each of the last 14 days: the total and a bar chart.
// Loads "reports" when made and whenever the data-change counter moves (not
// on a change of language); a failure leaves the days it had, or none, and
// says nothing.
class Last14 : public QWidget {
    Q_OBJECT

public:
    explicit Last14(QWidget *parent = nullptr);

    // The days of the last reply; nothing until the first reply or failure.
    const std::optional<QList<QJsonObject>> &days() const { return _days; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> _load();
    void _render();

    std::optional<QList<QJsonObject>> _days;
    LoadOrder _order;
    QLabel *_title = nullptr;
    FitLabel *_total = nullptr;
    QStackedWidget *_chartSlot = nullptr;
    QWidget *_waiting = nullptr;
};

} // namespace home

} // namespace velmora
