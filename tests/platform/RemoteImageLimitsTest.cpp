// Pictures from a URL that are too large or too slow are given up, and the placeholder stays; the pictures
// taken cost what their views show.
#include "platform/NetworkAccess.h"
#include "platform/PictureBound.h"
#include "platform/ui/RemoteImageView.h"
#include "support/PictureServer.h"
#include "support/StallingServer.h"

#include <QBuffer>
#include <QtTest/QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using platform::RemoteImageView;
using namespace std::chrono_literals;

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
        testsupport::StallingServer server(row.head, row.body);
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

QByteArray jpegOf(const QImage& image) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return jpeg;
}

qint64 bytesOf(const QPixmap& picture) {
    return qint64(picture.width()) * picture.height() * picture.depth() / 8;
}

// A picture of few bytes and many pixels, the most taken, as a camera gives or a hostile server makes: what
// its view holds is the picture at the view's size, not at its own.
TEST(RemoteImageLimitsTest, AHugePictureIsHeldAtTheSizeItsViewShows) {
    const int side = int(std::sqrt(double(platform::kMaxPicturePixels)));
    QImage huge(side, side, QImage::Format_Grayscale8);
    huge.fill(160);
    const QByteArray jpeg = jpegOf(huge);
    huge = QImage();
    ASSERT_LT(jpeg.size(), RemoteImageView::kMaxPictureBytes);
    testsupport::PictureServer server(jpeg);

    RemoteImageView bubble;
    bubble.setFixedSize(35, 35);
    bubble.setImageUrl(QUrl(server.url("/u/huge.jpeg")), "icon_user.jpeg");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bubble.isLoading(); }, 15000));
    ASSERT_FALSE(bubble.showsPlaceholder());
    const QSize shown = bubble.size() * bubble.devicePixelRatioF();
    EXPECT_LE(bubble.picture().width(), shown.width());
    EXPECT_LE(bubble.picture().height(), shown.height());
    EXPECT_LE(bytesOf(bubble.picture()), qint64(shown.width()) * shown.height() * 4);
    EXPECT_NEAR(qGray(bubble.picture().toImage().pixel(17, 17)), 160, 2)
        << "the picture itself, only smaller";
}

// Pictures are kept for the next view that shows them, but only as many bytes of them as the cache allows.
TEST(RemoteImageLimitsTest, TheCacheHoldsPicturesUpToItsBytes) {
    constexpr int kSide = 1024;
    QImage large(kSide, kSide, QImage::Format_RGB32);
    large.fill(Qt::darkCyan);
    testsupport::PictureServer server(jpegOf(large));
    const auto urlOf = [&](int picture) {
        return QUrl(server.url(QStringLiteral("/large/%1.jpeg").arg(picture)));
    };

    // More pictures than the cache can hold, shown one after the other at their own size.
    qint64 eachBytes = 0;
    int pictures = 0;
    for (; pictures * eachBytes <= RemoteImageView::kCacheBytes; ++pictures) {
        RemoteImageView view;
        view.setFixedSize(kSide, kSide);
        view.setImageUrl(urlOf(pictures), "icon_user.jpeg");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view.isLoading(); }, 15000));
        ASSERT_FALSE(view.showsPlaceholder());
        eachBytes = bytesOf(view.picture());
    }
    // A view shows a cached picture at once; together those fit the cache.
    qint64 cachedBytes = 0;
    std::vector<std::unique_ptr<RemoteImageView>> again;
    for (int picture = 0; picture < pictures; ++picture) {
        again.push_back(std::make_unique<RemoteImageView>());
        again.back()->setFixedSize(kSide, kSide);
        again.back()->setImageUrl(urlOf(picture), "icon_user.jpeg");
        if (!again.back()->showsPlaceholder())
            cachedBytes += bytesOf(again.back()->picture());
    }
    EXPECT_FALSE(again.back()->showsPlaceholder()) << "the latest picture is kept";
    EXPECT_LE(cachedBytes, RemoteImageView::kCacheBytes);
}

} // namespace
