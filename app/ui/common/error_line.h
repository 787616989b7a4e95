#pragma once

#include <QString>

#include <optional>

class QLabel;
class QWidget;

namespace velmora {

// The red bold line of a form's error, named "error"; hidden while there is none.
QLabel *errorLine(QWidget *parent);
// Shows `error` in the line; nothing (or an empty text) hides it.
void showError(QLabel *line, const std::optional<QString> &error);

} // namespace velmora
