#pragma once

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace testsupport {

// Answers every request on 127.0.0.1 with the head of a response and the first bytes of its body, then sends
// nothing more, or dripBytes more every dripMillis; counts the requests, and the connections the client has
// closed. A request for a path under /whole/ gets the whole picture set with serveWhole(), at once.
class StallingServer : public QTcpServer {
public:
    StallingServer(const QByteArray& head, const QByteArray& body, int dripMillis = 0, int dripBytes = 1) {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this, head, body, dripMillis, dripBytes] {
            QTcpSocket* socket = nextPendingConnection();
            connect(socket, &QTcpSocket::disconnected, this, [this] { ++closedByClient; });
            connect(
                socket, &QTcpSocket::readyRead, socket, [this, socket, head, body, dripMillis, dripBytes] {
                    const QByteArray request = socket->readAll();
                    ++requests;
                    if (request.startsWith("GET /whole/")) {
                        socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                                      QByteArray::number(whole_.size()) + "\r\n\r\n" + whole_);
                        return;
                    }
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
    void serveWhole(const QByteArray& picture) { whole_ = picture; }

    int requests = 0;
    int closedByClient = 0;

private:
    QByteArray whole_;
};

} // namespace testsupport
