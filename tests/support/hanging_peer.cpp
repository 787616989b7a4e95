/*
 * Runs a loopback HTTP server whose connection handlers are all parented to _guard. Each
 * connection gets its own Link, shared by its read handler and its disconnect handler. _read
 * buffers bytes, splits off each request at its blank line and records the target. It then either
 * answers with a JSON body or counts the connection as held.
 */
#include "support/hanging_peer.h"

#include <QTcpSocket>

#include <memory>
#include <utility>

namespace velmora::test {

HangingPeer::HangingPeer(std::function<QByteArray(const QString &)> answer) : _answer(std::move(answer))
{
    QObject::connect(&_server, &QTcpServer::newConnection, &_guard, [this] { _accept(); });
    // The system picks a free port, and baseUrl() reads that port back.
    _server.listen(QHostAddress::LocalHost);
}

QUrl HangingPeer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(_server.serverPort()));
}

void HangingPeer::_accept()
{
    while (QTcpSocket *socket = _server.nextPendingConnection()) {
        ++accepted;
        // The shared_ptr keeps the Link alive for as long as either handler still exists.
        auto link = std::make_shared<Link>();
        QObject::connect(socket, &QTcpSocket::disconnected, &_guard, [this, socket, link] {
            // Only a connection that was counted as held is uncounted, so held stays equal to the
            // open unanswered connections.
            if (link->holding)
                --held;
            socket->deleteLater();
        });
        QObject::connect(socket, &QTcpSocket::readyRead, &_guard, [this, socket, link] { _read(socket, *link); });
    }
}

void HangingPeer::_read(QTcpSocket *socket, Link &link)
{
    link.buffer += socket->readAll();
    for (qsizetype end = link.buffer.indexOf("\r\n\r\n"); end >= 0; end = link.buffer.indexOf("\r\n\r\n")) {
        // The target is the second word of the request line, so "GET /a HTTP/1.1" gives "/a".
        const QString target = QString::fromLatin1(link.buffer.left(link.buffer.indexOf("\r\n")).split(' ').value(1));
        targets << target;
        link.buffer.remove(0, end + 4);
        if (!hanging) {
            const QByteArray body = _answer ? _answer(target) : QByteArray("{\"success\":true}");
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\n\r\n" + body);
        } else if (!std::exchange(link.holding, true)) {
            ++held;
        }
    }
}

} // namespace velmora::test
