#pragma once

#include <QFontMetricsF>
#include <QString>

#include <functional>

namespace velmora {

// What a painted text is, for the texts that must be shown whole.
enum class TextKind {
    text,   // a name, a description, a reference: may be cut
    money,  // an amount
    status, // the label of a status chip
    label,  // the label of a form or info row, a column heading, a button
};

// `text` cut with an ellipsis (at `mode`) to `width` in `metrics`, as a view
// paints it. A cut text of any kind but `text` is told to the watcher.
QString cutText(const QFontMetricsF &metrics, const QString &text, qreal width, TextKind kind,
                Qt::TextElideMode mode = Qt::ElideRight);

// Told every money amount, status or label that a view paints cut (the
// layout check of the test suite sets one); none by default. Not a QObject:
// a plain function the check sets for its own run and clears after it.
using CutWatcher = std::function<void(TextKind kind, const QString &text, qreal width)>;
void setCutWatcher(CutWatcher watcher);
// Where a view that cuts a must-be-whole text by other means tells it.
void reportCut(TextKind kind, const QString &text, qreal width);

} // namespace velmora
