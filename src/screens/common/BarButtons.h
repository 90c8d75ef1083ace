#pragma once

#include <QString>

class QPushButton;

// The bar buttons the screens put in their navigation bars.

// A 30 by 30 point button showing the picture, scaled to fit with its aspect ratio kept.
QPushButton* imageBarButton(const QString& imageName);
// A bordered button with a title.
QPushButton* titleBarButton(const QString& title);
