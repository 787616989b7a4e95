#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>

namespace velmora::test {

// A bare loopback HTTP peer on the test's own event loop: it keeps the raw
// request head of every request (header lines exactly in the order sent)
// and answers each with one fixed reply.
class RawPeer : public QObject {
    Q_OBJECT
public:
    explicit RawPeer(QByteArray reply = "{\"success\":true}");
    quint16 port() const { return _server.serverPort(); }
    QByteArray baseUrl() const;

    // Header lines of each request, in order, without the request line.
    QList<QList<QByteArray>> heads;
    QList<QByteArray> bodies;

private:
    void _accept();
    QTcpServer _server;
    QByteArray _reply;
};

} // namespace velmora::test
