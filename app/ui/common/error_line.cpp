/*
 * Builds a form's error label, hidden at first, and shows or hides it with showError, which sets
 * the text and makes it visible only for a message that is present and not empty.
 */
#include "ui/common/error_line.h"

#include "ui/common/fonts.h"
#include "ui/common/theme.h"

#include <QLabel>

namespace velmora {

QLabel *errorLine(QWidget *parent)
{
    auto *line = new QLabel(parent);
    line->setObjectName(QStringLiteral("error"));
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setFont(bodyFont(14, QFont::Bold));
    setTextTone(line, TextTone::failed);
    line->hide();
    return line;
}

void showError(QLabel *line, const std::optional<QString> &error)
{
    line->setText(error.value_or(QString()));
    line->setVisible(error.has_value() && !error->isEmpty());
}

} // namespace velmora
