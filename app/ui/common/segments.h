#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <utility>

class QToolButton;

namespace velmora {

// A few short choices side by side, exactly one checked (SW | EN): each a
// value and the text it shows, its button named `namePrefix` and the value.
class Segments : public QWidget {
    Q_OBJECT

public:
    Segments(const QList<std::pair<QString, QString>> &choices, const QString &namePrefix, QWidget *parent = nullptr);

    void setSelected(const QString &value);
    QToolButton *segment(const QString &value) const;

signals:
    // After each click on a segment, the checked one included.
    void picked(const QString &value);

private:
    QList<std::pair<QString, QToolButton *>> _segments;
};

} // namespace velmora
