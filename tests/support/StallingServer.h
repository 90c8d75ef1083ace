#pragma once

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace testsupport {

// Answers every request on 127.0.0.1 with the head of a response and the first bytes of its body, then sends
// nothing more, or dripBytes more every dripMillis; counts the requests, and the connections the client has
// closed.
class StallingServer : public QTcpServer {
public:
    StallingServer(const QByteArray& head, const QByteArray& body, int dripMillis = 0, int dripBytes = 1) {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this, head, body, dripMillis, dripBytes] {
            QTcpSocket* socket = nextPendingConnection();
            connect(socket, &QTcpSocket::disconnected, this, [this] { ++closedByClient; });
            connect(
                socket, &QTcpSocket::readyRead, socket, [this, socket, head, body, dripMillis, dripBytes] {
                    socket->readAll();
                    ++requests;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n" + head + "\r\n" + body);
                    if (dripMillis > 0) {
                        auto* drip = new QTimer(socket);
                        connect(drip, &QTimer::timeout, socket,
                                [socket, dripBytes] { socket->write(QByteArray(dripBytes, 'x')); });
                        drip->start(dripMillis);
                    }
                });
        });
    }
    int requests = 0;
    int closedByClient = 0;
};

} // namespace testsupport
