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

// The printable pay-here poster of the pay address `url` of `businessName`,
// a page to push.
QWidget *newPosterScreen(QString url, QString businessName);

// Opens the counter till over the whole window; completes after it has
// closed, once the state has been told that data changed.
QCoro::Task<> openTill(QWidget *context);

// Pushes a payment request page on the navigator of `context`; completes
// once that page has closed or been replaced, after the state has been told
// that data changed.
QCoro::Task<> openRequest(QWidget *context);

} // namespace velmora
