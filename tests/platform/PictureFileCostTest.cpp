// A picture file from outside costs what its declared size costs, whatever else it holds: each shape whose
// cost comes from elsewhere (scans without end, text that inflates to gigabytes, picture data beyond the
// rows, formats the program does not show) is refused before any decoder sees it, or decoded without what
// costs.
#include "platform/picturefile/PictureFileCheck.h"
#include "platform/ui/PictureDecoding.h"
#include "support/HostilePictureFiles.h"
#include "support/PictureFiles.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <new>

namespace {

using namespace testsupport;

// The most one allocation (operator new) of the thread may take: a decoding meets a failed allocation as it
// would in a process short of memory.
thread_local std::size_t allocationLimit = std::numeric_limits<std::size_t>::max();

const QSize kView(70, 70);

QImage filled(const QSize& size, QImage::Format format) {
    QImage picture(size, format);
    picture.fill(QColor(0, 90, 200, 160));
    return picture;
}

const QByteArray kSvgHead =
    "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
    "width='64' height='64'>";

// A grey 1 x 1 PNG with the chunks given before its picture data.
QByteArray onePixelPng(const QByteArray& chunksBefore = {}) {
    return pngFile({1, 1}, zlibCompressed(greyRows({1, 1})), chunksBefore);
}

QByteArray withEmptyDataChunkFirst(QByteArray png) {
    return png.insert(png.indexOf("IDAT") - 4, pngChunk("IDAT", {}));
}

// The progressive JPEG of the largest square taken, as an encoder writes it (6 scans).
const QByteArray& progressiveAtBound() {
    static const QByteArray jpeg = encoded(filled({3024, 3024}, QImage::Format_Grayscale8), "JPEG", true);
    return jpeg;
}

QByteArray smallProgressive() {
    return encoded(filled({64, 64}, QImage::Format_Grayscale8), "JPEG", true);
}

// The scans of a grey picture at the pixel bound each pass over all of its blocks.
const int kPassesTaken = int(platform::kMaxJpegScannedBlocks / (platform::kMaxPicturePixels / 64));

TEST(PictureFileCostTest, AFileThatCostsBeyondItsPixelsIsRefusedBeforeDecoding) {
    QTemporaryDir folder;
    const QString local = folder.filePath(QStringLiteral("private.png"));
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(encoded(filled({10, 10}, QImage::Format_RGB32), "PNG"));
    file.close();
    QByteArray paths = kSvgHead;
    for (int path = 0; path < 180000; ++path)
        paths += "<path d='M0 0L64 64' stroke='blue'/>";

    const struct {
        const char* what;
        QByteArray bytes;
    } refused[] = {
        {"progressive JPEG of 10000 scans", withScans(progressiveAtBound(), 10000)},
        {"progressive JPEG of 415430 scans", withScans(progressiveAtBound(), 415430)},
        {"progressive JPEG of one scan more than taken",
         withScans(smallProgressive(), platform::kMaxJpegScans + 1)},
        {"progressive JPEG at the pixel bound of one pass more over its picture than taken",
         withScans(progressiveAtBound(), kPassesTaken + 1)},
        {"PNG whose picture data inflates to 8 GiB", pngFile({1, 1}, deflatedRepeating({}, '\0', 8192, {}))},
        {"PNG whose picture data inflates beyond its rows",
         pngFile({64, 64},
                 zlibCompressed(greyRows({64, 64}) + QByteArray(platform::kPngDataMargin + 1, '\0')))},
        {"SVGZ inflating to 1.5 GiB", deflatedRepeating(kSvgHead + "<!--", ' ', 1536, "--></svg>", true)},
        {"SVG of 180000 paths", paths + "</svg>"},
        {"SVG whose image names a local file",
         kSvgHead + "<image width='10' height='10' xlink:href='file://" + local.toUtf8() + "'/></svg>"},
        {"GIF", flatGif({64, 64})},
        {"BMP", encoded(filled({64, 64}, QImage::Format_RGB32), "BMP")},
        // Pictures whose size cannot be read before they are decoded.
        {"JPEG giving its height after the first scan",
         declaringSize(encoded(filled({64, 64}, QImage::Format_Grayscale8), "JPEG", true), {64, 0})},
        {"JPEG cut short in its frame header",
         progressiveAtBound().left(progressiveAtBound().indexOf("\xFF\xC2") + 6)},
        {"PNG whose header is not its first chunk",
         QByteArray("\x89PNG\r\n\x1A\n", 8) + pngChunk("tIME", QByteArray(7, '\1')) + onePixelPng().mid(8)},
        {"PNG cut short in its header", onePixelPng().left(20)},
    };
    for (const auto& row : refused)
        EXPECT_TRUE(platform::decodePicture(row.bytes, kView).isNull()) << row.what;
}

TEST(PictureFileCostTest, APictureIsShownWithoutWhatItNeedsNot) {
    QImage texted = filled({64, 64}, QImage::Format_ARGB32);
    texted.setText(QStringLiteral("Comment"), QString(100000, QLatin1Char('a')));
    const QByteArray text = inflatingText(7);
    const struct {
        const char* what;
        QByteArray bytes;
        QSize shown;
    } shown[] = {
        {"progressive JPEG as an encoder writes it", progressiveAtBound(), kView},
        {"progressive JPEG of as many scans as are taken",
         withScans(smallProgressive(), platform::kMaxJpegScans),
         {64, 64}},
        {"progressive JPEG at the pixel bound of as many passes over its picture as are taken",
         withScans(progressiveAtBound(), kPassesTaken), kView},
        {"PNG of 50 text chunks inflating to 7 MiB each", onePixelPng(text.repeated(50)), {1, 1}},
        {"PNG of 200 of them", onePixelPng(text.repeated(200)), {1, 1}},
        {"PNG with a text and its picture data in two chunks, the first empty",
         withEmptyDataChunkFirst(encoded(texted, "PNG")),
         {64, 64}},
        {"interlaced PNG", pngFile({5, 3}, zlibCompressed(QByteArray(22, '\0')), {}, true), {5, 3}},
    };
    for (const auto& row : shown) {
        const QImage picture = platform::decodePicture(row.bytes, kView);
        EXPECT_EQ(picture.size(), row.shown) << row.what;
        EXPECT_TRUE(picture.textKeys().isEmpty()) << row.what;
    }
}

// A decoding whose allocation fails refuses the picture, and the thread that decodes goes on. The allocations
// of the thread are held to 1 MiB each, as in a process short of memory, and an interlaced PNG of 1 x 1 000
// 000 pixels (the most rows the PNG reader takes) is held whole for its passes: 4 MB at once.
TEST(PictureFileCostTest, AFailedAllocationRefusesThePictureAndDecodingGoesOn) {
    const QSize thin(1, 1000000);
    // Adam7 passes 1, 3, 5 and 7 hold the one column: rows of 2 bytes, one in every 8, 8, 4 and 2 rows.
    const qsizetype rowBytes =
        2 * (thin.height() / 8 + thin.height() / 8 + thin.height() / 4 + thin.height() / 2);
    const QByteArray interlaced = pngFile(thin, zlibCompressed(QByteArray(rowBytes, '\0')), {}, true);

    allocationLimit = 1 << 20;
    QImage picture;
    EXPECT_NO_THROW(picture = platform::decodePicture(interlaced, kView));
    allocationLimit = std::numeric_limits<std::size_t>::max();
    EXPECT_TRUE(picture.isNull());
    EXPECT_EQ(platform::decodePicture(interlaced, kView).size(), QSize(1, 70)) << "with memory to decode it";
}

} // namespace

void* operator new(std::size_t size) {
    if (size > allocationLimit)
        throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
