/*
 * Keeps one process-wide selected-tab tint in a file-scope QColor, which stays invalid until it is
 * set.
 */
#include "platform/ui/TabBarAppearance.h"

namespace platform {

namespace {
QColor selectedTint;
}

QColor TabBarAppearance::selectedImageTintColor() {
    return selectedTint;
}

void TabBarAppearance::setSelectedImageTintColor(const QColor& color) {
    selectedTint = color;
}

} // namespace platform
