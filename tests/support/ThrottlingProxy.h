#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

namespace testsupport {

// A slow link on 127.0.0.1: relays every connection to a server and passes, over all connections together,
// no more than bytesPerSecond towards the client, a slice every 50 ms shared out in turn. Requests go the
// other way unhindered.
class ThrottlingProxy : public QTcpServer {
public:
    ThrottlingProxy(quint16 serverPort, int bytesPerSecond) : serverPort_(serverPort) {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            auto* client = nextPendingConnection();
            auto* server = new QTcpSocket(client);
            server->setReadBufferSize(64 * 1024);
            server->connectToHost(QHostAddress::LocalHost, serverPort_);
            connect(client, &QTcpSocket::readyRead, server,
                    [client, server] { server->write(client->readAll()); });
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            links_.append(Link{client, server});
        });
        connect(&slices_, &QTimer::timeout, this, [this, bytesPerSecond] { passSlice(bytesPerSecond / 20); });
        slices_.start(50);
    }

private:
    struct Link {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> server;
    };

    void passSlice(qint64 budget) {
        links_.removeIf([](const Link& link) { return !link.client || !link.server; });
        // Shared in turn: each connection with bytes waiting gets an equal part, what one leaves goes on.
        for (int round = 0; round < 4 && budget > 0; ++round) {
            QList<Link*> waiting;
            for (Link& link : links_) {
                if (link.server->bytesAvailable() > 0)
                    waiting.append(&link);
            }
            if (waiting.isEmpty())
                break;
            const qint64 part = std::max<qint64>(1, budget / waiting.size());
            for (Link* link : waiting) {
                const QByteArray bytes = link->server->read(std::min(part, budget));
                link->client->write(bytes);
                budget -= bytes.size();
            }
        }
        // A server that has said all and closed ends the client's connection once all is passed on.
        for (const Link& link : links_) {
            if (link.server->state() == QAbstractSocket::UnconnectedState &&
                link.server->bytesAvailable() == 0)
                link.client->disconnectFromHost();
        }
    }

    quint16 serverPort_;
    QList<Link> links_;
    QTimer slices_;
};

} // namespace testsupport
