// The program's HTTP(S) access fetches web addresses only: an address of a local file or of the program's own
// resources, which may come in with outside data, fails as an unreachable one does. A reply that announces no
// length is held to the size limit as it arrives, also for a client that reads it only once it is whole.
#include "platform/NetworkAccess.h"

#include "platform/ui/ImageStore.h"

#include <QFile>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(NetworkAccessTest, FileAndResourceAddressesAreRefused) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile secret(folder.filePath(QStringLiteral("secret.txt")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("not for the network");
    secret.close();
    // One of the program's own pictures, there to be read.
    const QString resource = platform::ImageStore::resourcePath(QStringLiteral("icon_check.svg"));
    ASSERT_FALSE(resource.isEmpty());

    platform::NetworkAccess access;
    for (const QUrl& url : {QUrl::fromLocalFile(secret.fileName()), QUrl(QStringLiteral("qrc") + resource)}) {
        QNetworkReply* reply = access.get(QNetworkRequest(url));
        ASSERT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 5000))
            << url.toString().toStdString();
        EXPECT_NE(reply->error(), QNetworkReply::NoError) << url.toString().toStdString();
        EXPECT_TRUE(reply->readAll().isEmpty()) << url.toString().toStdString();
        EXPECT_EQ(platform::NetworkAccess::failureText(reply).toStdString(),
                  "Only http and https addresses are loaded");
        reply->deleteLater();
    }
}

// A server that answers every request with a body of that many bytes and no length, ended by closing.
class UnannouncedBodyServer : public QTcpServer {
public:
    explicit UnannouncedBodyServer(qsizetype bytes) {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this, bytes] {
            QTcpSocket* socket = nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket, bytes] {
                socket->readAll();
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n" +
                    QByteArray(bytes, ' '));
                socket->disconnectFromHost();
            });
        });
    }
};

TEST(NetworkAccessTest, AReplyWithoutALengthIsGivenUpAtTheSizeLimit) {
    constexpr qint64 kLimit = 64 * 1024;
    platform::NetworkAccess access;
    access.setMaxReplyBytes(kLimit);
    for (const qsizetype bytes : {qsizetype(kLimit), qsizetype(4 * kLimit)}) {
        UnannouncedBodyServer server(bytes);
        QNetworkReply* reply = access.get(
            QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()))));
        ASSERT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 10000)) << bytes;
        if (bytes <= kLimit) {
            EXPECT_EQ(reply->error(), QNetworkReply::NoError) << bytes;
            EXPECT_EQ(reply->readAll().size(), bytes);
        } else {
            EXPECT_NE(reply->error(), QNetworkReply::NoError) << bytes;
            EXPECT_EQ(platform::NetworkAccess::failureText(reply).toStdString(),
                      "The reply is larger than 65536 bytes");
        }
        reply->deleteLater();
    }
}

} // namespace
