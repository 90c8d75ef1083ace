// Pictures from a URL that are too large or too slow are given up, and the placeholder stays.
#include "platform/ui/RemoteImageView.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

using platform::RemoteImageView;

// Answers every request on 127.0.0.1 with the head of a response and a few bytes of its body, then sends
// nothing more; counts the connections the client has closed.
class StallingServer : public QTcpServer {
public:
    explicit StallingServer(qint64 announcedLength) : announcedLength_(announcedLength) {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = nextPendingConnection();
            connect(socket, &QTcpSocket::disconnected, this, [this] { ++closedByClient; });
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                socket->readAll();
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                              QByteArray::number(announcedLength_) + "\r\n\r\n\x89PNG");
            });
        });
    }
    int closedByClient = 0;

private:
    qint64 announcedLength_;
};

TEST(RemoteImageLimitsTest, TooLargeOrTooSlowPicturesAreGivenUp) {
    struct Case {
        const char* what;
        qint64 announcedLength;
        std::chrono::milliseconds timeLimit;
    };
    const Case cases[] = {
        {"stalled past the time limit", 1000, std::chrono::milliseconds(300)},
        {"announced above the size limit", RemoteImageView::kMaxPictureBytes + 1, std::chrono::minutes(5)},
    };
    for (const Case& row : cases) {
        StallingServer server(row.announcedLength);
        RemoteImageView view;
        view.setLoadTimeLimit(row.timeLimit);
        view.setImageUrl(
            QUrl(QStringLiteral("http://127.0.0.1:%1/u/%2.png").arg(server.serverPort()).arg(row.what)),
            "icon_user.jpeg");
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.closedByClient == 1; }, 10000)) << row.what;
        EXPECT_TRUE(view.showsPlaceholder()) << row.what;
    }
}

} // namespace
