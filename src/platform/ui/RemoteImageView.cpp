#include "platform/ui/RemoteImageView.h"

#include "platform/NetworkAccess.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/PictureLoad.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace platform {

NetworkAccess& RemoteImageView::loader() {
    static NetworkAccess* access = [] {
#ifdef __GLIBC__
        // Picture bodies and decodings take and give back blocks of megabytes. Left to itself, glibc raises
        // the size it maps such blocks from to the largest one freed, so that later ones come from the heap
        // and stay resident once freed: a body or more beyond what the pictures hold, on a busy machine
        // (bench/pictures). From a megabyte up, each block is mapped and given back when it is freed.
        mallopt(M_MMAP_THRESHOLD, int(PictureLoad::kSmallBody));
#endif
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
    const QSize pixels = shownPixels();
    // Tables set their rows again on every reload: the address on show or on its way, for a view no larger
    // than it was asked for, is left as it is.
    const bool covered = pixels.width() <= asked_.width() && pixels.height() <= asked_.height();
    if (!url.isEmpty() && url == url_ && covered && (load_ || !showsPlaceholder_))
        return;
    // The load under way is left only after the new one is joined, so that a view that has grown keeps the
    // load of its address going.
    const QPointer<PictureLoad> previous = load_;
    if (previous)
        previous->disconnect(this);
    load_.clear();
    url_ = url;
    asked_ = pixels;
    if (const QPixmap cached = PictureLoad::cached(url, pixels); !cached.isNull()) {
        display(cached, false);
    } else {
        display(ImageStore::image(placeholderName), true);
        // Most users have no picture: nothing to load, and nothing to log.
        if (!url.isEmpty() && !PictureLoad::refused(url)) {
            load_ = PictureLoad::join(url, pixels);
            connect(load_, &PictureLoad::finished, this, [this](const QPixmap& picture) {
                load_.clear();
                if (picture.isNull())
                    return;
                display(picture, false);
                emit imageLoaded();
            });
        }
    }
    if (previous)
        previous->leave();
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
