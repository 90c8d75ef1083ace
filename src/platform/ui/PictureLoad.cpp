#include "platform/ui/PictureLoad.h"

#include "platform/Log.h"
#include "platform/NetworkAccess.h"
#include "platform/ui/PictureDecodingQueue.h"
#include "platform/ui/RemoteImageView.h"

#include <QCache>
#include <QContiguousCache>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QNetworkReply>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace platform {

namespace {

// A picture as decoded for the views that loaded it, and the largest size they asked for.
struct DecodedPicture {
    QPixmap picture;
    QSize asked;

    // Whether it serves a view of that many pixels without looking coarse: in each direction it is as large,
    // or smaller than was asked and so the whole picture.
    bool serves(const QSize& pixels) const {
        const auto enough = [](int has, int asked, int needed) { return has >= needed || has < asked; };
        return enough(picture.width(), asked.width(), pixels.width()) &&
               enough(picture.height(), asked.height(), pixels.height());
    }
};

// One decoded picture per address, the cost of each its bytes.
QCache<QUrl, DecodedPicture>& cache() {
    static QCache<QUrl, DecodedPicture> pictures(RemoteImageView::kCacheBytes);
    return pictures;
}

// The addresses lately refused, each by a 64-bit hash of it, the oldest forgotten first. The hash is seeded
// afresh in every process, so an address cannot be made on purpose to pass for another.
// A failed download is remembered until its time is up, a refused picture until it is the oldest.
class Refusals {
public:
    bool contains(const QUrl& url) const {
        const auto found = hashes_.constFind(hashOf(url));
        return found != hashes_.cend() && !found->hasExpired();
    }
    void insert(const QUrl& url, QDeadlineTimer until = QDeadlineTimer(QDeadlineTimer::Forever)) {
        const size_t hash = hashOf(url);
        if (!hashes_.contains(hash)) {
            if (order_.isFull())
                hashes_.remove(order_.takeFirst());
            order_.append(hash);
        }
        hashes_.insert(hash, until);
    }

private:
    static size_t hashOf(const QUrl& url) { return qHash(url.toEncoded(), QHashSeed::globalSeed()); }

    QContiguousCache<size_t> order_{PictureLoad::kRememberedRefusals};
    QHash<size_t, QDeadlineTimer> hashes_;
};

Refusals& refusals() {
    static Refusals addresses;
    return addresses;
}

// Servers remembered for a while, until when; a few hundred at most.
class RememberedServers {
public:
    static constexpr qsizetype kRemembered = 256;

    bool contains(const QUrl& url) const { return contains(url.authority()); }
    bool contains(const QString& server) const {
        const auto found = until_.constFind(server);
        return found != until_.cend() && !found->hasExpired();
    }
    void insert(const QUrl& url) {
        if (until_.size() >= kRemembered)
            until_.removeIf([](const auto& entry) { return entry.value().hasExpired(); });
        if (until_.size() < kRemembered)
            until_.insert(url.authority(), QDeadlineTimer(PictureLoad::kFailureMemoryMillis));
    }
    void remove(const QUrl& url) { until_.remove(url.authority()); }

private:
    QHash<QString, QDeadlineTimer> until_;
};

// The servers whose downloads were lately slow.
RememberedServers& slowServers() {
    static RememberedServers servers;
    return servers;
}

// The servers that lately sent a picture whole: they are asked as many downloads at once as the network
// opens connections to them, the others a few until they have.
RememberedServers& provenServers() {
    static RememberedServers servers;
    return servers;
}

int placesOf(const QString& server) {
    return provenServers().contains(server) ? PictureLoad::kMaxDownloadsPerServer
                                            : PictureLoad::kUnprovenDownloadsPerServer;
}

QHash<QUrl, PictureLoad*>& underWay() {
    static QHash<QUrl, PictureLoad*> loads;
    return loads;
}

// The loads waiting to download, the earliest first; and those downloading or decoding.
QList<PictureLoad*>& waitingForTurn() {
    static QList<PictureLoad*> loads;
    return loads;
}
QList<PictureLoad*>& downloads() {
    static QList<PictureLoad*> loads;
    return loads;
}
// What holds the one body that may grow past kSmallBody: a load, until it ends, or the decoding under way of
// a load given up, until that ends.
const QObject* largeBody = nullptr;

static_assert(PictureLoad::kTurnMillis << PictureLoad::kLongestTurn >=
              NetworkAccess::kDefaultTimeLimit.count());

// The most the link lately delivered to all downloads together in a check, fading by a twentieth a check so
// that a link that became slow is taken as it is within a minute or so.
double linkPeakBytes = 0;
constexpr double kPeakKept = 0.95;

// The check of the downloads, while there are any. It lives with the application.
QPointer<QTimer>& downloadChecks() {
    static QPointer<QTimer> timer;
    return timer;
}

} // namespace

QPixmap PictureLoad::cached(const QUrl& url, const QSize& pixels) {
    const DecodedPicture* picture = cache().object(url);
    return picture && picture->serves(pixels) ? picture->picture : QPixmap();
}

bool PictureLoad::refused(const QUrl& url) {
    return refusals().contains(url);
}

PictureLoad* PictureLoad::join(const QUrl& url, const QSize& pixels) {
    PictureLoad* load = underWay().value(url);
    if (!load) {
        load = new PictureLoad(url);
        underWay().insert(url, load);
        waitingForTurn().append(load);
        startWaiting();
    }
    ++load->waiting_;
    load->largest_ = load->largest_.expandedTo(pixels);
    return load;
}

PictureLoad::PictureLoad(const QUrl& url) : url_(url) {}

void PictureLoad::startWaiting() {
    // The network opens kMaxDownloadsPerServer connections to one server: a download started beyond that
    // would wait inside it, unseen, and be taken for one its server does not answer. A server that has not
    // yet sent a picture whole gets a few while other servers' addresses can start, so that many servers
    // that never do are told apart at once.
    QHash<QString, int> running = downloadsPerServer();
    // The first of those that can start on that many places per server, the fewest turns first.
    const auto first = [&running](const auto& places) {
        PictureLoad* next = nullptr;
        const auto rank = [](const PictureLoad* load) {
            return std::pair(slowServers().contains(load->url_), load->turns_);
        };
        for (PictureLoad* load : waitingForTurn()) {
            const QString server = load->url_.authority();
            if ((!next || rank(load) < rank(next)) && running.value(server) < places(server))
                next = load;
        }
        return next;
    };
    while (downloads().size() < kMaxDownloads) {
        PictureLoad* next = first(placesOf);
        if (!next)
            next = first([](const QString&) { return kMaxDownloadsPerServer; });
        if (!next)
            return;
        ++running[next->url_.authority()];
        waitingForTurn().removeOne(next);
        next->download();
    }
}

QHash<QString, int> PictureLoad::downloadsPerServer() {
    QHash<QString, int> perServer;
    for (const PictureLoad* load : downloads())
        ++perServer[load->url_.authority()];
    return perServer;
}

void PictureLoad::checkDownloads() {
    const QList<QPointer<PictureLoad>> loads(downloads().begin(), downloads().end());
    if (loads.isEmpty()) {
        downloadChecks()->stop();
        linkPeakBytes = 0;
        return;
    }
    QList<qint64> progress;
    qint64 delivered = 0;
    for (PictureLoad* load : downloads()) {
        progress.append(load->received_ - std::exchange(load->receivedAtCheck_, load->received_));
        delivered += progress.back();
    }
    linkPeakBytes = std::max(double(delivered), linkPeakBytes * kPeakKept);
    const auto share = qint64(linkPeakBytes / double(loads.size()));
    // Whether a load waiting could start in the place of the one that gives it up.
    const QHash<QString, int> perServer = downloadsPerServer();
    QSet<QString> waitingServers;
    QSet<QString> newcomersServers;
    for (const PictureLoad* load : waitingForTurn()) {
        waitingServers.insert(load->url_.authority());
        if (load->turns_ == 0)
            newcomersServers.insert(load->url_.authority());
    }
    // The place given up can always go to the leaving one's server: it is then below the network's
    // connections to it.
    const auto couldStart = [&perServer](const QSet<QString>& servers, const QString& leaving) {
        return std::any_of(servers.begin(), servers.end(), [&](const QString& server) {
            return server == leaving || perServer.value(server) < placesOf(server);
        });
    };
    // A verdict may end or requeue a load, and so change the lists: each is judged on the lists as they were.
    for (qsizetype index = 0; index < loads.size(); ++index) {
        if (!loads[index])
            continue;
        const QString server = loads[index]->url_.authority();
        loads[index]->checkProgress(progress[index], share, couldStart(waitingServers, server),
                                    couldStart(newcomersServers, server));
    }
}

void PictureLoad::download() {
    downloads().append(this);
    QNetworkReply* reply = RemoteImageView::loader().get(QNetworkRequest(url_));
    reply_ = reply;
    // The network thread reads no further ahead of what the body has taken than this: unbounded, it would
    // hold a large picture a second time in its pieces on their way to this thread.
    reply->setReadBufferSize(kReadAhead);
    // A request still waiting for a connection inside the network has not been asked of the server yet.
    connect(reply, &QNetworkReply::requestSent, this, [this] { requestSent_ = true; });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        answer();
        quietMillis_ = 0;
    });
    connect(reply, &QNetworkReply::readyRead, this, &PictureLoad::takeArrived);
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received) {
        answer();
        received_ = received;
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (reply->error() != QNetworkReply::NoError) {
            reply_.clear();
            reply->deleteLater();
            refusals().insert(url_, QDeadlineTimer(kFailureMemoryMillis));
            end({});
            return;
        }
        downloaded_ = true;
        const bool proven = provenServers().contains(url_);
        provenServers().insert(url_);
        slowServers().remove(url_);
        downloaded();
        if (!proven)
            startWaiting();
    });
    QPointer<QTimer>& checks = downloadChecks();
    if (!checks) {
        checks = new QTimer(QCoreApplication::instance());
        checks->setInterval(kProgressCheckMillis);
        connect(checks, &QTimer::timeout, &PictureLoad::checkDownloads);
    }
    if (!checks->isActive())
        checks->start();
}

void PictureLoad::answer() {
    if (!std::exchange(answered_, true))
        sinceCheck_.start();
}

qint64 PictureLoad::announcedBytes() const {
    return reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong();
}

bool PictureLoad::finishingSoon() const {
    const qint64 announced = announcedBytes();
    return announced > 0 && received_ > 0 &&
           (announced - received_) * turnMillis_ < qint64(kFinishingMillis) * received_;
}

bool PictureLoad::waitsOnUs() const {
    return waitsForBytes_ || waitsForLargeBody_;
}

void PictureLoad::setWaitsOnUs(bool forBytes, bool forLargeBody) {
    const bool waited = waitsOnUs();
    waitsForBytes_ = forBytes;
    waitsForLargeBody_ = forLargeBody;
    if (reply_ && waited != waitsOnUs())
        NetworkAccess::holdTimeLimit(reply_, waitsOnUs());
}

void PictureLoad::checkProgress(qint64 progress, qint64 linkShare, bool othersWait, bool newcomersWait) {
    if (!reply_ || !reply_->isRunning() || downloaded_) {
        quietMillis_ = 0;
        return;
    }
    // A wait on this program, for the bytes the other bodies hold, is not the server's to answer for, nor
    // part of the turn: given up, the download would only wait again.
    if (waitsOnUs()) {
        quietMillis_ = 0;
        sinceCheck_.restart();
        return;
    }
    if (answered_) {
        ++turnChecks_;
        turnMillis_ += sinceCheck_.restart();
    }
    // Slow is less than this in a check.
    const qint64 least = std::min(kMinProgressBytes, std::max(kLeastShareBytes, linkShare / 4));
    if (newcomersWait && turnMillis_ >= qint64(kTurnMillis) << std::min(turns_, kLongestTurn) &&
        !finishingSoon()) {
        return giveTurnUp(
            QStringLiteral("its turn of %1 ms is over, %2 bytes taken").arg(turnMillis_).arg(received_),
            received_ * kProgressCheckMillis < least * turnMillis_);
    }
    if (!requestSent_)
        return;
    quietMillis_ = progress > 0 ? 0 : quietMillis_ + kProgressCheckMillis;
    if (quietMillis_ >= kStallMillis) {
        VLOG(QStringLiteral("A picture's server sent nothing for %1 ms").arg(quietMillis_));
        slowServers().insert(url_);
        refusals().insert(url_, QDeadlineTimer(kFailureMemoryMillis));
        end({});
        return;
    }
    if (!othersWait)
        return;
    if (!answered_) {
        if (quietMillis_ >= kAnswerMillis)
            giveTurnUp(QStringLiteral("its server had not begun to answer in %1 ms").arg(quietMillis_), true);
        return;
    }
    // Measured over whole checks only: the first after the first byte may have seen a moment of it.
    const bool wholeCheck = turnChecks_ >= 2;
    if (wholeCheck && progress < least) {
        giveTurnUp(QStringLiteral("%1 bytes in %2 ms, of the link's %3 for each download")
                       .arg(progress)
                       .arg(kProgressCheckMillis)
                       .arg(linkShare),
                   true);
    }
}

void PictureLoad::giveTurnUp(const QString& why, bool slow) {
    VLOG(QStringLiteral("A picture's download waits for another turn: %1").arg(why));
    if (slow)
        slowServers().insert(url_);
    release();
    downloaded_ = answered_ = requestSent_ = false;
    received_ = receivedAtCheck_ = 0;
    quietMillis_ = turnChecks_ = 0;
    turnMillis_ = 0;
    ++turns_;
    waitingForTurn().append(this);
    startWaiting();
}

void PictureLoad::downloaded() {
    if (!reply_)
        return;
    QNetworkReply* reply = reply_;
    reply_.clear();
    reply->deleteLater();
    if (!NetworkAccess::takeArrived(reply, body_))
        end({});
    else
        decode(std::exchange(body_, {}));
}

void PictureLoad::takeArrived() {
    if (!reply_)
        return;
    // A picture that has arrived whole is no more than the network reads ahead: it is decoded at once,
    // never after the slow bodies that hold the bytes.
    if (downloaded_)
        return downloaded();
    const qint64 arrived = reply_->bytesAvailable();
    if (arrived == 0)
        return;
    if (largeBody != this && body_.size() + arrived > kSmallBody) {
        if (largeBody)
            return setWaitsOnUs(false, true);
        largeBody = this;
    } else if (largeBody != this && heldBytes_ == 0) {
        // A body starts once the bytes it announces (up to the small size) are free, so that the bodies
        // started can all be finished: shared out a little to each, none would be.
        const qint64 announced = announcedBytes();
        const qsizetype needs =
            announced > 0 ? qsizetype(std::min<qint64>(announced, kSmallBody)) : kSmallBody;
        if (smallBodyBytes() + needs > kBodyBytes)
            return setWaitsOnUs(true, false);
        heldBytes_ = needs;
    }
    setWaitsOnUs(false, false);
    NetworkAccess::takeArrived(reply_, body_);
    heldBytes_ = std::max(heldBytes_, body_.size());
}

qsizetype PictureLoad::smallBodyBytes() {
    qsizetype held = 0;
    for (const PictureLoad* load : downloads()) {
        if (load != largeBody)
            held += load->heldBytes_;
    }
    return held;
}

void PictureLoad::resumeBodies() {
    // Taking what arrived may end a load, and so change the list.
    const QList<QPointer<PictureLoad>> loads(downloads().begin(), downloads().end());
    for (const QPointer<PictureLoad>& load : loads) {
        if (load)
            load->takeArrived();
    }
}

void PictureLoad::decode(QByteArray bytes) {
    PendingDecoding* decoding = decodePictureLater(std::move(bytes), largest_, this, url_.authority());
    decoding_ = decoding;
    const QSize asked = largest_;
    connect(decoding, &PendingDecoding::decoded, this, [this, asked, decoding](const QImage& decoded) {
        decoding_.clear();
        const QPixmap picture = QPixmap::fromImage(decoded);
        if (picture.isNull()) {
            // A picture refused for its time may show once the machine is less busy: remembered for a while.
            refusals().insert(url_, decoding->spentWholeBudget() ? QDeadlineTimer(kFailureMemoryMillis)
                                                                 : QDeadlineTimer(QDeadlineTimer::Forever));
        } else {
            const qsizetype bytes = qsizetype(picture.width()) * picture.height() * picture.depth() / 8;
            cache().insert(url_, new DecodedPicture{picture, asked}, bytes);
        }
        end(picture);
    });
}

void PictureLoad::leave() {
    if (waiting_ == 0 || --waiting_ > 0)
        return;
    underWay().remove(url_);
    release();
    deleteLater();
}

void PictureLoad::end(const QPixmap& picture) {
    underWay().remove(url_);
    waiting_ = 0;
    release();
    deleteLater();
    emit finished(picture);
}

void PictureLoad::release() {
    waitingForTurn().removeOne(this);
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
    body_ = {};
    if (decoding_ && largeBody == this && !decoding_->dropIfWaiting()) {
        // The large body stays in the decoding thread until the decoding under way ends, and its place with
        // it.
        PendingDecoding* underWay = decoding_;
        underWay->disconnect(this);
        underWay->setParent(nullptr);
        largeBody = underWay;
        connect(underWay, &PendingDecoding::decoded, underWay, [underWay] {
            largeBody = nullptr;
            underWay->deleteLater();
            resumeBodies();
        });
    } else {
        delete decoding_;
    }
    const bool heldBytes = std::exchange(heldBytes_, 0) > 0;
    waitsForBytes_ = waitsForLargeBody_ = false;
    if (!downloads().removeOne(this))
        return;
    startWaiting();
    if (largeBody == this)
        largeBody = nullptr;
    if (heldBytes || !largeBody)
        resumeBodies();
}

} // namespace platform
