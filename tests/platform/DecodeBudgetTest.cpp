// A decode of a picture from outside stops at its budget of processor time and memory, whatever the file
// holds: the decoders check it while they work, so shapes that no check before decoding counts are bounded
// too. A picture that waits behind such a file is decoded all the same.
#include "platform/picturefile/PictureDecoder.h"
#include "platform/ui/PictureDecodingQueue.h"
#include "support/HostilePictureFiles.h"
#include "support/PictureFiles.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest/QTest>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <optional>
#include <string_view>

namespace {

using namespace testsupport;
using namespace std::chrono_literals;

constexpr int kBoundSide = 3024;

// A noisy grey picture as libjpeg writes it: progressive, arithmetic coded (which costs the decoder several
// times what Huffman coding does) or neither.
QByteArray libjpegEncoded(int side, bool progressive, bool arithmetic) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&info, &out, &length);
    info.image_width = JDIMENSION(side);
    info.image_height = JDIMENSION(side);
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    info.arith_code = arithmetic ? TRUE : FALSE;
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(side));
    QRandomGenerator noise(3);
    while (info.next_scanline < info.image_height) {
        for (unsigned char& sample : row)
            sample = static_cast<unsigned char>(noise.bounded(256));
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(length));
    std::free(out);
    return bytes;
}

// The JPEG with that many comment segments of a few bytes after its start: a reader that keeps its markers
// walks the kept ones for each new one.
QByteArray withComments(const QByteArray& jpeg, int comments) {
    const QByteArray comment("\xFF\xFE\x00\x03x", 5);
    return jpeg.left(2) + comment.repeated(comments) + jpeg.mid(2);
}

// The PNG with that many ancillary chunks of a bad checksum before its picture data.
QByteArray withBrokenChunks(const QSize& size, int chunks) {
    QByteArray broken = pngChunk("prVt", QByteArray(1, 'x'));
    broken[broken.size() - 1] = char(broken.at(broken.size() - 1) ^ 0x55);
    return pngFile(size, zlibCompressed(greyRows(size)), broken.repeated(chunks));
}

// An interlaced RGBA PNG at the pixel bound, which the decoder holds whole for its passes.
QByteArray interlacedRgbaAtBound() {
    QByteArray rows;
    const QByteArray row = '\0' + QByteArray(kBoundSide * 4, '\x7F');
    // Adam7: the rows of each pass, one filter byte and the pass's pixels each; all of one colour.
    const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    for (const auto& pass : passes) {
        const int width = (kBoundSide - pass[0] + pass[2] - 1) / pass[2];
        const int height = (kBoundSide - pass[1] + pass[3] - 1) / pass[3];
        for (int y = 0; y < height; ++y)
            rows += '\0' + QByteArray(width * 4, '\x7F');
    }
    const QByteArray header =
        bigEndian32(kBoundSide) + bigEndian32(kBoundSide) + char(8) + char(6) + QByteArray(2, '\0') + char(1);
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", zlibCompressed(rows)) + pngChunk("IEND", {});
}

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
        {"interlaced RGBA PNG at the pixel bound", interlacedRgbaAtBound(), ordinary, PictureRefusal::None},
        // The same decodes with less to spend stop there.
        {"arithmetic-coded progressive JPEG with 20 ms",
         libjpegEncoded(1512, true, true),
         {20ms},
         PictureRefusal::OverTime},
        {"interlaced RGBA PNG at the pixel bound with 32 MiB",
         interlacedRgbaAtBound(),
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

TEST(DecodeBudgetTest, APictureQueuedBehindCostlyFilesShows) {
    QObject owner;
    const QSize bubble(35, 35);
    for (const QByteArray& costly : {withComments(libjpegEncoded(378, false, false), 200000),
                                     libjpegEncoded(1512, true, true), withBrokenChunks({64, 64}, 690000)})
        platform::decodePictureLater(costly, bubble, &owner);
    platform::PendingDecoding* ordinary = platform::decodePictureLater(
        encoded(filled({64, 64}, QImage::Format_RGB32, Qt::green), "PNG"), bubble, &owner);
    std::optional<QImage> shown;
    QObject::connect(ordinary, &platform::PendingDecoding::decoded,
                     [&](const QImage& picture) { shown = picture; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.has_value(); }, 30000));
    EXPECT_EQ(shown->size(), bubble);
    EXPECT_EQ(shown->pixelColor(17, 17), QColor(Qt::green));
}

} // namespace
