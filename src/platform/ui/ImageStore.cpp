/*
 * Finds artwork in the Qt resources under :/images/ by name with its extension dropped, and
 * prefers SVG to PNG. Unscaled pictures are cached in QPixmapCache under "image:" plus the name. A
 * sized SVG is rendered fresh at the fitted size, while other pictures are scaled from the cached
 * one. Tinting and pattern brushes are built on top of image().
 */
#include "platform/ui/ImageStore.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <QWidget>

static void initArtwork() {
    Q_INIT_RESOURCE(artwork);
}

namespace platform {

QString ImageStore::resourcePath(const QString& name) {
    // The static initialiser registers the artwork resources once, on the first lookup.
    static const bool loaded = (initArtwork(), true);
    Q_UNUSED(loaded);
    // completeBaseName drops only the last suffix, so "icon_user.jpeg" gives "icon_user". A name
    // with no suffix, such as "refreshArrow", or one with an empty base name, is used whole.
    QString stem = QFileInfo(name).completeBaseName();
    if (stem.isEmpty() || QFileInfo(name).suffix().isEmpty()) {
        stem = name;
    }
    for (const char* suffix : {".svg", ".png"}) {
        const QString path = QStringLiteral(":/images/") + stem + QLatin1String(suffix);
        if (QFile::exists(path)) {
            return path;
        }
    }
    return {};
}

QPixmap ImageStore::image(const QString& name) {
    QPixmap pixmap;
    // The cache key is the name exactly as given, so "a.png" and "a" are cached as separate
    // entries.
    if (QPixmapCache::find(QStringLiteral("image:") + name, &pixmap)) {
        return pixmap;
    }
    const QString path = resourcePath(name);
    if (path.endsWith(QLatin1String(".svg"))) {
        QSvgRenderer renderer(path);
        // The SVG is painted at its own default size onto a transparent pixmap.
        pixmap = QPixmap(renderer.defaultSize());
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
    } else if (!path.isEmpty()) {
        pixmap.load(path);
    }
    // A missing picture is not cached, so each later call looks it up again.
    if (!pixmap.isNull()) {
        QPixmapCache::insert(QStringLiteral("image:") + name, pixmap);
    }
    return pixmap;
}

QPixmap ImageStore::image(const QString& name, const QSize& size) {
    const QString path = resourcePath(name);
    if (path.endsWith(QLatin1String(".svg"))) {
        QSvgRenderer renderer(path);
        // The vector is drawn straight at the target size instead of scaling a bitmap. For
        // example, a default size of 24x12 fitted into 40x40 becomes 40x20.
        const QSize fitted = renderer.defaultSize().scaled(size, Qt::KeepAspectRatio);
        QPixmap pixmap(fitted);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        return pixmap;
    }
    const QPixmap pixmap = image(name);
    return pixmap.isNull() ? pixmap : pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QBrush ImageStore::pattern(const QString& name) {
    return QBrush(image(name));
}

void ImageStore::setBackgroundPattern(QWidget* widget, const QString& name) {
    QPalette palette = widget->palette();
    // The widget fills its Window role with the tiled brush once auto-fill is on.
    palette.setBrush(QPalette::Window, pattern(name));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QPixmap ImageStore::templateImage(const QString& name, const QSize& size, const QColor& tint) {
    QPixmap picture = image(name, size);
    if (!picture.isNull()) {
        QPainter painter(&picture);
        // SourceIn keeps each pixel's alpha and replaces its colour with the tint, so transparent
        // areas stay transparent.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(picture.rect(), tint);
    }
    return picture;
}

} // namespace platform
