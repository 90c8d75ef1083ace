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

void ImageView::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    showImage();
}

void ImageView::showImage() {
    setPixmap(imageName_.isEmpty() || size().isEmpty() ? QPixmap() : ImageStore::image(imageName_, size()));
}

} // namespace platform
