#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QSize>
#include <QtEndian>
#include <cstring>

namespace testsupport {

// Pictures made at test time in the shapes whose decoding costs the most for their pixels, and pictures whose
// header declares more pixels than their data holds, as a hostile server sends them.

// A picture of the size and format, all of the colour.
inline QImage filled(const QSize& size, QImage::Format format, const QColor& colour) {
    QImage picture(size, format);
    picture.fill(colour);
    return picture;
}

// The picture in the format (Qt's writers: "PNG", "JPEG"); progressive writes a JPEG in progressive scans,
// which a decoder can only finish once it holds the coefficients of the whole picture.
inline QByteArray encoded(const QImage& picture, const char* format, bool progressive = false) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(picture);
    return bytes;
}

// A GIF of one colour, its LZW data written without compression: a clear code before every two pixels keeps
// every code 3 bits wide, so the data holds every pixel (4.5 bits each) and needs no encoder.
inline QByteArray flatGif(const QSize& size) {
    QByteArray gif("GIF89a");
    const auto put16 = [&gif](int value) {
        gif.append(char(value & 0xFF));
        gif.append(char(value >> 8));
    };
    put16(size.width());
    put16(size.height());
    gif.append("\x81\x00\x00", 3);                          // a global table of 4 colours
    gif.append("\x20\x60\xA0\xFF\xFF\xFF\0\0\0\0\0\0", 12); // the colour, white, two blacks
    gif.append(char(0x2C));
    put16(0);
    put16(0);
    put16(size.width());
    put16(size.height());
    gif.append(char(0));
    constexpr int kMinimumCodeSize = 2;
    constexpr quint32 kClear = 4;
    constexpr quint32 kEnd = 5;
    gif.append(char(kMinimumCodeSize));
    QByteArray data;
    quint32 bits = 0;
    int pending = 0;
    const auto code = [&](quint32 value) {
        bits |= value << pending;
        pending += 3;
        while (pending >= 8) {
            data.append(char(bits & 0xFF));
            bits >>= 8;
            pending -= 8;
        }
    };
    const qint64 pixels = qint64(size.width()) * size.height();
    for (qint64 pixel = 0; pixel < pixels; ++pixel) {
        if (pixel % 2 == 0)
            code(kClear);
        code(0);
    }
    code(kEnd);
    if (pending > 0)
        data.append(char(bits & 0xFF));
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        gif.append(char(block.size()));
        gif.append(block);
    }
    gif.append(char(0));
    gif.append(char(0x3B));
    return gif;
}

// The picture (JPEG, PNG or GIF) with its header changed to declare the size, its data left as it was.
inline QByteArray declaringSize(QByteArray picture, const QSize& declared) {
    const auto put16 = [&picture](qsizetype at, quint16 value, bool bigEndian) {
        const quint16 stored = bigEndian ? qToBigEndian(value) : qToLittleEndian(value);
        std::memcpy(picture.data() + at, &stored, sizeof stored);
    };
    if (picture.startsWith("\xFF\xD8")) {
        // The frame header: FF Cn (not C4, C8, CC), length, precision, height, width.
        for (qsizetype at = 2; at + 9 < picture.size(); ++at) {
            const auto marker = quint8(picture.at(at + 1));
            if (quint8(picture.at(at)) == 0xFF && marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 &&
                marker != 0xC8 && marker != 0xCC) {
                put16(at + 5, quint16(declared.height()), true);
                put16(at + 7, quint16(declared.width()), true);
                break;
            }
        }
    } else if (picture.startsWith("\x89PNG")) {
        // IHDR comes first: its width and height at 16 and 20, and the CRC of type and data after them.
        const quint32 size[] = {qToBigEndian(quint32(declared.width())),
                                qToBigEndian(quint32(declared.height()))};
        std::memcpy(picture.data() + 16, size, sizeof size);
        quint32 crc = 0xFFFFFFFF;
        for (qsizetype at = 12; at < 29; ++at) {
            crc ^= quint8(picture.at(at));
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
        }
        const quint32 stored = qToBigEndian(~crc);
        std::memcpy(picture.data() + 29, &stored, sizeof stored);
    } else if (picture.startsWith("GIF")) {
        // The logical screen at 6 and the first image's descriptor after the global colour table.
        const int colours = 2 << (quint8(picture.at(10)) & 7);
        const qsizetype descriptor = 13 + 3 * colours;
        for (qsizetype at : {qsizetype(6), descriptor + 5}) {
            put16(at, quint16(declared.width()), false);
            put16(at + 2, quint16(declared.height()), false);
        }
    }
    return picture;
}

} // namespace testsupport
