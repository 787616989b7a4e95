#pragma once

#include <QFrame>
#include <QString>

#include <functional>

class QAbstractItemDelegate;
class QAbstractItemModel;
class QLabel;

namespace velmora {

class ModelRows;

// The narrow form of a long list: a card of the model's rows painted by
// `delegate`, with thin lines between them `indent` from the left, or, while
// the model has no rows, the muted text of `emptyKey` (again after each
// language change) in a label named `emptyName`. The card owns the
// delegate, not the model.
class ModelCard : public QFrame {
    Q_OBJECT

public:
    ModelCard(QAbstractItemModel *model, QAbstractItemDelegate *delegate, std::function<void(int)> onTap,
              const QString &emptyKey, const QString &emptyName, int indent, QWidget *parent = nullptr);

    ModelRows *rows() const { return _rows; }
    QLabel *emptyLabel() const { return _empty; }

private:
    void _sync();

    QAbstractItemModel *_model;
    ModelRows *_rows = nullptr;
    QLabel *_empty = nullptr;
};

} // namespace velmora
