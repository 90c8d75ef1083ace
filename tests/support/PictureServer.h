/*
 * Serves one fixed picture over HTTP on a loopback port the system picks, which url() reads back
 * through serverPort(). Each chunk of request data that arrives gets the whole picture followed by
 * a close, and the request's path is counted first. Tests fetch url(path) and then check
 * requestsFor(path).
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>

namespace testsupport {

// Serves one picture over HTTP on 127.0.0.1, to every request, and counts the requests by path.
class PictureServer : public QTcpServer {
public:
    explicit PictureServer(QByteArray picture) : picture_(std::move(picture)) {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // Only the second word of the first line, the path with any query, is counted. A
                // line without a space is still answered but not counted.
                const QList<QByteArray> requestLine = socket->readAll().split('\n').first().split(' ');
                if (requestLine.size() > 1)
                    ++requests_[QString::fromLatin1(requestLine.at(1))];
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: "
                              "close\r\nContent-Length: " +
                              QByteArray::number(picture_.size()) + "\r\n\r\n" + picture_);
                socket->disconnectFromHost();
            });
        });
    }

    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }
    int requestsFor(const QString& path) const { return requests_.value(path); }

private:
    QByteArray picture_;
    QHash<QString, int> requests_;
};

} // namespace testsupport
