#pragma once

#include <QBrush>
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
    // A brush that tiles the picture, for pattern backgrounds.
    static QBrush pattern(const QString& name);
    // Paints a widget's background with the tiled picture.
    static void setBackgroundPattern(QWidget* widget, const QString& name);

private:
    static QString resourcePath(const QString& name);
};

} // namespace platform
