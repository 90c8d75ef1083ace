#include "platform/ui/RemoteImageView.h"

#include "platform/NetworkAccess.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/PictureLoad.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace platform {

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
    if (!load_)
        return;
    load_->disconnect(this);
    load_->leave();
    load_.clear();
}

void RemoteImageView::setImage(const QPixmap& picture) {
    stopLoading();
    url_ = QUrl();
    display(picture, false);
}

void RemoteImageView::setImageUrl(const QUrl& url, const QString& placeholderName) {
    stopLoading();
    url_ = url;
    const QSize pixels = shownPixels();
    if (const QPixmap cached = PictureLoad::cached(url, pixels); !cached.isNull()) {
        display(cached, false);
        return;
    }
    display(ImageStore::image(placeholderName), true);
    // Most users have no picture: nothing to load, and nothing to log.
    if (url.isEmpty() || PictureLoad::refused(url))
        return;
    load_ = PictureLoad::join(url, pixels);
    connect(load_, &PictureLoad::finished, this, [this](const QPixmap& picture) {
        load_.clear();
        if (picture.isNull())
            return;
        display(picture, false);
        emit imageLoaded();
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
