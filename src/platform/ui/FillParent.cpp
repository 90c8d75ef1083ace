/*
 * Resizes an overlay to its parent's rect now and again on each later resize, using a filter
 * object on the parent that is a child of the overlay.
 */
#include "platform/ui/FillParent.h"

#include <QEvent>

namespace platform {

FillParent::FillParent(QWidget* overlay) : QObject(overlay), overlay_(overlay) {}

void FillParent::attach(QWidget* overlay) {
    QWidget* parent = overlay->parentWidget();
    if (!parent) {
        return;
    }
    overlay->setGeometry(parent->rect());
    parent->installEventFilter(new FillParent(overlay));
}

bool FillParent::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == overlay_->parentWidget()) {
        overlay_->setGeometry(overlay_->parentWidget()->rect());
    }
    // Returns false, so the parent still handles its own resize.
    return false;
}

} // namespace platform
