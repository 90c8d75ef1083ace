// Who waits for whom among the pictures: slow and large bodies, silent servers and a slow link each take
// their turn, and the ordinary pictures behind them show within seconds.
#include "platform/ui/PictureDecodingQueue.h"
#include "platform/ui/PictureLoad.h"
#include "platform/ui/RemoteImageView.h"
#include "support/PictureFiles.h"
#include "support/PictureServer.h"
#include "support/StallingServer.h"
#include "support/ThrottlingProxy.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtTest/QTest>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

using platform::PictureLoad;
using platform::RemoteImageView;

QByteArray ordinaryJpeg() {
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    return testsupport::encoded(picture, "JPEG");
}

// A photo-like picture of about 30 KB.
QByteArray noisyJpeg() {
    QImage picture(210, 210, QImage::Format_RGB32);
    QRandomGenerator noise(7);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, noise.generate() | 0xff000000U);
    }
    return testsupport::encoded(picture, "JPEG");
}

// Rows of a list, each a view of one address.
class Rows {
public:
    void add(const QUrl& url) {
        views_.push_back(std::make_unique<RemoteImageView>());
        views_.back()->setFixedSize(35, 35);
        views_.back()->setImageUrl(url, "icon_user.jpeg");
    }
    // Whether the rows from..to have all ended their loads.
    bool loaded(std::size_t from, std::size_t to) const {
        return std::none_of(views_.begin() + long(from), views_.begin() + long(to),
                            [](const auto& view) { return view->isLoading(); });
    }
    bool shown(std::size_t from, std::size_t to) const {
        return std::none_of(views_.begin() + long(from), views_.begin() + long(to),
                            [](const auto& view) { return view->showsPlaceholder(); });
    }
    std::size_t size() const { return views_.size(); }

private:
    std::vector<std::unique_ptr<RemoteImageView>> views_;
};

QUrl addressOn(const QTcpServer& server, const QString& path) {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path));
}

// Ten ordinary pictures, asked after what holds the downloads, show within 5 s from another server, within 10
// s from the same one.
TEST(RemoteImageFairnessTest, OrdinaryPicturesShowWithinSecondsBehindSlowAndLargeBodies) {
    constexpr int kOrdinary = 10;
    const struct Row {
        const char* what;
        int servers;
        int addressesEach;
        QByteArray head;
        int dripMillis;
        int dripBytes;
        bool sameServer = false;
    } table[] = {
        {"two bodies at 6 KiB/s", 1, 2, "Content-Length: 1000000\r\n", 100, 600},
        {"50 bodies of 4 MB dripped over 28 s", 1, 50, "Content-Length: 4000000\r\n", 100, 14300},
        {"100 servers sending a byte a second", 100, 1, "Content-Length: 100000\r\n", 1000, 1},
        // More servers than there are places, each with more addresses behind its first: those of a server
        // found slow wait behind the others'.
        {"40 servers of 5 addresses each sending a byte a second", 40, 5, "Content-Length: 100000\r\n", 1000,
         1},
        {"100 servers of 10 addresses each sending a byte a second", 100, 10, "Content-Length: 100000\r\n",
         1000, 1},
        // The server of the ordinary pictures is slow at everything else.
        {"50 bodies at 6 KiB/s from the same server", 1, 50, "Content-Length: 1000000\r\n", 100, 600, true},
        {"50 bodies of 4 MB dripped over 28 s from the same server", 1, 50, "Content-Length: 4000000\r\n",
         100, 14300, true},
    };
    testsupport::PictureServer ordinary(ordinaryJpeg());
    int round = 0;
    for (const Row& row : table) {
        SCOPED_TRACE(row.what);
        std::vector<std::unique_ptr<testsupport::StallingServer>> slowServers;
        Rows rows;
        for (int server = 0; server < row.servers; ++server) {
            slowServers.push_back(std::make_unique<testsupport::StallingServer>(
                row.head, "\x89PNG", row.dripMillis, row.dripBytes));
            for (int address = 0; address < row.addressesEach; ++address)
                rows.add(addressOn(*slowServers.back(), QStringLiteral("/slow/%1.png").arg(address)));
        }
        const std::size_t slow = rows.size();
        QTest::qWait(300);
        slowServers.front()->serveWhole(ordinaryJpeg());
        for (int picture = 0; picture < kOrdinary; ++picture) {
            const QString path = QStringLiteral("/ordinary/%1/%2.jpeg").arg(round).arg(picture);
            rows.add(row.sameServer ? addressOn(*slowServers.front(), "/whole" + path)
                                    : QUrl(ordinary.url(path)));
        }
        QElapsedTimer waited;
        waited.start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return rows.loaded(slow, rows.size()); }, 20000));
        const qint64 shownAfter = waited.elapsed();
        EXPECT_TRUE(rows.shown(slow, rows.size()));
        EXPECT_LE(shownAfter, row.sameServer ? 10000 : 5000);
        std::printf("[pictures] %s: ten ordinary pictures shown after %lld ms\n", row.what,
                    static_cast<long long>(shownAfter));
        ++round;
    }
}

// Twenty pictures of medium size, each under the small body's size, arriving together: the bodies started
// are finished before others start, rather than each holding a part of the bytes and none finishing.
TEST(RemoteImageFairnessTest, MediumPicturesArrivingTogetherAllShow) {
    // Each decoding takes a while, as a real one does, while the other bodies arrive.
    platform::setPictureDecoder([](const QByteArray&, const QSize& size) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::green);
        return picture;
    });
    testsupport::PictureServer server(QByteArray(600 * 1024, 'x'));
    Rows rows;
    for (int address = 0; address < 20; ++address)
        rows.add(QUrl(server.url(QStringLiteral("/medium/%1.jpeg").arg(address))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows.loaded(0, rows.size()); }, 15000));
    EXPECT_TRUE(rows.shown(0, rows.size()));
    platform::setPictureDecoder({});
}

// A server that answers and then sends nothing has stalled: its download fails, and the address is remembered
// and not asked again for a while. A server that is only slow is no failure.
TEST(RemoteImageFairnessTest, OnlyAStalledDownloadIsRememberedAsFailed) {
    testsupport::StallingServer stalled("Content-Length: 100000\r\n", "\x89PNG");
    testsupport::StallingServer dripping("Content-Length: 100000\r\n", "\x89PNG", 100, 200);
    // As many as a server that has sent no picture yet is asked at once.
    constexpr int kAddresses = PictureLoad::kUnprovenDownloadsPerServer;
    Rows rows;
    for (int address = 0; address < kAddresses; ++address) {
        rows.add(addressOn(stalled, QStringLiteral("/stalled/%1.png").arg(address)));
        rows.add(addressOn(dripping, QStringLiteral("/dripping/%1.png").arg(address)));
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return stalled.requests == kAddresses && dripping.requests == kAddresses; }, 5000));
    for (int address = 0; address < kAddresses; ++address) {
        const QUrl url = addressOn(stalled, QStringLiteral("/stalled/%1.png").arg(address));
        EXPECT_TRUE(QTest::qWaitFor([&] { return PictureLoad::refused(url); },
                                    PictureLoad::kStallMillis + 3 * PictureLoad::kProgressCheckMillis));
        EXPECT_FALSE(
            PictureLoad::refused(addressOn(dripping, QStringLiteral("/dripping/%1.png").arg(address))));
    }
    EXPECT_TRUE(rows.loaded(0, 1));
    Rows again;
    for (int address = 0; address < kAddresses; ++address)
        again.add(addressOn(stalled, QStringLiteral("/stalled/%1.png").arg(address)));
    QTest::qWait(500);
    EXPECT_EQ(stalled.requests, kAddresses) << "a stalled address is remembered";
}

// On a link that is slow itself, shared by every download, each gets its share: the pictures of a server come
// late but all come, and none is taken for a failure. On a link of a few Mbit/s a picture that would soon be
// whole keeps its place when its turn is over, and is asked once.
TEST(RemoteImageFairnessTest, OnASlowLinkEveryPictureArrivesAndNoneFails) {
    const QByteArray picture = noisyJpeg();
    ASSERT_GT(picture.size(), 25 * 1024);
    testsupport::PictureServer server(picture);
    const struct Row {
        int bytesPerSecond;
        int pictures;
        bool eachAskedOnce;
    } table[] = {{16 * 1024, 10, false}, {256 * 1024, 30, true}};
    for (const Row& row : table) {
        SCOPED_TRACE(row.bytesPerSecond);
        testsupport::ThrottlingProxy link(server.serverPort(), row.bytesPerSecond);
        Rows rows;
        std::vector<QString> paths;
        for (int index = 0; index < row.pictures; ++index) {
            paths.push_back(QStringLiteral("/link/%1/%2.jpeg").arg(row.bytesPerSecond).arg(index));
            rows.add(addressOn(link, paths.back()));
        }
        QElapsedTimer waited;
        waited.start();
        // All of it takes about what the link carries in that time, and a little.
        const qint64 linkSeconds = row.pictures * picture.size() / row.bytesPerSecond;
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return rows.loaded(0, rows.size()); }, int(linkSeconds + 15) * 1000));
        EXPECT_TRUE(rows.shown(0, rows.size()));
        for (const QString& path : paths) {
            EXPECT_FALSE(PictureLoad::refused(addressOn(link, path))) << path.toStdString();
            if (row.eachAskedOnce) {
                EXPECT_EQ(server.requestsFor(path), 1) << path.toStdString();
            }
        }
        std::printf("[pictures] %d pictures of %lld bytes through %d KiB/s: all shown after %lld ms\n",
                    row.pictures, static_cast<long long>(picture.size()), row.bytesPerSecond / 1024,
                    static_cast<long long>(waited.elapsed()));
    }
}

} // namespace
