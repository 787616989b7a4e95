#pragma once

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

class QWidget;

namespace velmora {

// A new screen for a tab, shell item or route id; null for an id no screen
// has. The caller owns it and keeps its own permission rules.
QWidget *newScreen(const QString &id);

// Every id newScreen knows, in the order of its table.
QStringList screenIds();

// Opens the till as a page with a close button on the navigator nearest to
// `context` (from the desktop shell, the root navigator: the whole window)
// and completes after it has closed, when it also moves the data-change
// counter so that screens showing money reload.
QCoro::Task<> openTill(QWidget *context);

} // namespace velmora
