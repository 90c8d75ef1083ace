// A decode of a picture from outside stops at its budget of processor time and memory, whatever the file
// holds: the decoders check it while they work, so shapes that no check before decoding counts are bounded
// too. A picture that waits behind such a file is decoded all the same.
#include "platform/picturefile/PictureDecoder.h"
#include "platform/ui/PictureDecodingQueue.h"
#include "support/CostlyPictureFiles.h"
#include "support/HostilePictureFiles.h"
#include "support/LargeCoefficientsJpeg.h"
#include "support/PictureFiles.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest/QTest>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <string_view>

namespace {

using namespace testsupport;
using namespace std::chrono_literals;

constexpr int kBoundSide = 3024;

platform::DecodedPicture decode(const QByteArray& bytes, const platform::DecodeBudget& budget) {
    return platform::decodePictureFile(std::string_view(bytes.constData(), std::size_t(bytes.size())), 70, 70,
                                       budget);
}

TEST(DecodeBudgetTest, ADecodeStopsAtItsBudgetWhateverTheFileHolds) {
    using platform::PictureRefusal;
    const platform::DecodeBudget ordinary;
    const struct {
        const char* what;
        QByteArray bytes;
        platform::DecodeBudget budget;
        PictureRefusal expected;
    } rows[] = {
        // Skipped as they are read: neither kept nor walked again.
        {"JPEG of 1 000 000 comment segments", withComments(libjpegEncoded(378, false, false), 1000000),
         ordinary, PictureRefusal::None},
        {"PNG of 690 000 ancillary chunks with bad checksums", withBrokenChunks({64, 64}, 690000), ordinary,
         PictureRefusal::None},
        {"interlaced RGBA PNG at the pixel bound", interlacedRgba(kBoundSide), ordinary,
         PictureRefusal::None},
        // One scan that passes every bound of its structure, and costs three times the budget.
        {"full colour JPEG of large coefficients at the pixel bound",
         QByteArray::fromStdString(largeCoefficientsJpeg(kBoundSide)), ordinary, PictureRefusal::OverTime},
        // The same decodes with less to spend stop there.
        {"arithmetic-coded progressive JPEG with 20 ms",
         libjpegEncoded(1512, true, true),
         {20ms},
         PictureRefusal::OverTime},
        // Compressible, so that it takes few reads: only the checks among the rows and the passes stop it.
        {"grey PNG at the pixel bound with 2 ms",
         pngFile({kBoundSide, kBoundSide}, zlibCompressed(greyRows({kBoundSide, kBoundSide}))),
         {2ms},
         PictureRefusal::OverTime},
        {"interlaced RGBA PNG at the pixel bound with 2 ms",
         interlacedRgba(kBoundSide),
         {2ms},
         PictureRefusal::OverTime},
        {"interlaced RGBA PNG at the pixel bound with 32 MiB",
         interlacedRgba(kBoundSide),
         {1000ms, 32 << 20},
         PictureRefusal::OverMemory},
        // Its coefficients alone take 18 MB.
        {"grey progressive JPEG at the pixel bound with 16 MiB",
         libjpegEncoded(kBoundSide, true, false),
         {1000ms, 16 << 20},
         PictureRefusal::OverMemory},
    };
    for (const auto& row : rows) {
        const platform::DecodedPicture decoded = decode(row.bytes, row.budget);
        EXPECT_EQ(decoded.refusal, row.expected) << row.what << ": " << decoded.reason;
        if (row.expected == PictureRefusal::None) {
            EXPECT_EQ(decoded.rgba.size(), std::size_t(decoded.width) * std::size_t(decoded.height) * 4)
                << row.what;
        }
    }
}

// Through the program's own queue and budget: files that each need three times the budget from one source
// hold an ordinary picture behind them about one budget, not the sum of what they would cost.
TEST(DecodeBudgetTest, APictureQueuedBehindCostlyFilesShows) {
    QObject owner;
    const QSize bubble(35, 35);
    const QByteArray costly = QByteArray::fromStdString(largeCoefficientsJpeg(kBoundSide));
    constexpr int kCostly = 3;
    for (int file = 0; file < kCostly; ++file)
        platform::decodePictureLater(costly, bubble, &owner, QStringLiteral("costly.example"));
    QElapsedTimer waited;
    waited.start();
    platform::PendingDecoding* ordinary =
        platform::decodePictureLater(encoded(filled({64, 64}, QImage::Format_RGB32, Qt::green), "PNG"),
                                     bubble, &owner, QStringLiteral("ordinary.example"));
    std::optional<QImage> shown;
    QObject::connect(ordinary, &platform::PendingDecoding::decoded,
                     [&](const QImage& picture) { shown = picture; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.has_value(); }, 30000));
    const qint64 shownAfter = waited.elapsed();
    EXPECT_EQ(shown->size(), bubble);
    EXPECT_EQ(shown->pixelColor(17, 17), QColor(Qt::green));
    // The program holds a decode to a second of processor time: one such, and the wait of a busy machine.
    EXPECT_LT(shownAfter, 3000) << "ms, behind " << kCostly << " costly files";
}

// A source whose picture spends the whole budget goes behind the others: ordinary pictures queued after many
// costly ones wait about one budget, not one per costly picture.
TEST(DecodeBudgetTest, OrdinaryPicturesWaitAboutOneBudgetBehindACostlySource) {
    const auto budget = platform::DecodeBudget{}.processorTime;
    platform::setPictureDecoder([budget](const QByteArray& bytes, const QSize& size) {
        if (bytes == "costly") {
            // Spends the whole budget of the thread's processor time, as a costly file does.
            const platform::DecodeClock clock(budget);
            while (!clock.exceeded()) {
            }
            return QImage();
        }
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::green);
        return picture;
    });
    QObject owner;
    constexpr int kCostly = 20;
    constexpr int kOrdinary = 5;
    for (int i = 0; i < kCostly; ++i)
        platform::decodePictureLater("costly", {35, 35}, &owner, QStringLiteral("slow.example"));
    int shown = 0;
    QElapsedTimer waited;
    waited.start();
    for (int i = 0; i < kOrdinary; ++i) {
        platform::PendingDecoding* ordinary =
            platform::decodePictureLater("ordinary", {35, 35}, &owner, QStringLiteral("fine.example"));
        QObject::connect(ordinary, &platform::PendingDecoding::decoded,
                         [&shown](const QImage& picture) { shown += picture.isNull() ? 0 : 1; });
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown == kOrdinary; }, 30000));
    EXPECT_LT(waited.elapsed(), 3 * budget.count()) << "ms, behind " << kCostly << " costly pictures";
    platform::setPictureDecoder({});
}

} // namespace
