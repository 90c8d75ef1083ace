// The program's HTTP(S) access fetches web addresses only: an address of a local file or of the program's own
// resources, which may come in with outside data, fails as an unreachable one does. A reply that announces no
// length is held to the size limit as it arrives, also for a client that reads it only once it is whole.
#include "platform/NetworkAccess.h"

#include "platform/UserDefaults.h"
#include "platform/ui/ImageStore.h"
#include "support/TestCertificates.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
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

// How many of this process's threads are the network managers' HTTP threads (Qt names them; the system keeps
// the first 15 characters).
int httpThreads() {
    int count = 0;
    for (const QString& task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (name.open(QIODevice::ReadOnly) && name.readAll().startsWith("QNetworkAccessM"))
            ++count;
    }
    return count;
}

// A reply whose handshake ends while this thread is busy leaves the HTTP thread waiting on this thread; the
// application's end gives the reply up, and the thread ends at once instead of holding the exit.
TEST(NetworkAccessTest, TheEndGivesUpARunningReplyAndEndsTheHttpThreadAtOnce) {
    const auto& certificates = testsupport::TestCertificates::get();
    platform::UserDefaults::standard().setValue(QLatin1String(platform::NetworkAccess::kCaFileKey),
                                                QString::fromStdString(certificates.caFile()));
    QTcpServer portFinder;
    ASSERT_TRUE(portFinder.listen(QHostAddress::LocalHost));
    const quint16 port = portFinder.serverPort();
    portFinder.close();
    // A TLS server of its own process, so that it answers the handshake while this thread sleeps.
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(QStringLiteral("openssl"),
                 {QStringLiteral("s_server"), QStringLiteral("-quiet"), QStringLiteral("-accept"),
                  QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("-cert"),
                  QString::fromStdString(certificates.serverCertificate()), QStringLiteral("-key"),
                  QString::fromStdString(certificates.serverKey())});
    ASSERT_TRUE(server.waitForStarted());
    QTcpSocket probe;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            probe.connectToHost(QHostAddress::LocalHost, port);
            return probe.waitForConnected(100);
        },
        10000));
    probe.abort();

    auto* network = new platform::NetworkAccess;
    QPointer<QNetworkReply> reply =
        network->get(QNetworkRequest(QUrl(QStringLiteral("https://localhost:%1/").arg(port))));
    bool finished = false;
    QObject::connect(reply, &QNetworkReply::finished, [&finished] { finished = true; });
    QThread::msleep(1500);
    ASSERT_FALSE(finished);
    ASSERT_GE(httpThreads(), 1);

    QElapsedTimer ending;
    ending.start();
    platform::NetworkAccess::endAll();
    EXPECT_LT(ending.elapsed(), 2000) << "the HTTP thread waits for nothing";
    EXPECT_TRUE(finished) << "the reply was given up";
    EXPECT_TRUE(reply.isNull()) << "and deleted";
    EXPECT_TRUE(QTest::qWaitFor([] { return httpThreads() == 0; }, 1000)) << "no HTTP thread is left";
    delete network;
    server.kill();
    server.waitForFinished();
    platform::UserDefaults::standard().remove(QLatin1String(platform::NetworkAccess::kCaFileKey));
}

} // namespace
