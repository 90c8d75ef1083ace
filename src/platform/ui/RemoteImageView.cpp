#include "platform/ui/RemoteImageView.h"

#include "platform/NetworkAccess.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/PictureDecoding.h"

#include <QCache>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace platform {

namespace {

// A picture as decoded for the view that loaded it, and the size that view asked for.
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

} // namespace

NetworkAccess& RemoteImageView::loader() {
    static NetworkAccess* access = [] {
        auto* pictures = new NetworkAccess;
        pictures->setMaxReplyBytes(kMaxPictureBytes);
        return pictures;
    }();
    return *access;
}

RemoteImageView::RemoteImageView(QWidget* parent) : QLabel(parent) {}

RemoteImageView::~RemoteImageView() {
    stopLoading();
}

void RemoteImageView::stopLoading() {
    if (reply_)
        reply_->abort();
    delete decoding_;
}

void RemoteImageView::setImage(const QPixmap& picture) {
    stopLoading();
    url_ = QUrl();
    display(picture, false);
}

void RemoteImageView::setImageUrl(const QUrl& url, const QString& placeholderName) {
    stopLoading();
    url_ = url;
    if (const DecodedPicture* cached = cache().object(url); cached && cached->serves(shownPixels())) {
        display(cached->picture, false);
        return;
    }
    display(ImageStore::image(placeholderName), true);
    // Most users have no picture: nothing to load, and nothing to log.
    if (url.isEmpty()) {
        return;
    }
    QNetworkReply* reply = loader().get(QNetworkRequest(url));
    reply_ = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError || url != url_)
            return;
        const QSize pixels = shownPixels();
        QFutureWatcher<QImage>* decoding = decodePictureLater(reply->readAll(), pixels, this);
        decoding_ = decoding;
        connect(decoding, &QFutureWatcherBase::finished, this, [this, decoding, url, pixels] {
            decoding->deleteLater();
            decoding_.clear();
            const QPixmap picture = QPixmap::fromImage(decoding->result());
            if (picture.isNull())
                return;
            const qsizetype bytes = qsizetype(picture.width()) * picture.height() * picture.depth() / 8;
            cache().insert(url, new DecodedPicture{picture, pixels}, bytes);
            display(picture, false);
            emit imageLoaded();
        });
    });
}

QSize RemoteImageView::shownPixels() const {
    const qreal ratio = devicePixelRatioF();
    return {qCeil(width() * ratio), qCeil(height() * ratio)};
}

void RemoteImageView::display(const QPixmap& picture, bool placeholder) {
    picture_ = picture;
    showsPlaceholder_ = placeholder;
    update();
}

void RemoteImageView::setCornerRadius(qreal radius) {
    cornerRadius_ = radius;
    update();
}

void RemoteImageView::setBorder(qreal width, const QColor& color) {
    borderWidth_ = width;
    borderColor_ = color;
    update();
}

void RemoteImageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    painter.setClipPath(clip);
    if (!picture_.isNull()) {
        painter.drawPixmap(rect(), picture_);
    }
    if (borderWidth_ > 0) {
        painter.setClipping(false);
        painter.setPen(QPen(borderColor_, borderWidth_));
        const qreal inset = borderWidth_ / 2;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), cornerRadius_,
                                cornerRadius_);
    }
}

} // namespace platform
