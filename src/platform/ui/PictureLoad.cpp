#include "platform/ui/PictureLoad.h"

#include "platform/Log.h"
#include "platform/NetworkAccess.h"
#include "platform/ui/PictureDecodingQueue.h"
#include "platform/ui/RemoteImageView.h"

#include <QCache>
#include <QContiguousCache>
#include <QDeadlineTimer>
#include <QHash>
#include <QNetworkReply>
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

// The servers whose downloads lately made no progress, until when; a few hundred at most.
class SlowServers {
public:
    static constexpr qsizetype kRemembered = 256;

    bool contains(const QUrl& url) const {
        const auto found = until_.constFind(url.authority());
        return found != until_.cend() && !found->hasExpired();
    }
    void insert(const QUrl& url) {
        if (until_.size() >= kRemembered)
            until_.removeIf([](const auto& entry) { return entry.value().hasExpired(); });
        if (until_.size() < kRemembered)
            until_.insert(url.authority(), QDeadlineTimer(PictureLoad::kFailureMemoryMillis));
    }

private:
    QHash<QString, QDeadlineTimer> until_;
};

SlowServers& slowServers() {
    static SlowServers servers;
    return servers;
}

QHash<QUrl, PictureLoad*>& underWay() {
    static QHash<QUrl, PictureLoad*> loads;
    return loads;
}

// The loads waiting to download, the earliest first; those downloading or decoding; and those of them that
// take or hold a body.
QList<PictureLoad*>& waitingForTurn() {
    static QList<PictureLoad*> loads;
    return loads;
}
QList<PictureLoad*>& downloads() {
    static QList<PictureLoad*> loads;
    return loads;
}
QList<PictureLoad*>& holdingTurns() {
    static QList<PictureLoad*> loads;
    return loads;
}
// What holds the one body that may grow past kSmallBody: a load, until it ends, or the decoding under way of
// a load given up, until that ends.
const QObject* largeBody = nullptr;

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
    // would wait inside it, unseen, and be taken for one its server does not answer.
    const auto startable = [](const PictureLoad* load) {
        const QString server = load->url_.authority();
        return std::count_if(downloads().begin(), downloads().end(), [&server](const PictureLoad* other) {
                   return other->url_.authority() == server;
               }) < kMaxDownloadsPerServer;
    };
    QList<PictureLoad*>& waiting = waitingForTurn();
    while (downloads().size() < kMaxDownloads) {
        PictureLoad* next = nullptr;
        for (PictureLoad* load : waiting) {
            if (!startable(load))
                continue;
            if (!slowServers().contains(load->url_)) {
                next = load;
                break;
            }
            next = next ? next : load;
        }
        if (!next)
            return;
        waiting.removeOne(next);
        next->download();
    }
}

void PictureLoad::download() {
    downloads().append(this);
    QNetworkReply* reply = RemoteImageView::loader().get(QNetworkRequest(url_));
    reply_ = reply;
    // The network thread reads no further ahead of what the body has taken than this: unbounded, it would
    // hold a large picture a second time in its pieces on their way to this thread.
    reply->setReadBufferSize(kReadAhead);
    connect(reply, &QNetworkReply::readyRead, this, &PictureLoad::takeArrived);
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received) { received_ = received; });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        progressCheck_->stop();
        if (reply->error() != QNetworkReply::NoError) {
            reply_.clear();
            reply->deleteLater();
            refusals().insert(url_, QDeadlineTimer(kFailureMemoryMillis));
            end({});
            return;
        }
        downloaded_ = true;
        downloaded();
    });
    progressCheck_ = new QTimer(this);
    connect(progressCheck_, &QTimer::timeout, this, &PictureLoad::checkProgress);
    progressCheck_->start(kProgressCheckMillis);
}

bool PictureLoad::waitsOnUs() const {
    return waitsForLargeBody_ || (!holdsBodyTurn_ && reply_ && reply_->bytesAvailable() > 0);
}

void PictureLoad::checkProgress() {
    const qint64 progress = received_ - std::exchange(receivedAtCheck_, received_);
    if (!reply_ || !reply_->isRunning() || waitsOnUs() || progress >= kMinProgressBytes)
        return;
    VLOG(QStringLiteral("A picture's download made no progress: %1 bytes in %2 ms")
             .arg(progress)
             .arg(kProgressCheckMillis));
    slowServers().insert(url_);
    refusals().insert(url_, QDeadlineTimer(kFailureMemoryMillis));
    end({});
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
    if (!holdsBodyTurn_) {
        // A picture that has arrived whole without a turn is no more than the network reads ahead: it is
        // decoded at once, never after a slow body that holds a turn.
        if (downloaded_)
            return downloaded();
        // The network holds what arrived, at most what it reads ahead, until a body's turn is free.
        if (reply_->bytesAvailable() == 0 || holdingTurns().size() >= kMaxLoadsHoldingBodies)
            return;
        holdingTurns().append(this);
        holdsBodyTurn_ = true;
    }
    if (downloaded_)
        return downloaded();
    if (largeBody != this && body_.size() + reply_->bytesAvailable() > kSmallBody) {
        // The wait is this program's, not the server's: it does not count towards the time limit.
        if (largeBody) {
            if (!waitsForLargeBody_)
                NetworkAccess::holdTimeLimit(reply_, true);
            waitsForLargeBody_ = true;
            return;
        }
        largeBody = this;
        if (waitsForLargeBody_)
            NetworkAccess::holdTimeLimit(reply_, false);
        waitsForLargeBody_ = false;
    }
    NetworkAccess::takeArrived(reply_, body_);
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
    if (progressCheck_)
        progressCheck_->stop();
    const bool heldBody = holdingTurns().removeOne(this);
    holdsBodyTurn_ = false;
    if (!downloads().removeOne(this))
        return;
    startWaiting();
    if (largeBody == this)
        largeBody = nullptr;
    if (heldBody || !largeBody)
        resumeBodies();
}

} // namespace platform
