/*
 * Serves plain HTTP on a loopback port the system picks. It splits each connection's bytes into
 * requests at the blank line after the head and by Content-Length, records each head and body, and
 * answers each complete request at once with the fixed reply.
 */
#include "support/raw_peer.h"

#include <QTcpSocket>

namespace velmora::test {

RawPeer::RawPeer(QByteArray reply) : _reply(std::move(reply))
{
    // Port 0 lets the system choose a free port; port() reads the chosen one back.
    _server.listen(QHostAddress::LocalHost, 0);
    connect(&_server, &QTcpServer::newConnection, this, &RawPeer::_accept);
}

QByteArray RawPeer::baseUrl() const
{
    return "http://127.0.0.1:" + QByteArray::number(port()) + "/";
}

void RawPeer::_accept()
{
    while (QTcpSocket *socket = _server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // The bytes of an unfinished request are kept on the socket as a property and joined
            // with the next read.
            QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
            for (;;) {
                const qsizetype end = buffer.indexOf("\r\n\r\n");
                if (end < 0)
                    break;
                const QList<QByteArray> lines = buffer.left(end).split('\n');
                QList<QByteArray> head;
                qsizetype length = 0;
                // The loop starts at 1 to skip the request line.
                for (qsizetype i = 1; i < lines.size(); ++i) {
                    const QByteArray line = lines[i].trimmed();
                    head << line;
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                }
                // The whole body must be in before the request counts: a head ending at 100 with a
                // length of 10 needs 114 bytes.
                if (buffer.size() < end + 4 + length)
                    break;
                heads << head;
                bodies << buffer.mid(end + 4, length);
                buffer.remove(0, end + 4 + length);
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                              QByteArray::number(_reply.size()) + "\r\n\r\n" + _reply);
            }
            socket->setProperty("buffer", buffer);
        });
    }
}

} // namespace velmora::test
