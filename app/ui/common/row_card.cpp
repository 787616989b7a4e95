/*
 * A framed column of rows given by the caller, with one-pixel dividers between them and a muted
 * empty label that shows only while there are no rows. setRows deletes the previous rows and
 * dividers before taking the new ones, so the card owns whatever it shows.
 */
#include "ui/common/row_card.h"

#include "ui/common/bind_text.h"
#include "ui/common/fonts.h"
#include "ui/common/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

RowCard::RowCard(const QString &emptyKey, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("card"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(4, 4, 4, 4);
    _column->setSpacing(0);
    _empty = new QLabel(this);
    _empty->setObjectName(QStringLiteral("empty"));
    _empty->setTextFormat(Qt::PlainText);
    _empty->setWordWrap(true);
    _empty->setFont(bodyFont(14));
    _empty->setContentsMargins(16, 16, 16, 16);
    setMuted(_empty);
    bindText(_empty, emptyKey);
    _column->addWidget(_empty);
}

void RowCard::setRows(const QList<QWidget *> &rows)
{
    // Deleting the old rows and dividers also takes them out of the layout, so the new ones are
    // added after the empty label.
    qDeleteAll(_rows);
    qDeleteAll(_lines);
    _rows = rows;
    _lines.clear();
    for (qsizetype i = 0; i < _rows.size(); ++i) {
        // A divider comes before every row except the first.
        if (i > 0) {
            auto *line = new QFrame(this);
            line->setFixedHeight(1);
            line->setAttribute(Qt::WA_StyledBackground);
            setLook(line, QStringLiteral("divider"));
            _lines << line;
            _column->addWidget(line);
        }
        // Reparenting gives the card ownership. show() is needed because a widget reparented under
        // an already visible parent stays hidden.
        _rows[i]->setParent(this);
        _column->addWidget(_rows[i]);
        _rows[i]->show();
    }
    _empty->setVisible(_rows.isEmpty());
}

} // namespace velmora
