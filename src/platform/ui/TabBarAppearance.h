#pragma once

#include <QColor>

namespace platform {

// The look every tab bar of the application takes, set once at launch.
class TabBarAppearance {
public:
    static QColor selectedImageTintColor();
    static void setSelectedImageTintColor(const QColor& color);
};

} // namespace platform
