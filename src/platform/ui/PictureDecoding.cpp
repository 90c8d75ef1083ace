#include "platform/ui/PictureDecoding.h"

#include "platform/PictureBound.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QPromise>
#include <QThreadPool>
#include <memory>

namespace platform {

namespace {

// One thread, so that pictures arriving together are decoded one after another rather than all holding their
// decoding memory at once. It belongs to the application, which waits for a decoding under way as it ends but
// drops the pictures still waiting.
QThreadPool& worker() {
    static QThreadPool* pool = [] {
        QCoreApplication* application = QCoreApplication::instance();
        auto* decoding = new QThreadPool(application);
        decoding->setMaxThreadCount(1);
        QObject::connect(application, &QObject::destroyed, decoding, [decoding] { decoding->clear(); });
        return decoding;
    }();
    return *pool;
}

} // namespace

// JPEG decodes scaled down directly; a format that cannot is read whole for a moment, within
// kMaxDecodeMegabytes. The painter stretches the picture over the view, so the size need not keep the
// picture's aspect ratio.
QImage decodePicture(const QByteArray& bytes, const QSize& shownPixels) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kMaxDecodeMegabytes);
    // Reads the header only.
    const QSize whole = reader.size();
    if (!fitsPictureBound(whole.width(), whole.height()))
        return {};
    if (!shownPixels.isEmpty())
        reader.setScaledSize(whole.boundedTo(shownPixels));
    return reader.read();
}

QFutureWatcher<QImage>* decodePictureLater(const QByteArray& bytes, const QSize& shownPixels,
                                           QObject* parent) {
    auto promise = std::make_shared<QPromise<QImage>>();
    auto* watcher = new QFutureWatcher<QImage>(parent);
    watcher->setFuture(promise->future());
    worker().start([promise, bytes, shownPixels] {
        promise->start();
        promise->addResult(decodePicture(bytes, shownPixels));
        promise->finish();
    });
    return watcher;
}

} // namespace platform
