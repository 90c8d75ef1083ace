#pragma once

#include "support/HostilePictureFiles.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QSize>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <vector>

namespace testsupport {

// Pictures whose decoding costs beyond what a check of their structure counts: segments a reader might keep,
// arithmetic coding, chunks a reader might warn of, and interlacing, which holds the whole picture.

// A noisy grey picture as libjpeg writes it: progressive, arithmetic coded (which costs the decoder several
// times what Huffman coding does) or neither.
inline QByteArray libjpegEncoded(int side, bool progressive, bool arithmetic) {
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
inline QByteArray withComments(const QByteArray& jpeg, int comments) {
    const QByteArray comment("\xFF\xFE\x00\x03x", 5);
    return jpeg.left(2) + comment.repeated(comments) + jpeg.mid(2);
}

// The PNG with that many ancillary chunks of a bad checksum before its picture data.
inline QByteArray withBrokenChunks(const QSize& size, int chunks) {
    QByteArray broken = pngChunk("prVt", QByteArray(1, 'x'));
    broken[broken.size() - 1] = char(broken.at(broken.size() - 1) ^ 0x55);
    return pngFile(size, zlibCompressed(greyRows(size)), broken.repeated(chunks));
}

// An interlaced RGBA PNG of side x side pixels, which a decoder holds whole for its passes.
inline QByteArray interlacedRgba(int side) {
    QByteArray rows;
    // Adam7: the rows of each pass, one filter byte and the pass's pixels each; all of one colour.
    const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    for (const auto& pass : passes) {
        const int width = (side - pass[0] + pass[2] - 1) / pass[2];
        const int height = (side - pass[1] + pass[3] - 1) / pass[3];
        for (int y = 0; y < height; ++y)
            rows += '\0' + QByteArray(width * 4, '\x7F');
    }
    const QByteArray header =
        bigEndian32(side) + bigEndian32(side) + char(8) + char(6) + QByteArray(2, '\0') + char(1);
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", zlibCompressed(rows)) + pngChunk("IEND", {});
}

} // namespace testsupport
