// What a picture from outside costs the program: for each shape of picture that costs the most for its pixels
// (a progressive JPEG without chroma subsampling, an RGBA PNG), and for a GIF, which is refused, the growth
// of peak memory and the time of decoding it for a 35-point bubble, beside the bound they must stay within;
// how long the UI thread is held and how much memory grows while each shape that is shown arrives in a list
// of bubbles (20 rows of 20 addresses or of one, and, for the costliest, a camera-sized photo at the bound,
// 100 rows of 100 addresses), beside the 100 ms the window must answer within and the 64 MiB and the pictures
// shown that memory may grow by; how many times that photo is downloaded while the lobby's rows are set again
// on every text at 12 texts a second; and how long the program takes to end when told to quit with a decoding
// under way, beside the 2 s it may take. Each measurement runs in a process of its own (this program started
// again with --decode, --list, --lobby or --quit), so that its peak memory is its own; the pictures are
// served from this process.

#include "BenchmarkProcess.h"
#include "DecodeInChild.h"
#include "PeakMemory.h"
#include "RunAgain.h"
#include "ThreadClock.h"
#include "platform/PictureBound.h"
#include "platform/ui/PictureDecodingQueue.h"
#include "platform/ui/RemoteImageView.h"
#include "support/PictureFiles.h"
#include "support/PictureServer.h"
#include "support/StallingServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <thread>

namespace {

// What one picture may cost, and how long the window may be held.
constexpr double kBoundMiB = 64;
constexpr double kBoundMs = 1000;
constexpr double kAnswerMs = 100;
constexpr double kQuitMs = 2000;
constexpr QSize kBubble(35, 35);
constexpr int kListPictures = 20;
constexpr int kLongList = 100;
constexpr int kChildSeconds = 300;
// The lobby: members texting in turn, each with a picture at the bound, and the rows on show.
constexpr int kMembers = 10;
constexpr int kLobbyRows = 9;
constexpr int kTextsPerSecond = 12;
constexpr int kTextingSeconds = 5;
// The noise that makes a progressive 4:4:4 JPEG at the bound about 5 MB.
constexpr int kPhotoNoise = 88;

// A progressive JPEG with every component at full resolution (4:4:4), the shape a JPEG decoder holds most
// for: Qt writes 4:2:0 only, so libjpeg writes it. Of one colour, or with noise of that amplitude over a grey
// as a photo's fine detail: kPhotoNoise makes a picture at the bound as large as a camera's photo.
QByteArray progressiveFullColourJpeg(const QSize& size, int noise = 0) {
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
    quint32 random = 1;
    while (compress.next_scanline < compress.image_height) {
        for (std::size_t at = 0; noise > 0 && at < row.size(); ++at) {
            random = random * 1664525 + 1013904223;
            row[at] = JSAMPLE(96 + int((random >> 24) * quint32(noise) >> 8));
        }
        jpeg_write_scanlines(&compress, rows, 1);
    }
    jpeg_finish_compress(&compress);
    jpeg_destroy_compress(&compress);
    QByteArray jpeg(reinterpret_cast<const char*>(out), qsizetype(outSize));
    std::free(out);
    return jpeg;
}

struct Picture {
    QString what;
    QByteArray bytes;
    // Whether a long list of its addresses and the lobby are measured too, when it is shown.
    bool longList = false;
};

QList<Picture> pictures(bool smoke) {
    // A 12-megapixel phone camera photo, and the largest square picture taken.
    const QSize photo(4032, 3024);
    const int side = int(platform::kMaxPictureSquareSide);
    const QSize bound(side, side);
    QList<Picture> made;
    if (!smoke) {
        made.append(
            {"progressive JPEG 16000x16000, grey",
             testsupport::encoded(testsupport::filled({16000, 16000}, QImage::Format_Grayscale8, Qt::gray),
                                  "JPEG", true)});
        made.append({"RGBA PNG 16384x16384",
                     testsupport::encoded(
                         testsupport::filled({16384, 16384}, QImage::Format_ARGB32, QColor(0, 90, 200, 128)),
                         "PNG")});
        made.append({"baseline JPEG 16000x16000, grey",
                     testsupport::encoded(
                         testsupport::filled({16000, 16000}, QImage::Format_Grayscale8, Qt::gray), "JPEG")});
    }
    made.append({"progressive JPEG 5700x5700, grey",
                 testsupport::encoded(testsupport::filled({5700, 5700}, QImage::Format_Grayscale8, Qt::gray),
                                      "JPEG", true)});
    made.append({"progressive 4:4:4 JPEG 4032x3024", progressiveFullColourJpeg(photo)});
    const QString at = QStringLiteral("%1x%2").arg(side).arg(side);
    made.append({"progressive 4:4:4 JPEG " + at, progressiveFullColourJpeg(bound)});
    made.append({"RGBA PNG " + at,
                 testsupport::encoded(
                     testsupport::filled(bound, QImage::Format_ARGB32, QColor(0, 90, 200, 128)), "PNG")});
    made.append({"GIF " + at, testsupport::flatGif(bound)});
    // The costliest shown: the most coefficients to decode, in the file size of a camera's photo. Last, as
    // the picture of the quitting's measurement.
    made.append({"noisy progressive 4:4:4 JPEG " + at, progressiveFullColourJpeg(bound, kPhotoNoise), true});
    return made;
}

// The picture served over HTTP from a thread of this process: its writing is no part of what the measured
// process does, nor of its memory.
class ServedPicture {
public:
    explicit ServedPicture(const QByteArray& picture) {
        serving_.start();
        context_.moveToThread(&serving_);
        QMetaObject::invokeMethod(
            &context_, [&] { server_ = std::make_unique<testsupport::PictureServer>(picture); },
            Qt::BlockingQueuedConnection);
    }
    ~ServedPicture() {
        QMetaObject::invokeMethod(
            &context_, [&] { server_.reset(); }, Qt::BlockingQueuedConnection);
        serving_.quit();
        serving_.wait();
    }
    QString base() const { return server_->url(QString()); }
    int requests(const QStringList& paths) {
        int total = 0;
        QMetaObject::invokeMethod(
            &context_,
            [&] {
                for (const QString& path : paths)
                    total += server_->requestsFor(path);
            },
            Qt::BlockingQueuedConnection);
        return total;
    }

private:
    QThread serving_;
    QObject context_;
    std::unique_ptr<testsupport::PictureServer> server_;
};

QString picturePath(int address) {
    return QStringLiteral("/u/%1.pic").arg(address);
}

// The UI thread's answer: the longest time between two turns of a timer that asks for one every 5 ms.
class AnswerProbe {
public:
    AnswerProbe() {
        wall_.start();
        QObject::connect(&ticks_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, wall_.elapsed() - last_);
            last_ = wall_.elapsed();
        });
        ticks_.start(5);
    }
    qint64 longest() const { return longest_; }
    qint64 elapsed() const { return wall_.elapsed(); }

private:
    QElapsedTimer wall_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
    QTimer ticks_;
};

// Bubbles in a window, as the rows of a list.
std::vector<platform::RemoteImageView*> bubbles(QWidget& list, int rows) {
    auto* layout = new QVBoxLayout(&list);
    std::vector<platform::RemoteImageView*> made;
    for (int row = 0; row < rows; ++row) {
        made.push_back(new platform::RemoteImageView);
        made.back()->setFixedSize(kBubble);
        layout->addWidget(made.back());
    }
    list.show();
    QApplication::processEvents();
    return made;
}

bool anyLoading(const std::vector<platform::RemoteImageView*>& views) {
    return std::any_of(views.begin(), views.end(), [](auto* view) { return view->isLoading(); });
}

int shownCount(const std::vector<platform::RemoteImageView*>& views) {
    return int(
        std::count_if(views.begin(), views.end(), [](auto* view) { return !view->showsPlaceholder(); }));
}

// A list of 50 addresses on slow servers (25 that stall after their head, 25 that send a byte every 100 ms)
// ahead of 10 ordinary ones: how long until the ordinary pictures show, in ms; -1 if not within a minute.
qint64 slowServersMs(const QByteArray& ordinaryPicture) {
    const QByteArray head = "Content-Length: 100000\r\n";
    testsupport::StallingServer stalled(head, "\x89PNG");
    testsupport::StallingServer dripping(head, "\x89PNG", 100);
    testsupport::PictureServer ordinary(ordinaryPicture);
    constexpr int kSlowEach = 25;
    constexpr int kOrdinary = 10;
    QWidget list;
    const std::vector<platform::RemoteImageView*> views = bubbles(list, 2 * kSlowEach + kOrdinary);
    QElapsedTimer wall;
    wall.start();
    for (int row = 0; row < kSlowEach; ++row) {
        for (const auto& [server, offset] : {std::pair{&stalled, 0}, std::pair{&dripping, kSlowEach}})
            views[std::size_t(row + offset)]->setImageUrl(
                QUrl(QStringLiteral("http://127.0.0.1:%1/slow/%2.png").arg(server->serverPort()).arg(row)),
                "icon_user.jpeg");
    }
    const std::vector<platform::RemoteImageView*> shown(views.end() - kOrdinary, views.end());
    for (int row = 0; row < kOrdinary; ++row)
        shown[std::size_t(row)]->setImageUrl(QUrl(ordinary.url(QStringLiteral("/ordinary/%1.jpeg").arg(row))),
                                             "icon_user.jpeg");
    while (anyLoading(shown) && wall.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return anyLoading(shown) ? -1 : wall.elapsed();
}

// Rows of a list load the served picture at once, from as many addresses or, as the rows of one sender's
// texts do, from fewer: prints "longestGapMs allShownMs uiProcessorMs growthMiB shown".
int showList(const QString& base, int rows, int addresses) {
    QWidget list;
    const std::vector<platform::RemoteImageView*> views = bubbles(list, rows);
    const double grownFrom = peakMiB();
    AnswerProbe probe;
    const double uiStart = threadMilliseconds();
    for (int row = 0; row < rows; ++row)
        views[std::size_t(row)]->setImageUrl(QUrl(base + picturePath(row % addresses)), "icon_user.jpeg");
    while (anyLoading(views) && probe.elapsed() < kChildSeconds * 1000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("%lld %lld %f %f %d\n", static_cast<long long>(probe.longest()),
                static_cast<long long>(probe.elapsed()), threadMilliseconds() - uiStart,
                peakMiB() - grownFrom, shownCount(views));
    return 0;
}

// The lobby's rows while members text in turn: on each text every row on show is set again, to the picture
// of the member whose text it now shows. Prints "longestGapMs allShownAfterLastTextMs growthMiB shown".
int showLobby(const QString& base) {
    QWidget lobby;
    const std::vector<platform::RemoteImageView*> rows = bubbles(lobby, kLobbyRows);
    const double grownFrom = peakMiB();
    AnswerProbe probe;
    int texts = 0;
    QTimer texting;
    QObject::connect(&texting, &QTimer::timeout, [&] {
        ++texts;
        for (int row = 0; row < kLobbyRows; ++row) {
            const int text = texts - kLobbyRows + row;
            rows[std::size_t(row)]->setImageUrl(
                QUrl(base + picturePath(((text % kMembers) + kMembers) % kMembers)), "icon_user.jpeg");
        }
        if (texts == kTextsPerSecond * kTextingSeconds)
            texting.stop();
    });
    texting.start(1000 / kTextsPerSecond);
    while (texting.isActive() && probe.elapsed() < kChildSeconds * 1000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 lastText = probe.elapsed();
    while (anyLoading(rows) && probe.elapsed() < kChildSeconds * 1000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("%lld %lld %f %d\n", static_cast<long long>(probe.longest()),
                static_cast<long long>(probe.elapsed() - lastText), peakMiB() - grownFrom, shownCount(rows));
    return 0;
}

// Told to quit while a picture is decoded, by a decoder that takes ten minutes: prints "quitting" as it is
// told, and ends.
int quitWhileDecoding(const QString& base) {
    static std::atomic<bool> decoding = false;
    platform::setPictureDecoder([](const QByteArray&, const QSize&) {
        decoding = true;
        std::this_thread::sleep_for(std::chrono::minutes(10));
        return QImage();
    });
    QWidget window;
    const std::vector<platform::RemoteImageView*> rows = bubbles(window, 1);
    rows.front()->setImageUrl(QUrl(base + picturePath(0)), "icon_user.jpeg");
    QTimer asking;
    QObject::connect(&asking, &QTimer::timeout, [&] {
        if (!decoding)
            return;
        asking.stop();
        std::printf("quitting\n");
        QCoreApplication::quit();
    });
    asking.start(10);
    return QApplication::exec();
}

// The milliseconds from the program's being told to quit to its end; negative when it did not end.
qint64 quittingMs(const QString& base) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--quit"), base});
    QElapsedTimer told;
    while (!told.isValid() && child.waitForReadyRead(kChildSeconds * 1000)) {
        if (child.readAllStandardOutput().contains("quitting"))
            told.start();
    }
    const bool ended = told.isValid() && child.waitForFinished(kChildSeconds * 1000);
    const qint64 took = told.isValid() ? told.elapsed() : -1;
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
    }
    return ended ? took : -1;
}

// What memory may grow by while rows show pictures: a decoding's bound and the pictures shown.
double listBoundMiB(int rows) {
    return kBoundMiB + double(rows) * kBubble.width() * kBubble.height() * 4 / (1024 * 1024);
}

void reportList(ServedPicture& served, int rows, int addresses) {
    const ChildRun run =
        runAgain({QStringLiteral("--list"), served.base(), QString::number(rows), QString::number(addresses)},
                 kChildSeconds);
    const QStringList& l = run.lastLine;
    if (!run.finished || l.size() != 5) {
        std::printf("%-40s %d bubbles of %d addresses did not finish\n", "", rows, addresses);
        return;
    }
    std::printf(
        "%-40s %d bubbles of %d addresses: UI thread held at most %d ms (%.2fx of %.0f ms), all done "
        "after %d ms with %.0f processor ms of the UI thread, growth %.1f MiB (%.2fx of %.1f MiB), %d "
        "shown\n",
        "", rows, addresses, l[0].toInt(), l[0].toDouble() / kAnswerMs, kAnswerMs, l[1].toInt(),
        l[2].toDouble(), l[3].toDouble(), l[3].toDouble() / listBoundMiB(rows), listBoundMiB(rows),
        l[4].toInt());
}

void reportLobby(ServedPicture& served) {
    QStringList paths;
    for (int member = 0; member < kMembers; ++member)
        paths.append(picturePath(member));
    const int before = served.requests(paths);
    const ChildRun run = runAgain({QStringLiteral("--lobby"), served.base()}, kChildSeconds);
    const QStringList& l = run.lastLine;
    if (!run.finished || l.size() != 4) {
        std::printf("%-40s the lobby's rows did not finish\n", "");
        return;
    }
    const double downloads = double(served.requests(paths) - before) / kMembers;
    std::printf(
        "%-40s lobby of %d members at %d texts/s for %d s, %d rows: %.1f downloads a picture (%.1fx of "
        "1), UI thread held at most %d ms (%.2fx of %.0f ms), all shown %d ms after the last text, "
        "growth %.1f MiB, %d of %d shown\n",
        "", kMembers, kTextsPerSecond, kTextingSeconds, kLobbyRows, downloads, downloads, l[0].toInt(),
        l[0].toDouble() / kAnswerMs, kAnswerMs, l[1].toInt(), l[2].toDouble(), l[3].toInt(), kLobbyRows);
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
    const QList<Picture> made = pictures(smoke);
    for (const Picture& picture : made) {
        const QString path = writtenFile(folder, QString::number(index++), picture.bytes);
        if (path.isEmpty())
            return 1;
        const DecodeCost cost = decodeInChild(path, kBubble, kChildSeconds);
        if (!cost.finished) {
            std::printf("%-40s did not finish within %d s\n", qPrintable(picture.what), kChildSeconds);
            ++failures;
            continue;
        }
        const bool refused = cost.decoded.isEmpty();
        std::printf(
            "%-40s %9lld %9.1f %8.2fx %9.0f %9.1f %s\n", qPrintable(picture.what),
            static_cast<long long>(picture.bytes.size() / 1024), cost.growthMiB, cost.growthMiB / kBoundMiB,
            cost.wallMs, cost.processorMs,
            refused
                ? "refused"
                : qPrintable(QStringLiteral("%1x%2").arg(cost.decoded.width()).arg(cost.decoded.height())));
        // Lists of a picture refused would measure nothing.
        if (smoke || refused)
            continue;
        ServedPicture served(picture.bytes);
        for (const int addresses : {kListPictures, 1})
            reportList(served, kListPictures, addresses);
        if (picture.longList) {
            reportList(served, kLongList, kLongList);
            reportLobby(served);
        }
    }
    constexpr double kSlowServersMs = 5000;
    const qint64 slow = slowServersMs(
        testsupport::encoded(testsupport::filled({64, 64}, QImage::Format_RGB32, Qt::green), "JPEG"));
    if (slow < 0)
        std::printf("10 ordinary pictures behind 50 slow addresses: not shown within a minute\n");
    else
        std::printf("10 ordinary pictures behind 50 slow addresses: shown after %lld ms (%.3fx of %.0f ms)\n",
                    static_cast<long long>(slow), double(slow) / kSlowServersMs, kSlowServersMs);
    // A decoding slow by construction, whatever the picture.
    ServedPicture served(made.back().bytes);
    const qint64 quitting = quittingMs(served.base());
    if (quitting < 0)
        std::printf("told to quit while decoding: did not end within %d s\n", kChildSeconds);
    else
        std::printf("told to quit while decoding: ended after %lld ms (%.3fx of %.0f ms)\n",
                    static_cast<long long>(quitting), double(quitting) / kQuitMs, kQuitMs);
    return failures == 0 && quitting >= 0 ? 0 : 1;
}

} // namespace

// With --smoke, only the smaller pictures, no lists and no lobby: the program is run as a test to show it
// still works.
int main(int argc, char** argv) {
    prepareBenchmarkProcess();
    QApplication app(argc, argv);
    if (const std::optional<int> decoded = decodeIfAsked(QCoreApplication::arguments()))
        return *decoded;
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    if (mode == QLatin1String("--list") && argc > 4)
        return showList(QString::fromLocal8Bit(argv[2]), std::max(1, std::atoi(argv[3])),
                        std::max(1, std::atoi(argv[4])));
    if (mode == QLatin1String("--lobby") && argc > 2)
        return showLobby(QString::fromLocal8Bit(argv[2]));
    if (mode == QLatin1String("--quit") && argc > 2)
        return quitWhileDecoding(QString::fromLocal8Bit(argv[2]));
    return orchestrate(mode == QLatin1String("--smoke"));
}
