/*
 * Cuts painted text to a width with an ellipsis and passes each cut of a must-be-whole kind to one
 * process-wide watcher, which stays empty until setCutWatcher sets it.
 */
#include "ui/common/cut_text.h"

namespace velmora {

namespace {

CutWatcher &watcher()
{
    static CutWatcher instance;
    return instance;
}

} // namespace

QString cutText(const QFontMetricsF &metrics, const QString &text, qreal width, TextKind kind, Qt::TextElideMode mode)
{
    const QString shown = metrics.elidedText(text, mode, width);
    // A cut is detected by comparing the elided result with the input.
    if (kind != TextKind::text && shown != text)
        reportCut(kind, text, width);
    return shown;
}

void setCutWatcher(CutWatcher instance)
{
    watcher() = std::move(instance);
}

void reportCut(TextKind kind, const QString &text, qreal width)
{
    if (watcher())
        watcher()(kind, text, width);
}

} // namespace velmora
