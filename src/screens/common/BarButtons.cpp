/*
 * Makes navigation-bar buttons with no parent, so the caller must place them: a flat 30-point
 * square icon button, or a titled one with white text and a rounded white border set by a style
 * sheet.
 */
#include "screens/common/BarButtons.h"

#include "platform/ui/ImageStore.h"

#include <QPushButton>

namespace {
constexpr int kBarButtonSide = 30;
} // namespace

QPushButton* imageBarButton(const QString& imageName) {
    auto* button = new QPushButton;
    button->setFixedSize(kBarButtonSide, kBarButtonSide);
    button->setFlat(true);
    button->setIcon(platform::ImageStore::image(imageName, QSize(kBarButtonSide, kBarButtonSide)));
    button->setIconSize(QSize(kBarButtonSide, kBarButtonSide));
    return button;
}

QPushButton* titleBarButton(const QString& title) {
    auto* button = new QPushButton(title);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; border: 1px solid white; border-radius: 4px; padding: 2px 8px; }"));
    return button;
}
