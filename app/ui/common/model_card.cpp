/*
 * Shows a model's rows through a ModelRows, or a muted empty text in its place, inside a frame
 * named "card". The constructor builds both widgets, and _sync picks which of them shows from the
 * model's row count, once at the start and again after each model reset.
 */
#include "ui/common/model_card.h"

#include "ui/common/bind_text.h"
#include "ui/common/model_rows.h"
#include "ui/common/theme.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemModel>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

ModelCard::ModelCard(QAbstractItemModel *model, QAbstractItemDelegate *delegate, std::function<void(int)> onTap,
                     const QString &emptyKey, const QString &emptyName, int indent, QWidget *parent)
    : QFrame(parent), _model(model)
{
    setObjectName(QStringLiteral("card"));
    // The card takes ownership of the delegate, so it is deleted with the card.
    delegate->setParent(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(0);
    _rows = new ModelRows(model, delegate, std::move(onTap), this);
    // Lines between the rows, starting `indent` from the left.
    _rows->setLines(ModelRows::Lines::between, indent);
    column->addWidget(_rows);
    _empty = new QLabel(this);
    _empty->setObjectName(emptyName);
    _empty->setTextFormat(Qt::PlainText);
    _empty->setWordWrap(true);
    _empty->setContentsMargins(20, 20, 20, 20);
    setMuted(_empty);
    bindText(_empty, emptyKey);
    column->addWidget(_empty);
    // Only a reset re-checks the row count here.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { _sync(); });
    _sync();
}

void ModelCard::_sync()
{
    const bool any = _model->rowCount() > 0;
    _rows->setVisible(any);
    _empty->setVisible(!any);
}

} // namespace velmora
