#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

#include <functional>

class QTcpSocket;

namespace velmora::test {

// A loopback HTTP peer on the test's own event loop that, while `hanging`,
// reads requests and never answers them, holding each connection for as
// long as the client keeps it open; otherwise it answers each request with
// `answer(target)` as a JSON body.
class HangingPeer {
public:
    explicit HangingPeer(std::function<QByteArray(const QString &target)> answer = {});
    QUrl baseUrl() const;

    bool hanging = true;
    int accepted = 0;    // connections the client opened
    int held = 0;        // open connections that carry an unanswered request
    QStringList targets; // request targets, in arrival order

private:
    struct Link {
        QByteArray buffer;
        bool holding = false;
    };
    void _accept();
    void _read(QTcpSocket *socket, Link &link);

    std::function<QByteArray(const QString &)> _answer;
    QTcpServer _server;
    QObject _guard; // destroyed first: no handler runs while the sockets go
};

} // namespace velmora::test
