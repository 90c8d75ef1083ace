#include "platform/ui/PictureLoad.h"

#include "platform/NetworkAccess.h"
#include "platform/ui/PictureDecoding.h"
#include "platform/ui/RemoteImageView.h"

#include <QCache>
#include <QHash>
#include <QNetworkReply>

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

// The addresses lately refused, the least recently asked for forgotten first.
QCache<QUrl, bool>& refusals() {
    static QCache<QUrl, bool> addresses(256);
    return addresses;
}

QHash<QUrl, PictureLoad*>& underWay() {
    static QHash<QUrl, PictureLoad*> loads;
    return loads;
}

} // namespace

QPixmap PictureLoad::cached(const QUrl& url, const QSize& pixels) {
    const DecodedPicture* picture = cache().object(url);
    return picture && picture->serves(pixels) ? picture->picture : QPixmap();
}

bool PictureLoad::refused(const QUrl& url) {
    return refusals().object(url) != nullptr;
}

PictureLoad* PictureLoad::join(const QUrl& url, const QSize& pixels) {
    PictureLoad*& load = underWay()[url];
    if (!load)
        load = new PictureLoad(url);
    ++load->waiting_;
    load->largest_ = load->largest_.expandedTo(pixels);
    return load;
}

PictureLoad::PictureLoad(const QUrl& url) : url_(url) {
    QNetworkReply* reply = RemoteImageView::loader().get(QNetworkRequest(url));
    reply_ = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError)
            end({});
        else
            decode(reply->readAll());
    });
}

void PictureLoad::decode(const QByteArray& bytes) {
    QFutureWatcher<QImage>* decoding = decodePictureLater(bytes, largest_, this);
    decoding_ = decoding;
    const QSize asked = largest_;
    connect(decoding, &QFutureWatcherBase::finished, this, [this, decoding, asked] {
        const QPixmap picture = QPixmap::fromImage(decoding->result());
        if (picture.isNull()) {
            refusals().insert(url_, new bool(true));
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
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
    delete decoding_;
    deleteLater();
}

void PictureLoad::end(const QPixmap& picture) {
    underWay().remove(url_);
    waiting_ = 0;
    deleteLater();
    emit finished(picture);
}

} // namespace platform
