/*
 * Lets a second launch pass messages to the running instance over a local socket, and keeps a
 * second listener off a socket path already in use. listen first probes the path: if a server
 * answers, another instance holds it; otherwise any leftover socket file is removed and the server
 * starts listening. Each accepted connection is read line by line, and every line goes to
 * dispatch. dispatch parses one JSON object and hands it to the application as either a push
 * payload or a URL. send is the client side: it writes one line and blocks while it connects and
 * writes.
 */
#include "platform/InstanceChannel.h"

#include "platform/Application.h"
#include "platform/Log.h"

#include <QJsonDocument>
#include <QLocalSocket>
#include <QUrl>

namespace platform {

namespace {
// The bound of each blocking wait: the probe's connect, and send's connect and write.
constexpr int kConnectTimeoutMillis = 2000;
}

InstanceChannel::InstanceChannel(Application& application, QObject* parent)
    : QObject(parent), application_(application) {
    // UserAccessOption limits the socket to the owning user.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &InstanceChannel::accept);
}

bool InstanceChannel::listen(const QString& socketPath, QString* error) {
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    // error is written without a null check, so callers must pass one.
    if (probe.waitForConnected(kConnectTimeoutMillis)) {
        *error = QStringLiteral(
                     "Another Veltrano instance runs with this profile (%1); give each instance its own "
                     "--profile folder")
                     .arg(socketPath);
        return false;
    }
    // Nobody answers: a socket file left by an instance that ended is removed.
    QLocalServer::removeServer(socketPath);
    if (!server_.listen(socketPath)) {
        *error = QStringLiteral("Cannot listen for notifications at %1: %2")
                     .arg(socketPath, server_.errorString());
        return false;
    }
    return true;
}

void InstanceChannel::accept() {
    // Drains every pending connection, since one newConnection signal can stand for several.
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // canReadLine is true only for a whole newline-ended line; a partial line waits for
            // more data.
            while (socket->canReadLine()) {
                QString error;
                // readLine's limit counts a terminating zero, so at most kMaxMessageSize bytes
                // come back; trimmed drops the newline.
                if (!dispatch(socket->readLine(kMaxMessageSize + 1).trimmed(), &error)) {
                    VLOG(QStringLiteral("Dropped a message on the instance channel: %1").arg(error));
                }
            }
            // What is left after the loop has no newline yet; 70,000 such bytes exceed 65,536, so
            // the connection is cut rather than buffered on.
            if (socket->bytesAvailable() > kMaxMessageSize) {
                VLOG(QStringLiteral(
                         "Dropped an instance-channel connection that sent more than %1 bytes in one line")
                         .arg(kMaxMessageSize));
                socket->abort();
            }
        });
    }
}

bool InstanceChannel::dispatch(const QByteArray& line, QString* error) {
    if (line.size() > kMaxMessageSize) {
        *error = QStringLiteral("longer than %1 bytes").arg(kMaxMessageSize);
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    // Valid JSON that is not an object, such as "[1]", leaves NoError, so a fixed text is given.
    if (!document.isObject()) {
        *error = parseError.error == QJsonParseError::NoError ? QStringLiteral("not a JSON object")
                                                              : parseError.errorString();
        return false;
    }
    const QJsonObject message = document.object();
    // A "push" object takes priority over any "url" in the same message.
    if (message.value(QLatin1String("push")).isObject()) {
        application_.deliverRemoteNotification(
            message.value(QLatin1String("push")).toObject().toVariantMap());
        return true;
    }
    const QUrl url(message.value(QLatin1String("url")).toString(), QUrl::StrictMode);
    // A missing or relative url has no scheme, for example "settings/open", and is refused.
    if (url.isValid() && !url.scheme().isEmpty()) {
        application_.openURL(url, message.value(QLatin1String("source")).toString());
        return true;
    }
    *error = QStringLiteral("neither a \"push\" object nor a \"url\" with a scheme");
    return false;
}

bool InstanceChannel::send(const QString& socketPath, const QJsonObject& message, QString* error) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(kConnectTimeoutMillis)) {
        *error =
            QStringLiteral("No Veltrano instance listens at %1: %2").arg(socketPath, socket.errorString());
        return false;
    }
    // Compact JSON holds no newline, so the message arrives as exactly one line for the reader.
    socket.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
    if (!socket.waitForBytesWritten(kConnectTimeoutMillis)) {
        *error = QStringLiteral("Cannot send to %1: %2").arg(socketPath, socket.errorString());
        return false;
    }
    // The server's side sees the disconnect and deletes its socket.
    socket.disconnectFromServer();
    return true;
}

} // namespace platform
