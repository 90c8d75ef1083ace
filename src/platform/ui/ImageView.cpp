/*
 * A label that fetches its named picture from ImageStore at its current size again whenever the
 * name, the tint or its size changes. With a valid tint the picture is drawn as a tinted template.
 */
#include "platform/ui/ImageView.h"

#include "platform/ui/ImageStore.h"

namespace platform {

ImageView::ImageView(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
}

void ImageView::setImageName(const QString& name) {
    imageName_ = name;
    showImage();
}

void ImageView::setTintColor(const QColor& color) {
    tintColor_ = color;
    showImage();
}

void ImageView::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    showImage();
}

void ImageView::showImage() {
    // With no name or an empty size, the label shows nothing instead of asking the store for a
    // picture of that size.
    if (imageName_.isEmpty() || size().isEmpty()) {
        setPixmap(QPixmap());
    } else if (tintColor_.isValid()) {
        setPixmap(ImageStore::templateImage(imageName_, size(), tintColor_));
    } else {
        setPixmap(ImageStore::image(imageName_, size()));
    }
}

} // namespace platform
