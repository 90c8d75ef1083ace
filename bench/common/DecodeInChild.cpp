/*
 * Measures one picture decode in a fresh process, so its memory peak is its own. decodeInChild
 * starts this program again through runAgain with "--decode", the path and the view size. The
 * child's main passes its arguments to decodeIfAsked, which runs decodeOne. decodeOne prints five
 * space-separated fields, and the parent turns the last line it printed into a DecodeCost.
 */
#include "DecodeInChild.h"

#include "PeakMemory.h"
#include "RunAgain.h"
#include "ThreadClock.h"
#include "platform/ui/PictureDecoding.h"
#include "support/PictureFiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>

namespace {

const QString kDecode = QStringLiteral("--decode");

// Prints "growthMiB wallMs processorMs decodedWidth decodedHeight".
int decodeOne(const QString& path, const QSize& view) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = file.readAll();
    // The image readers of the formats taken are loaded before the baseline.
    for (const char* format : {"JPEG", "PNG"})
        platform::decodePicture(
            testsupport::encoded(testsupport::filled({8, 8}, QImage::Format_RGB32, Qt::red), format), view);
    // peakMiB is a high-water mark, so the later difference is how far the decode raised the peak
    // above everything already held, including the file's bytes and the readers loaded above.
    const double base = peakMiB();
    QElapsedTimer wall;
    wall.start();
    const double processor = threadMilliseconds();
    const QImage decoded = platform::decodePicture(bytes, view);
    // The wall time is whole milliseconds, while the processor time keeps its fraction.
    std::printf("%f %lld %f %d %d\n", peakMiB() - base, static_cast<long long>(wall.elapsed()),
                threadMilliseconds() - processor, decoded.width(), decoded.height());
    return 0;
}

} // namespace

QString writtenFile(QTemporaryDir& folder, const QString& name, const QByteArray& bytes) {
    const QString path = folder.filePath(name);
    QFile file(path);
    // A short write gives an empty path, the same as a failed open.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? path : QString();
}

DecodeCost decodeInChild(const QString& path, const QSize& view, int timeoutSeconds) {
    const ChildRun run = runAgain(
        {kDecode, path, QString::number(view.width()), QString::number(view.height())}, timeoutSeconds);
    const QStringList& f = run.lastLine;
    // A timeout, a crash or a nonzero exit leaves finished false, and so does a last line without
    // exactly five fields. Any of these returns the default DecodeCost with zero costs and an
    // empty size.
    if (!run.finished || f.size() != 5)
        return {};
    return {true, f[0].toDouble(), f[1].toDouble(), f[2].toDouble(), QSize(f[3].toInt(), f[4].toInt())};
}

std::optional<int> decodeIfAsked(const QStringList& arguments) {
    // arguments[0] is the program itself, so a decode request needs five entries: program,
    // --decode, path, width and height.
    if (arguments.size() < 5 || arguments[1] != kDecode)
        return std::nullopt;
    return decodeOne(arguments[2], QSize(arguments[3].toInt(), arguments[4].toInt()));
}
