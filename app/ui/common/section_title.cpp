/*
 * A heading row whose label takes all spare width, which pushes an optional trailing widget to the
 * right edge.
 */
#include "ui/common/section_title.h"

#include "ui/common/fonts.h"

#include <QHBoxLayout>
#include <QLabel>

namespace velmora {

SectionTitle::SectionTitle(QString title, QWidget *trailing, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 8);
    row->setSpacing(8);
    _title = new QLabel(title, this);
    _title->setTextFormat(Qt::PlainText);
    _title->setFont(headingFont(17));
    _title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(_title, 1);
    // The layout reparents the trailing widget into this row; a null one leaves the heading alone.
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
}

} // namespace velmora
