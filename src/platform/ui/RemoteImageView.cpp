#include "platform/ui/RemoteImageView.h"

#include "platform/NetworkAccess.h"
#include "platform/ui/ImageStore.h"

#include <QCache>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>

namespace platform {

namespace {

QCache<QUrl, QPixmap>& cache() {
    static QCache<QUrl, QPixmap> pictures(64);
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
    if (reply_) {
        reply_->abort();
    }
}

void RemoteImageView::setImage(const QPixmap& picture) {
    if (reply_) {
        reply_->abort();
    }
    url_ = QUrl();
    display(picture, false);
}

void RemoteImageView::setImageUrl(const QUrl& url, const QString& placeholderName) {
    if (reply_) {
        reply_->abort();
    }
    url_ = url;
    if (const QPixmap* cached = cache().object(url)) {
        display(*cached, false);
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
        QPixmap picture;
        if (reply->error() == QNetworkReply::NoError && picture.loadFromData(reply->readAll()) &&
            url == url_) {
            cache().insert(url, new QPixmap(picture));
            display(picture, false);
            emit imageLoaded();
        }
    });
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
