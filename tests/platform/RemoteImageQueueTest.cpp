// Nothing waits on one picture: decodings no view waits for are dropped, a view set again to its address
// changes nothing, a list of many addresses holds a few bodies at once, and quitting never waits for a
// decoding.
#include "platform/NetworkAccess.h"
#include "platform/ui/PictureDecodingQueue.h"
#include "platform/ui/PictureLoad.h"
#include "platform/ui/RemoteImageView.h"
#include "support/PictureFiles.h"
#include "support/PictureServer.h"
#include "support/StallingServer.h"

#include <QApplication>
#include <QMutex>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QSemaphore>
#include <QTimer>
#include <QtTest/QTest>
#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

using platform::PictureLoad;
using platform::RemoteImageView;

constexpr int kWait = 15000;

QByteArray smallJpeg() {
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    return testsupport::encoded(picture, "JPEG");
}

// Stands in for decodePicture while it lives: notes the width asked of each picture it decodes, holds the
// first until the test opens the gate, and gives green at the size asked.
class HeldDecoder {
public:
    HeldDecoder() {
        platform::setPictureDecoder([this](const QByteArray&, const QSize& size) {
            bool first = false;
            {
                QMutexLocker lock(&mutex_);
                first = widths_.isEmpty();
                widths_.append(size.width());
            }
            if (first) {
                entered.release();
                // A gate never opened ends within the test's time rather than never.
                open.tryAcquire(1, kWait);
            }
            QImage picture(size, QImage::Format_RGB32);
            picture.fill(Qt::green);
            return picture;
        });
    }
    ~HeldDecoder() {
        open.release();
        platform::setPictureDecoder({});
    }
    QList<int> widths() const {
        QMutexLocker lock(&mutex_);
        return widths_;
    }

    QSemaphore entered;
    QSemaphore open;

private:
    mutable QMutex mutex_;
    QList<int> widths_;
};

// Notes the addresses whose downloads have ended and been handed on by their loads.
class EndedDownloads {
public:
    EndedDownloads() {
        QObject::connect(&RemoteImageView::loader(), &QNetworkAccessManager::finished, &context_,
                         [this](QNetworkReply* reply) {
                             // The load's own handler of the ending has run by the next turn.
                             QTimer::singleShot(0, &context_,
                                                [this, path = reply->url().path()] { paths_.append(path); });
                         });
    }
    bool contain(const QStringList& paths) const {
        return std::all_of(paths.begin(), paths.end(),
                           [this](const QString& path) { return paths_.contains(path); });
    }

private:
    QObject context_;
    QStringList paths_;
};

// Rows scrolled away while a picture is decoded: the pictures of those rows are never decoded, and the row
// that came into view meanwhile is decoded next.
TEST(RemoteImageQueueTest, PicturesNoViewWaitsForAreNeverDecoded) {
    // The picture of row 1 small, or large enough to be the one body that grows past the small size.
    const struct {
        const char* what;
        QByteArray picture;
    } cases[] = {{"small", smallJpeg()}, {"large", QByteArray(2 * PictureLoad::kSmallBody, 'x')}};
    for (const auto& which : cases) {
        SCOPED_TRACE(which.what);
        HeldDecoder decoder;
        EndedDownloads ended;
        testsupport::PictureServer server(smallJpeg());
        testsupport::PictureServer rowOne(which.picture);
        const auto path = [&which](int row) {
            return QStringLiteral("/dropped/%1/%2.jpeg").arg(which.what).arg(row);
        };
        const auto url = [&](int row) { return QUrl((row == 1 ? rowOne : server).url(path(row))); };
        // Each row a width of its own, so that the decoder tells them apart.
        std::vector<std::unique_ptr<RemoteImageView>> rows;
        for (int row = 0; row < 5; ++row) {
            rows.push_back(std::make_unique<RemoteImageView>());
            rows.back()->setFixedSize(31 + row, 31 + row);
        }
        rows[0]->setImageUrl(url(0), "icon_user.jpeg");
        ASSERT_TRUE(QTest::qWaitFor([&] { return decoder.entered.available() > 0; }, kWait));
        for (int row = 1; row < 5; ++row)
            rows[std::size_t(row)]->setImageUrl(url(row), "icon_user.jpeg");
        // The picture of row 1 is downloaded and waits for the decoding under way.
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended.contain({path(1)}); }, kWait));

        rows[1].reset();
        rows[2].reset();
        rows[3].reset();
        decoder.open.release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !rows[0]->isLoading() && !rows[4]->isLoading(); }, kWait));
        EXPECT_FALSE(rows[4]->showsPlaceholder());
        EXPECT_EQ(decoder.widths(), QList<int>({31, 35})) << "only the rows on show are decoded, in turn";
    }
}

// Tables set every row again on each reload: a row whose picture is on its way keeps its download.
TEST(RemoteImageQueueTest, AViewSetAgainToTheAddressItLoadsKeepsItsDownload) {
    testsupport::StallingServer server("Content-Length: 1000\r\n", "\x89PNG");
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/u/stalled.png").arg(server.serverPort()));
    RemoteImageView row;
    row.setFixedSize(35, 35);
    row.setImageUrl(url, "icon_user.jpeg");
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests == 1; }, kWait));
    for (int reload = 0; reload < 20; ++reload) {
        row.setImageUrl(url, "icon_user.jpeg");
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(row.isLoading());
    EXPECT_EQ(server.requests, 1);
    EXPECT_EQ(server.closedByClient, 0);
}

// A hundred rows of a hundred addresses: while one picture is decoded, a few bodies are taken, a few more
// wait in the network's buffers and the others wait without asking the network; each is downloaded once, and
// every row shows its picture in the end.
TEST(RemoteImageQueueTest, AListOfManyAddressesHoldsAFewBodiesAtOnce) {
    HeldDecoder decoder;
    EndedDownloads ended;
    testsupport::PictureServer server(smallJpeg());
    constexpr int kRows = 100;
    std::vector<std::unique_ptr<RemoteImageView>> rows;
    int mostDownloads = 0;
    const auto downloads = [] {
        const QList<QNetworkReply*> replies = RemoteImageView::loader().findChildren<QNetworkReply*>();
        return int(
            std::count_if(replies.begin(), replies.end(), [](auto* reply) { return reply->isRunning(); }));
    };
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] { mostDownloads = std::max(mostDownloads, downloads()); });
    probe.start(0);
    for (int row = 0; row < kRows; ++row) {
        rows.push_back(std::make_unique<RemoteImageView>());
        rows.back()->setFixedSize(35, 35);
        rows.back()->setImageUrl(QUrl(server.url(QStringLiteral("/many/%1.jpeg").arg(row))),
                                 "icon_user.jpeg");
    }
    EXPECT_LE(downloads(), PictureLoad::kMaxDownloads);
    ASSERT_TRUE(QTest::qWaitFor([&] { return decoder.entered.available() > 0; }, kWait));
    QStringList admitted;
    // All from one server, so as many as it is asked at once.
    for (int row = 0; row < PictureLoad::kMaxDownloadsPerServer; ++row)
        admitted.append(QStringLiteral("/many/%1.jpeg").arg(row));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.contain(admitted); }, kWait));
    EXPECT_EQ(server.requestsFor(QStringLiteral("/many/%1.jpeg").arg(PictureLoad::kMaxDownloadsPerServer)), 0)
        << "one more download while a picture is decoded";

    decoder.open.release();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::none_of(rows.begin(), rows.end(), [](auto& row) { return row->isLoading(); }); },
        kWait));
    probe.stop();
    EXPECT_LE(mostDownloads, PictureLoad::kMaxDownloads);
    for (int row = 0; row < kRows; ++row) {
        EXPECT_FALSE(rows[std::size_t(row)]->showsPlaceholder()) << row;
        EXPECT_EQ(server.requestsFor(QStringLiteral("/many/%1.jpeg").arg(row)), 1) << row;
    }
}

// Two large pictures: the second body waits at a small size, the rest of it in the network's buffers, until
// the first has been decoded, so that a decoding at its bound is never joined by two bodies at theirs; also
// when the first row goes while its picture is decoded. The wait does not count towards its time limit.
TEST(RemoteImageQueueTest, ALargeBodyWaitsWhileAnotherIsDecoded) {
    HeldDecoder decoder;
    testsupport::PictureServer server(QByteArray(4 * PictureLoad::kSmallBody, 'x'));
    const auto path = [](int row) { return QStringLiteral("/large/%1.jpeg").arg(row); };
    auto first = std::make_unique<RemoteImageView>();
    RemoteImageView second;
    first->setImageUrl(QUrl(server.url(path(0))), "icon_user.jpeg");
    ASSERT_TRUE(QTest::qWaitFor([&] { return decoder.entered.available() > 0; }, kWait));
    second.setImageUrl(QUrl(server.url(path(1))), "icon_user.jpeg");
    QPointer<QNetworkReply> download;
    for (QNetworkReply* reply : RemoteImageView::loader().findChildren<QNetworkReply*>()) {
        if (reply->url().path() == path(1))
            download = reply;
    }
    ASSERT_TRUE(download);
    // The network fills what it may read ahead, or the whole body comes.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !download || !download->isRunning() ||
                   download->bytesAvailable() >= PictureLoad::kReadAhead / 2;
        },
        kWait));
    ASSERT_TRUE(download && download->isRunning())
        << "the second body waits for the first picture's decoding";
    const auto timed = [&] {
        const QList<QTimer*> timers = download->findChildren<QTimer*>();
        return std::any_of(timers.begin(), timers.end(),
                           [](const QTimer* timer) { return timer->isActive(); });
    };
    EXPECT_FALSE(timed()) << "the wait is not the server's, and no time limit runs out meanwhile";

    first.reset();
    EXPECT_GE(download->bytesAvailable(), PictureLoad::kReadAhead / 2)
        << "the first body is still being decoded, so the second goes on waiting";
    decoder.open.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !download || timed(); }, kWait))
        << "its time limit counts again";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !second.isLoading(); }, kWait));
    EXPECT_FALSE(second.showsPlaceholder());
    EXPECT_EQ(server.requestsFor(path(1)), 1);
}

// The program quits as a user quits it while a picture is decoded and another downloaded: the decoding here
// never ends by itself, so only a quit that waits for neither lets the process end.
TEST(RemoteImageQueueTest, QuittingWaitsForNoDecodingAndNoDownload) {
    constexpr const char* kChild = "VELTRANO_QUIT_WHILE_DECODING";
    if (qEnvironmentVariableIsSet(kChild)) {
        static std::atomic<bool> decoding = false;
        platform::setPictureDecoder([](const QByteArray&, const QSize&) -> QImage {
            std::puts("decoding");
            std::fflush(stdout);
            decoding = true;
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours(1));
        });
        testsupport::PictureServer pictures(smallJpeg());
        testsupport::StallingServer stalling("Content-Length: 1000\r\n", "\x89PNG");
        RemoteImageView decoded;
        RemoteImageView downloaded;
        decoded.setImageUrl(QUrl(pictures.url("/u/decoded.jpeg")), "icon_user.jpeg");
        downloaded.setImageUrl(
            QUrl(QStringLiteral("http://127.0.0.1:%1/u/stalled.png").arg(stalling.serverPort())),
            "icon_user.jpeg");
        ASSERT_TRUE(QTest::qWaitFor([&] { return decoding && stalling.requests == 1; }, kWait));
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QApplication::exec();
        return;
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kChild), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=RemoteImageQueueTest.QuittingWaitsForNoDecodingAndNoDownload")});
    // A guard against a hang, far beyond what a quit takes.
    const bool ended = child.waitForFinished(60000);
    const QByteArray output = child.readAllStandardOutput();
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    EXPECT_TRUE(ended) << "the program still waits after quitting\n" << output.toStdString();
    EXPECT_TRUE(output.contains("decoding")) << output.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
}

// Two bodies that come a little faster than the progress rule asks hold both bodies' turns for as long as
// they take: the ordinary pictures that arrive meanwhile are decoded at once all the same.
TEST(RemoteImageQueueTest, PicturesThatHaveArrivedNeverWaitForSlowBodies) {
    // About 6 KiB a second each, for a body of a megabyte.
    testsupport::StallingServer slow("Content-Length: 1000000\r\n", "\x89PNG", 100, 600);
    testsupport::PictureServer ordinary(smallJpeg());
    constexpr int kOrdinary = 10;
    std::vector<std::unique_ptr<RemoteImageView>> rows;
    const auto addRow = [&rows](const QUrl& url) {
        rows.push_back(std::make_unique<RemoteImageView>());
        rows.back()->setFixedSize(35, 35);
        rows.back()->setImageUrl(url, "icon_user.jpeg");
    };
    for (int row = 0; row < 2; ++row)
        addRow(QUrl(QStringLiteral("http://127.0.0.1:%1/slow/%2.png").arg(slow.serverPort()).arg(row)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return slow.requests == 2; }, kWait));
    QTest::qWait(300);
    for (int row = 0; row < kOrdinary; ++row)
        addRow(QUrl(ordinary.url(QStringLiteral("/arrived/%1.jpeg").arg(row))));

    // Well within the 30 s the slow bodies take.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return std::none_of(rows.end() - kOrdinary, rows.end(),
                                [](auto& row) { return row->isLoading(); });
        },
        5000));
    for (auto row = rows.end() - kOrdinary; row != rows.end(); ++row)
        EXPECT_FALSE((*row)->showsPlaceholder());
    EXPECT_TRUE(rows[0]->isLoading() && rows[1]->isLoading()) << "the slow bodies still come";
}

} // namespace
