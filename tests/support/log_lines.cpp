/*
 * Sends the app's log lines through one static handler while a CollectLog lives: lines that start
 * with its prefix are kept, and the rest go to the handler installed before it.
 */
#include "support/log_lines.h"

namespace velmora::test {

namespace {

CollectLog *current = nullptr;

} // namespace

CollectLog::CollectLog(QString prefix, QStringList &lines) : _prefix(std::move(prefix)), _lines(lines)
{
    Q_ASSERT(!current);
    // The static handler can reach its collector only through this pointer, which is why only one
    // may live at a time.
    current = this;
    _previous = qInstallMessageHandler(&CollectLog::_collect);
}

CollectLog::~CollectLog()
{
    qInstallMessageHandler(_previous);
    current = nullptr;
}

void CollectLog::_collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (current && message.startsWith(current->_prefix))
        current->_lines << message;
    else if (current && current->_previous)
        current->_previous(type, context, message);
}

} // namespace velmora::test
