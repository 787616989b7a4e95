#pragma once

#include <QFrame>
#include <QList>
#include <QString>

class QLabel;
class QVBoxLayout;

namespace velmora {

// A card of rows one under the other, thin lines between them, or the muted
// text of `emptyKey` (again after each language change) while it has none.
class RowCard : public QFrame {
    Q_OBJECT

public:
    explicit RowCard(const QString &emptyKey, QWidget *parent = nullptr);

    // Replaces every row with these, in order; the card owns them.
    void setRows(const QList<QWidget *> &rows);
    QList<QWidget *> rows() const { return _rows; }
    QLabel *emptyLabel() const { return _empty; }

private:
    QVBoxLayout *_column = nullptr;
    QLabel *_empty = nullptr;
    QList<QWidget *> _rows;
    QList<QWidget *> _lines;
};

} // namespace velmora
