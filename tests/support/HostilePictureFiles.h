#pragma once

#include <QByteArray>
#include <QSize>
#include <QtEndian>
#include <zlib.h>

namespace testsupport {

// Picture files made at test time in the shapes whose cost does not come from their pixels: scans without
// end, text that inflates to gigabytes, picture data beyond the rows, and formats the program does not show.
// Each is made in milliseconds, however much it inflates to.

inline QByteArray bigEndian32(quint32 value) {
    const quint32 stored = qToBigEndian(value);
    return QByteArray(reinterpret_cast<const char*>(&stored), sizeof stored);
}

inline QByteArray littleEndian32(quint32 value) {
    const quint32 stored = qToLittleEndian(value);
    return QByteArray(reinterpret_cast<const char*>(&stored), sizeof stored);
}

// A PNG chunk: length, type, data and the CRC of type and data.
inline QByteArray pngChunk(const char* type, const QByteArray& data) {
    const QByteArray typed = QByteArray(type, 4) + data;
    const auto crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size())));
    return bigEndian32(quint32(data.size())) + typed + bigEndian32(crc);
}

// A zlib stream (gzip with gzip set) of prefix, then mebibytes MiB (at least one) of the fill byte, then
// suffix. One MiB of fill compressed after a window of fill decodes to the same anywhere after such a window,
// so it is compressed once and repeated: a stream of gigabytes is made at once.
inline QByteArray deflatedRepeating(const QByteArray& prefix, char fill, qint64 mebibytes,
                                    const QByteArray& suffix, bool gzip = false) {
    constexpr qint64 kMiB = 1 << 20;
    const QByteArray mebibyte(kMiB, fill);
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    const auto compress = [&stream](const QByteArray& in, int flush) {
        QByteArray out;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        stream.avail_in = uInt(in.size());
        do {
            char buffer[65536];
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
        return out;
    };
    QByteArray body = compress(prefix + mebibyte, Z_SYNC_FLUSH);
    const QByteArray repeated = compress(mebibyte, Z_SYNC_FLUSH);
    for (qint64 at = 1; at < mebibytes; ++at)
        body += repeated;
    body += compress(suffix, Z_FINISH);
    deflateEnd(&stream);

    const auto bytes = [](const QByteArray& data) {
        return std::make_pair(reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size()));
    };
    const qint64 fillBytes = mebibytes * kMiB;
    if (gzip) {
        uLong crc = crc32(0, bytes(prefix).first, bytes(prefix).second);
        const uLong crcOfMiB = crc32(0, bytes(mebibyte).first, bytes(mebibyte).second);
        for (qint64 at = 0; at < mebibytes; ++at)
            crc = crc32_combine(crc, crcOfMiB, kMiB);
        crc = crc32_combine(crc, crc32(0, bytes(suffix).first, bytes(suffix).second), suffix.size());
        return QByteArray("\x1F\x8B\x08\0\0\0\0\0\x02\x03", 10) + body + littleEndian32(quint32(crc)) +
               littleEndian32(quint32(prefix.size() + fillBytes + suffix.size()));
    }
    uLong adler = adler32(1, bytes(prefix).first, bytes(prefix).second);
    const uLong adlerOfMiB = adler32(1, bytes(mebibyte).first, bytes(mebibyte).second);
    for (qint64 at = 0; at < mebibytes; ++at)
        adler = adler32_combine(adler, adlerOfMiB, kMiB);
    adler = adler32_combine(adler, adler32(1, bytes(suffix).first, bytes(suffix).second), suffix.size());
    return QByteArray("\x78\xDA", 2) + body + bigEndian32(quint32(adler));
}

// A grey 8-bit PNG of the size whose picture data is the zlib stream given, with the chunks given before it.
inline QByteArray pngFile(const QSize& size, const QByteArray& pictureData,
                          const QByteArray& chunksBefore = {}, bool interlaced = false) {
    const QByteArray header = bigEndian32(quint32(size.width())) + bigEndian32(quint32(size.height())) +
                              char(8) + char(0) + QByteArray(2, '\0') + char(interlaced ? 1 : 0);
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", header) + chunksBefore +
           pngChunk("IDAT", pictureData) + pngChunk("IEND", {});
}

// The data compressed as a zlib stream.
inline QByteArray zlibCompressed(const QByteArray& data) {
    uLongf length = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(length), '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(data.constData()),
              uLong(data.size()), 9);
    out.resize(qsizetype(length));
    return out;
}

// The rows of a grey 8-bit picture of the size, each behind its filter byte.
inline QByteArray greyRows(const QSize& size) {
    QByteArray rows;
    for (int row = 0; row < size.height(); ++row)
        rows += '\0' + QByteArray(size.width(), '\x80');
    return rows;
}

// A zTXt chunk of a comment that inflates to mebibytes MiB.
inline QByteArray inflatingText(qint64 mebibytes) {
    return pngChunk("zTXt", QByteArray("Comment\0\0", 9) + deflatedRepeating({}, 'a', mebibytes, {}));
}

// The JPEG with its smallest scan (its header and entropy-coded data), or its first, repeated until it holds
// scans scans. The decoder goes over the blocks of the scan's components for each.
inline QByteArray withScans(const QByteArray& jpeg, int scans, bool repeatFirst = false) {
    int found = 0;
    QByteArray repeated;
    for (qsizetype at = jpeg.indexOf("\xFF\xDA"); at >= 0; at = jpeg.indexOf("\xFF\xDA", at + 2)) {
        // A scan runs to the next marker that is not a stuffed byte or a restart.
        qsizetype end = at + 1;
        while ((end = jpeg.indexOf('\xFF', end + 1)) >= 0) {
            const auto next = quint8(jpeg.at(end + 1));
            if (next != 0 && (next < 0xD0 || next > 0xD7))
                break;
        }
        ++found;
        if (repeated.isEmpty() || (!repeatFirst && end - at < repeated.size()))
            repeated = jpeg.mid(at, end - at);
    }
    const qsizetype end = jpeg.lastIndexOf("\xFF\xD9");
    return jpeg.left(end) + repeated.repeated(scans - found) + jpeg.mid(end);
}

} // namespace testsupport
