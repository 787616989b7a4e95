#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace velmora {

class DropDown;

// The months a statement can cover, from the "months" of GET "statements":
// the objects in the service's order (newest first), others skipped.
QList<QJsonObject> statementMonths(const QJsonObject &reply);
// A month's key as the service sent it, to be sent back unchanged.
QString monthKey(const QJsonObject &month);

// A month drop-down under its label: one entry per month, its "label" shown
// (cut with an ellipsis when too long) with a calendar icon, its key behind it.
class MonthField : public QWidget {
    Q_OBJECT

public:
    MonthField(const QString &labelKey, QWidget *parent = nullptr);

    // Lists `months` (oldest first when asked) with `chosen` selected.
    void present(const QList<QJsonObject> &months, const std::optional<QString> &chosen, bool oldestFirst = false);
    DropDown *dropDown() const { return _dropDown; }

signals:
    // A member's choice, never a selection made by present().
    void chosen(const QString &key);

private:
    QLabel *_label = nullptr;
    DropDown *_dropDown = nullptr;
};

} // namespace velmora
