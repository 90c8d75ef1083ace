#pragma once

#include <QBrush>
#include <QColor>
#include <QPixmap>
#include <QString>

namespace platform {

// The application's artwork by the names the screens use ("subtlenet2.png", "refreshArrow",
// "icon_user.jpeg"). The pictures are our own, kept as SVG (or PNG) in the resources under the name without
// its extension.
class ImageStore {
public:
    // The picture of that name, or a null pixmap when the resources have none. Main thread only.
    static QPixmap image(const QString& name);
    // The picture of that name scaled to a size, keeping its aspect ratio within it.
    static QPixmap image(const QString& name, const QSize& size);
    // The picture used as a template: its shape filled with the tint colour.
    static QPixmap templateImage(const QString& name, const QSize& size, const QColor& tint);
    // A brush that tiles the picture, for pattern backgrounds.
    static QBrush pattern(const QString& name);
    // Paints a widget's background with the tiled picture.
    static void setBackgroundPattern(QWidget* widget, const QString& name);

    // Where the picture of that name lies in the resources (for style sheets); empty when there is none.
    static QString resourcePath(const QString& name);
};

} // namespace platform
