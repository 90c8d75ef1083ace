#include "platform/ui/RemoteImageView.h"

#include "platform/ui/ImageStore.h"

#include <QCache>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace platform {

namespace {

// Image views live on the main thread; so do the loader and the cache.
QNetworkAccessManager& loader() {
    static QNetworkAccessManager manager;
    return manager;
}

QCache<QUrl, QPixmap>& cache() {
    static QCache<QUrl, QPixmap> pictures(64);
    return pictures;
}

} // namespace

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
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        return;
    }
    QNetworkReply* reply = loader().get(QNetworkRequest(url));
    reply_ = reply;
    // A picture announced or arriving larger than the limit is given up at once, and so is one that is slow.
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] {
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > kMaxPictureBytes) {
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxPictureBytes) {
            reply->abort();
        }
    });
    QTimer::singleShot(loadTimeLimit_, reply, &QNetworkReply::abort);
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
