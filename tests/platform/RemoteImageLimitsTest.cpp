// Pictures from a URL that are too large or too slow are given up, and the placeholder stays.
#include "platform/NetworkAccess.h"
#include "platform/ui/RemoteImageView.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

using platform::RemoteImageView;
using namespace std::chrono_literals;

// Answers every request on 127.0.0.1 with the head of a response and the first bytes of its body, then sends
// nothing more; counts the connections the client has closed.
class StallingServer : public QTcpServer {
public:
    StallingServer(const QByteArray& head, const QByteArray& body) {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this, head, body] {
            QTcpSocket* socket = nextPendingConnection();
            connect(socket, &QTcpSocket::disconnected, this, [this] { ++closedByClient; });
            connect(socket, &QTcpSocket::readyRead, socket, [socket, head, body] {
                socket->readAll();
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n" + head + "\r\n" + body);
            });
        });
    }
    int closedByClient = 0;
};

// One chunk of a body sent without an announced length.
QByteArray chunk(qint64 size) {
    return QByteArray::number(size, 16) + "\r\n" + QByteArray(size, 'x') + "\r\n";
}

TEST(RemoteImageLimitsTest, TooLargeOrTooSlowPicturesAreGivenUp) {
    struct Case {
        const char* what;
        QByteArray head;
        QByteArray body;
        std::chrono::milliseconds timeLimit;
    };
    const Case cases[] = {
        {"stalled past the time limit", "Content-Length: 1000\r\n", "\x89PNG", 300ms},
        {"announced above the size limit",
         "Content-Length: " + QByteArray::number(RemoteImageView::kMaxPictureBytes + 1) + "\r\n", "\x89PNG",
         5min},
        // Only the limit on what has arrived can end this one within the wait of the test.
        {"arriving above the size limit without an announced length", "Transfer-Encoding: chunked\r\n",
         chunk(RemoteImageView::kMaxPictureBytes / 2) + chunk(RemoteImageView::kMaxPictureBytes / 2 + 1),
         5min},
    };
    platform::NetworkAccess& loader = RemoteImageView::loader();
    for (const Case& row : cases) {
        StallingServer server(row.head, row.body);
        RemoteImageView view;
        loader.setTimeLimit(row.timeLimit);
        view.setImageUrl(
            QUrl(QStringLiteral("http://127.0.0.1:%1/u/%2.png").arg(server.serverPort()).arg(row.what)),
            "icon_user.jpeg");
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.closedByClient == 1; }, 10000)) << row.what;
        EXPECT_TRUE(view.showsPlaceholder()) << row.what;
    }
    loader.setTimeLimit(platform::NetworkAccess::kDefaultTimeLimit);
}

} // namespace
