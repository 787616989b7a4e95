#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace velmora::test {

// While it lives, the app's log lines that begin with `prefix` go into
// `lines` instead of the output; every other line goes on as before. One at
// a time.
class CollectLog {
public:
    CollectLog(QString prefix, QStringList &lines);
    ~CollectLog();
    CollectLog(const CollectLog &) = delete;
    CollectLog &operator=(const CollectLog &) = delete;

private:
    static void _collect(QtMsgType type, const QMessageLogContext &context, const QString &message);

    QString _prefix;
    QStringList &_lines;
    QtMessageHandler _previous = nullptr;
};

} // namespace velmora::test
