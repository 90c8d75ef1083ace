// What a picture file costs the program beyond its pixels: each shape whose cost comes from elsewhere (scans
// without end, text that inflates to gigabytes, picture data beyond the rows, segments and chunks by the
// hundred thousand, arithmetic coding, interlacing, formats the program does not show) decoded with
// decodePicture for a 70 x 70 view, its peak memory growth and time printed beside those of an ordinary
// baseline JPEG of 3024 x 3024 pixels decoded the same way in the same run, as ratios. Each file is decoded
// in a process of its own (this program started again with --decode), so that its peak memory is its own, and
// one that does not finish within the time given (--timeout seconds, 120 by default) or aborts is shown so.

#include "BenchmarkProcess.h"
#include "DecodeInChild.h"
#include "platform/PictureBound.h"
#include "platform/picturefile/PictureFileCheck.h"
#include "support/CostlyPictureFiles.h"
#include "support/HostilePictureFiles.h"
#include "support/PictureFiles.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>

namespace {

using namespace testsupport;

constexpr QSize kView(70, 70);
constexpr QSize kBound(int(platform::kMaxPictureSquareSide), int(platform::kMaxPictureSquareSide));

// A picture of the size with some detail, so that its encoding is not trivially small.
QImage photo(const QSize& size, QImage::Format format) {
    QImage picture(size, format);
    for (int y = 0; y < size.height(); ++y) {
        if (format == QImage::Format_Grayscale8) {
            std::fill_n(picture.scanLine(y), size.width(), uchar((y * 7) % 256));
            continue;
        }
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb((x * 3) % 256, (y * 5) % 256, ((x + y) * 2) % 256);
    }
    return picture;
}

struct Picture {
    QString what;
    QByteArray bytes;
};

QList<Picture> pictures(bool smoke, const QString& folder) {
    const QByteArray svgHead =
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
        "width='64' height='64'>";
    const QByteArray grey = encoded(photo(kBound, QImage::Format_Grayscale8), "JPEG", true);
    const QByteArray colour = encoded(photo(kBound, QImage::Format_RGB32), "JPEG", true);
    const QByteArray text = inflatingText(7);
    QList<Picture> made;
    const QByteArray flat = encoded(filled(kBound, QImage::Format_Grayscale8, Qt::gray), "JPEG", true);
    made.append({"progressive flat JPEG 3024^2, 10000 scans", withScans(flat, 10000)});
    if (!smoke)
        made.append({"progressive flat JPEG 3024^2, 415430 scans", withScans(flat, 415430)});
    made.append(
        {"PNG 1x1, 50 zTXt of 7 MiB", pngFile({1, 1}, zlibCompressed(greyRows({1, 1})), text.repeated(50))});
    if (!smoke)
        made.append({"PNG 1x1, 200 zTXt of 7 MiB",
                     pngFile({1, 1}, zlibCompressed(greyRows({1, 1})), text.repeated(200))});
    made.append({"PNG 1x1, picture data of 8 GiB", pngFile({1, 1}, deflatedRepeating({}, '\0', 8192, {}))});
    if (!smoke)
        made.append({"SVGZ 64^2 inflating to 1.5 GiB",
                     deflatedRepeating(svgHead + "<!--", ' ', 1536, "--></svg>", true)});
    QByteArray paths = svgHead;
    for (int path = 0; path < 180000; ++path)
        paths += "<path d='M0 0L64 64' stroke='blue'/>";
    made.append({"SVG 64^2 of 180000 paths", paths + "</svg>"});
    const QString local = folder + QStringLiteral("/local.png");
    QFile file(local);
    if (file.open(QIODevice::WriteOnly))
        file.write(encoded(photo({10, 10}, QImage::Format_RGB32), "PNG"));
    made.append(
        {"SVG 10^2 whose image is a local file",
         svgHead + "<image width='10' height='10' xlink:href='file://" + local.toUtf8() + "'/></svg>"});
    // Costs no check of the structure counts, held by the decode's budget.
    const QByteArray small = libjpegEncoded(378, false, false);
    made.append({"JPEG 378^2, 200000 comment segments", withComments(small, 200000)});
    if (!smoke) {
        made.append({"JPEG 378^2, 1024908 comment segments", withComments(small, 1024908)});
        made.append({"arithmetic progressive grey JPEG 3024^2", libjpegEncoded(kBound.width(), true, true)});
    }
    made.append({"PNG 64^2, 690000 chunks of bad checksums", withBrokenChunks({64, 64}, 690000)});
    made.append({"interlaced RGBA PNG 3024^2", interlacedRgba(kBound.width())});
    // What is taken, at the bounds.
    made.append({"progressive grey JPEG 3024^2, as written", grey});
    made.append({"progressive colour JPEG 3024^2, as written", colour});
    // The scans of the grey picture each pass over all of its blocks.
    const int passes = int(platform::kMaxJpegScannedBlocks / (platform::kMaxPicturePixels / 64));
    made.append(
        {QStringLiteral("grey, smallest scan repeated to %1 passes").arg(passes), withScans(grey, passes)});
    made.append({QStringLiteral("grey, first scan repeated to %1 passes").arg(passes),
                 withScans(grey, passes, true)});
    made.append({QStringLiteral("colour, smallest scan repeated to %1 scans").arg(passes),
                 withScans(colour, passes)});
    return made;
}

int orchestrate(bool smoke, int timeoutSeconds) {
    QTemporaryDir folder;
    const DecodeCost reference =
        decodeInChild(writtenFile(folder, QStringLiteral("reference"),
                                  encoded(photo(kBound, QImage::Format_RGB32), "JPEG")),
                      kView, timeoutSeconds);
    if (!reference.finished)
        return 1;
    std::printf(
        "decoding for a %dx%d view, each in a process of its own; reference: a baseline colour JPEG of "
        "3024^2, %.1f MiB growth, %.0f ms (%.0f ms processor)\n",
        kView.width(), kView.height(), reference.growthMiB, reference.wallMs, reference.processorMs);
    std::printf("%-46s %9s %9s %9s %9s %9s %9s %s\n", "file", "file KiB", "growth", "x ref", "wall ms",
                "cpu ms", "x ref", "decoded");
    int index = 0;
    for (const Picture& picture : pictures(smoke, folder.path())) {
        const DecodeCost cost = decodeInChild(writtenFile(folder, QString::number(index++), picture.bytes),
                                              kView, timeoutSeconds);
        if (!cost.finished) {
            std::printf("%-46s %9lld did not finish within %d s, or aborted\n", qPrintable(picture.what),
                        static_cast<long long>(picture.bytes.size() / 1024), timeoutSeconds);
            continue;
        }
        std::printf("%-46s %9lld %9.1f %8.2fx %9.0f %9.0f %8.2fx %s\n", qPrintable(picture.what),
                    static_cast<long long>(picture.bytes.size() / 1024), cost.growthMiB,
                    cost.growthMiB / std::max(reference.growthMiB, 0.1), cost.wallMs, cost.processorMs,
                    cost.processorMs / std::max(reference.processorMs, 0.1),
                    cost.decoded.isEmpty() ? "refused" : "shown");
    }
    return 0;
}

} // namespace

// With --smoke, the smaller files only: the program is run as a test to show it still works.
int main(int argc, char** argv) {
    prepareBenchmarkProcess();
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (const std::optional<int> decoded = decodeIfAsked(arguments))
        return *decoded;
    const qsizetype timeout = arguments.indexOf(QStringLiteral("--timeout"));
    const int timeoutSeconds =
        timeout > 0 && timeout + 1 < arguments.size() ? arguments[timeout + 1].toInt() : 120;
    return orchestrate(arguments.contains(QStringLiteral("--smoke")), timeoutSeconds);
}
