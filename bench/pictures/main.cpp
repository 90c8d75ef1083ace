// What a picture from outside costs the program: for each shape of picture that costs the most for its pixels
// (a progressive JPEG without chroma subsampling, an RGBA PNG, a GIF), the growth of peak memory and the time
// of decoding it for a 35-point bubble, beside the bound they must stay within; and how long the UI thread is
// held while 20 such pictures arrive in a list of bubbles, from 20 addresses and from one. Each picture is
// decoded in a process of its own (this program started again with --decode or --list), so that its peak
// memory is its own.

#include "ThreadClock.h"
#include "platform/PictureBound.h"
#include "platform/ui/PictureDecoding.h"
#include "platform/ui/RemoteImageView.h"
#include "support/PictureFiles.h"
#include "support/PictureServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace {

// What one picture may cost, and how long the window may be held.
constexpr double kBoundMiB = 64;
constexpr double kBoundMs = 1000;
constexpr double kAnswerMs = 100;
constexpr QSize kBubble(35, 35);
constexpr int kListPictures = 20;
constexpr int kChildSeconds = 300;

// The peak resident memory of this process image: unlike getrusage's, it starts afresh at exec, not at the
// peak of the program that started it.
double peakMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

// A progressive JPEG of one colour with every component at full resolution (4:4:4), the shape a JPEG decoder
// holds most for: Qt writes 4:2:0 only, so libjpeg writes it.
QByteArray progressiveFullColourJpeg(const QSize& size) {
    jpeg_compress_struct compress{};
    jpeg_error_mgr errors{};
    compress.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compress);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&compress, &out, &outSize);
    compress.image_width = JDIMENSION(size.width());
    compress.image_height = JDIMENSION(size.height());
    compress.input_components = 3;
    compress.in_color_space = JCS_RGB;
    jpeg_set_defaults(&compress);
    for (int component = 0; component < 3; ++component) {
        compress.comp_info[component].h_samp_factor = 1;
        compress.comp_info[component].v_samp_factor = 1;
    }
    jpeg_simple_progression(&compress);
    jpeg_start_compress(&compress, TRUE);
    std::vector<JSAMPLE> row(std::size_t(size.width()) * 3);
    for (std::size_t at = 0; at < row.size(); at += 3) {
        row[at] = 40;
        row[at + 1] = 120;
        row[at + 2] = JSAMPLE(at % 256);
    }
    JSAMPROW rows[] = {row.data()};
    while (compress.next_scanline < compress.image_height)
        jpeg_write_scanlines(&compress, rows, 1);
    jpeg_finish_compress(&compress);
    jpeg_destroy_compress(&compress);
    QByteArray jpeg(reinterpret_cast<const char*>(out), qsizetype(outSize));
    std::free(out);
    return jpeg;
}

QImage filled(const QSize& size, QImage::Format format, QColor colour) {
    QImage picture(size, format);
    picture.fill(colour);
    return picture;
}

struct Picture {
    QString what;
    QByteArray bytes;
};

QList<Picture> pictures(bool smoke) {
    // A 12-megapixel phone camera photo, and the largest square picture taken.
    const QSize photo(4032, 3024);
    const int side = int(std::sqrt(double(platform::kMaxPicturePixels)));
    const QSize bound(side, side);
    QList<Picture> made;
    if (!smoke) {
        made.append({"progressive JPEG 16000x16000, grey",
                     testsupport::encoded(filled({16000, 16000}, QImage::Format_Grayscale8, Qt::gray), "JPEG",
                                          true)});
        made.append({"RGBA PNG 16384x16384",
                     testsupport::encoded(
                         filled({16384, 16384}, QImage::Format_ARGB32, QColor(0, 90, 200, 128)), "PNG")});
        made.append(
            {"baseline JPEG 16000x16000, grey",
             testsupport::encoded(filled({16000, 16000}, QImage::Format_Grayscale8, Qt::gray), "JPEG")});
    }
    made.append(
        {"progressive JPEG 5700x5700, grey",
         testsupport::encoded(filled({5700, 5700}, QImage::Format_Grayscale8, Qt::gray), "JPEG", true)});
    made.append({"GIF 4000x4000", testsupport::flatGif({4000, 4000})});
    made.append({"progressive 4:4:4 JPEG 4032x3024", progressiveFullColourJpeg(photo)});
    const QString at = QStringLiteral("%1x%2").arg(side).arg(side);
    made.append({"progressive 4:4:4 JPEG " + at, progressiveFullColourJpeg(bound)});
    made.append({"RGBA PNG " + at,
                 testsupport::encoded(filled(bound, QImage::Format_ARGB32, QColor(0, 90, 200, 128)), "PNG")});
    made.append({"GIF " + at, testsupport::flatGif(bound)});
    return made;
}

// Decodes the file for a bubble: prints "growthMiB wallMs processorMs decodedWidth decodedHeight".
int decodeOne(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = file.readAll();
    // The image plugins are loaded before the baseline.
    platform::decodePicture(testsupport::flatGif({2, 2}), kBubble);
    platform::decodePicture(testsupport::encoded(filled({8, 8}, QImage::Format_RGB32, Qt::red), "JPEG"),
                            kBubble);
    const double base = peakMiB();
    QElapsedTimer wall;
    wall.start();
    const double cpu = threadMilliseconds();
    const QImage decoded = platform::decodePicture(bytes, kBubble);
    std::printf("%f %lld %f %d %d\n", peakMiB() - base, static_cast<long long>(wall.elapsed()),
                threadMilliseconds() - cpu, decoded.width(), decoded.height());
    return 0;
}

// 20 bubbles of a list load the file at once, from as many addresses or, as the rows of one sender's texts
// do, from one: prints "longestGapMs allShownMs uiProcessorMs growthMiB shown".
int showList(const QString& path, int addresses) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    // The server answers from a thread of its own: its writing is no part of what the UI thread does.
    QThread serving;
    serving.start();
    QObject servingContext;
    servingContext.moveToThread(&serving);
    std::unique_ptr<testsupport::PictureServer> server;
    const QByteArray picture = file.readAll();
    QMetaObject::invokeMethod(
        &servingContext, [&] { server = std::make_unique<testsupport::PictureServer>(picture); },
        Qt::BlockingQueuedConnection);
    QWidget list;
    auto* rows = new QVBoxLayout(&list);
    std::vector<platform::RemoteImageView*> bubbles;
    for (int row = 0; row < kListPictures; ++row) {
        bubbles.push_back(new platform::RemoteImageView);
        bubbles.back()->setFixedSize(kBubble);
        rows->addWidget(bubbles.back());
    }
    list.show();
    QApplication::processEvents();
    const double base = peakMiB();
    // The UI thread's answer: the longest time between two turns of a timer that asks for one every 5 ms.
    QElapsedTimer wall;
    wall.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longest = std::max(longest, wall.elapsed() - last);
        last = wall.elapsed();
    });
    ticks.start(5);
    const double uiStart = threadMilliseconds();
    for (int row = 0; row < kListPictures; ++row)
        bubbles[std::size_t(row)]->setImageUrl(
            QUrl(server->url(QStringLiteral("/u/%1.pic").arg(row % addresses))), "icon_user.jpeg");
    const auto loading = [&] {
        return std::any_of(bubbles.begin(), bubbles.end(), [](auto* bubble) { return bubble->isLoading(); });
    };
    while (loading() && wall.elapsed() < kChildSeconds * 1000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 allShown = wall.elapsed();
    const auto shown = std::count_if(bubbles.begin(), bubbles.end(),
                                     [](auto* bubble) { return !bubble->showsPlaceholder(); });
    std::printf("%lld %lld %f %f %d\n", static_cast<long long>(longest), static_cast<long long>(allShown),
                threadMilliseconds() - uiStart, peakMiB() - base, int(shown));
    QMetaObject::invokeMethod(
        &servingContext, [&] { server.reset(); }, Qt::BlockingQueuedConnection);
    serving.quit();
    serving.wait();
    return 0;
}

// Runs this program again; gives the fields of its last line of output, empty when it did not finish.
QStringList runChild(const QStringList& arguments) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    const bool finished = child.waitForFinished(kChildSeconds * 1000) &&
                          child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
    }
    if (!finished)
        return {};
    const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
    return QString::fromLatin1(lines.last()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

int orchestrate(bool smoke) {
    QTemporaryDir folder;
    std::printf(
        "decoding for a %dx%d bubble, each in a process of its own; bound %.0f MiB and %.0f ms a picture\n",
        kBubble.width(), kBubble.height(), kBoundMiB, kBoundMs);
    std::printf("%-40s %9s %9s %9s %9s %9s %s\n", "picture", "file KiB", "growth", "of bound", "wall ms",
                "cpu ms", "decoded");
    int failures = 0;
    int index = 0;
    for (const Picture& picture : pictures(smoke)) {
        const QString path = folder.filePath(QString::number(index++));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(picture.bytes) != picture.bytes.size())
            return 1;
        file.close();
        const QStringList f = runChild({QStringLiteral("--decode"), path});
        if (f.size() != 5) {
            std::printf("%-40s did not finish within %d s\n", qPrintable(picture.what), kChildSeconds);
            ++failures;
            continue;
        }
        const double growth = f[0].toDouble();
        const bool refused = f[3].toInt() <= 0;
        std::printf("%-40s %9lld %9.1f %8.2fx %9d %9.1f %s\n", qPrintable(picture.what),
                    static_cast<long long>(picture.bytes.size() / 1024), growth, growth / kBoundMiB,
                    f[1].toInt(), f[2].toDouble(),
                    refused ? "refused" : qPrintable(QStringLiteral("%1x%2").arg(f[3], f[4])));
        if (smoke)
            continue;
        for (const int addresses : {kListPictures, 1}) {
            const QStringList l = runChild({QStringLiteral("--list"), path, QString::number(addresses)});
            if (l.size() == 5)
                std::printf(
                    "%-40s %d bubbles of %d addresses: UI thread held at most %d ms (%.2fx of %.0f ms), "
                    "all done after %d ms with %.0f processor ms of the UI thread, growth %.1f MiB, %d "
                    "shown\n",
                    "", kListPictures, addresses, l[0].toInt(), l[0].toDouble() / kAnswerMs, kAnswerMs,
                    l[1].toInt(), l[2].toDouble(), l[3].toDouble(), l[4].toInt());
        }
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

// With --smoke, only the smaller pictures and no lists: the program is run as a test to show it still works.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    if (mode == QLatin1String("--decode") && argc > 2)
        return decodeOne(QString::fromLocal8Bit(argv[2]));
    if (mode == QLatin1String("--list") && argc > 3)
        return showList(QString::fromLocal8Bit(argv[2]), std::max(1, std::atoi(argv[3])));
    return orchestrate(mode == QLatin1String("--smoke"));
}
