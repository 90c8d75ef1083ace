#include "platform/ui/PictureDecoding.h"

#include "platform/PictureBound.h"

#include <QBuffer>
#include <QImageReader>

namespace platform {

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

} // namespace platform
