// Pictures from outside cost what they show: one that declares more pixels than a camera photo is refused
// before it is decoded, the rest are decoded at the size shown, and away from the UI thread.
#include "platform/ui/PictureDecoding.h"

#include "platform/PictureBound.h"
#include "platform/ui/PictureDecodingQueue.h"
#include "platform/ui/RemoteImageView.h"
#include "support/HostilePictureFiles.h"
#include "support/PictureFiles.h"
#include "support/PictureServer.h"

#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QtTest/QTest>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using testsupport::declaringSize;
using testsupport::encoded;

// A picture of this test: a PNG of 64 x 64 pixels holding a chunk "gaTe", whose decoding waits until the test
// opens the gate, as a picture that takes long to decode does, and then gives green at the size asked for.
QByteArray gatedPng() {
    const QSize size(64, 64);
    return testsupport::pngFile(size, testsupport::zlibCompressed(testsupport::greyRows(size)),
                                testsupport::pngChunk("gaTe", {}));
}

struct Gate {
    QSemaphore entered;
    QSemaphore open;
    std::atomic<QThread*> decodingThread = nullptr;
};
Gate gate;

// Stands in for the program's decoder on the decoding thread: the gated picture waits at the gate.
QImage gatedDecoder(const QByteArray& bytes, const QSize& shownPixels) {
    if (!bytes.contains("gaTe"))
        return platform::decodePicture(bytes, shownPixels);
    gate.decodingThread = QThread::currentThread();
    gate.entered.release();
    // A gate never opened ends the decoding within the test's time rather than never.
    if (!gate.open.tryAcquire(1, 10000))
        return {};
    QImage image(QSize(64, 64).boundedTo(shownPixels), QImage::Format_RGB32);
    image.fill(Qt::green);
    return image;
}

// The side of the largest square picture taken.
const int kBoundSide = int(std::sqrt(double(platform::kMaxPicturePixels)));

QImage filled(const QSize& size, QImage::Format format) {
    QImage picture(size, format);
    picture.fill(QColor(0, 90, 200, 160));
    return picture;
}

// The shapes that cost the most to decode for their pixels, at sizes members have sent: refused whatever
// their data holds, since each header declares more than a camera photo. Those declaring a size their data
// lacks would cost on decoding what they declare all the same: a progressive JPEG's coefficients, a PNG's
// whole picture. The GIF is refused as a format the program does not show. A picture at the bound is taken,
// at the size shown.
TEST(PictureDecodingTest, APictureDeclaringMorePixelsThanACameraPhotoIsRefused) {
    const QSize bubble(35, 35);
    const QByteArray progressive = encoded(filled({64, 64}, QImage::Format_Grayscale8), "JPEG", true);
    const QByteArray atBound = encoded(filled({kBoundSide, kBoundSide}, QImage::Format_Grayscale8), "JPEG");
    const struct {
        const char* what;
        QByteArray bytes;
    } refused[] = {
        {"progressive JPEG of 16000 x 16000", declaringSize(progressive, {16000, 16000})},
        {"progressive JPEG of 5700 x 5700", declaringSize(progressive, {5700, 5700})},
        {"RGBA PNG of 16384 x 16384",
         declaringSize(encoded(filled({64, 64}, QImage::Format_ARGB32), "PNG"), {16384, 16384})},
        {"GIF of 4000 x 4000", testsupport::flatGif({4000, 4000})},
        {"JPEG a row larger than the bound", declaringSize(atBound, {kBoundSide, kBoundSide + 1})},
        {"JPEG of 65535 x 65535", declaringSize(atBound, {65535, 65535})},
    };
    for (const auto& row : refused)
        EXPECT_TRUE(platform::decodePicture(row.bytes, bubble).isNull()) << row.what;

    const QImage taken = platform::decodePicture(atBound, bubble);
    EXPECT_EQ(taken.size(), bubble) << "a picture at the bound, at the size shown";
}

// A view whose picture takes long to decode leaves the window answering; the picture lands when decoded, and
// a view gone meanwhile gets nothing.
TEST(PictureDecodingTest, APictureThatTakesLongToDecodeLeavesTheWindowFree) {
    gate.entered.tryAcquire(gate.entered.available());
    platform::setPictureDecoder(gatedDecoder);
    testsupport::PictureServer server(gatedPng());
    platform::RemoteImageView shown;
    auto gone = std::make_unique<platform::RemoteImageView>();
    for (platform::RemoteImageView* view : {&shown, gone.get()})
        view->setFixedSize(35, 35);
    shown.setImageUrl(QUrl(server.url("/u/shown.png")), "icon_user.jpeg");
    gone->setImageUrl(QUrl(server.url("/u/gone.png")), "icon_user.jpeg");

    ASSERT_TRUE(QTest::qWaitFor([] { return gate.entered.available() > 0; }, 10000));
    EXPECT_NE(gate.decodingThread.load(), QThread::currentThread()) << "decoded on the UI thread";
    // The gate is closed, and the UI thread goes on.
    bool answered = false;
    QTimer::singleShot(0, [&answered] { answered = true; });
    EXPECT_TRUE(QTest::qWaitFor([&answered] { return answered; }, 5000));
    EXPECT_TRUE(shown.isLoading());
    EXPECT_TRUE(shown.showsPlaceholder());

    gone.reset();
    gate.open.release(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isLoading(); }, 10000));
    ASSERT_FALSE(shown.showsPlaceholder());
    EXPECT_EQ(shown.picture().toImage().pixelColor(17, 17), QColor(Qt::green));
    platform::setPictureDecoder({});
}

} // namespace
