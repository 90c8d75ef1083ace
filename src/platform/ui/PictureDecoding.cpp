#include "platform/ui/PictureDecoding.h"

#include "platform/picturefile/PictureFileCheck.h"

#include <QBuffer>
#include <QImageReader>
#include <exception>
#include <string_view>

namespace platform {

// Only a file that passed the check is decoded, by the reader of the format it was found to be: no reader
// ever guesses a format from what the file holds. A JPEG and a PNG decode scaled down directly; an interlaced
// PNG is read whole for a moment, within kMaxDecodeMegabytes. The painter stretches the picture over the
// view, so the size need not keep the picture's aspect ratio.
QImage decodePicture(const QByteArray& bytes, const QSize& shownPixels) {
    try {
        const PictureFileCheck check = checkPictureFile(std::string_view(bytes.constData(), bytes.size()));
        if (check.refusal != PictureRefusal::None)
            return {};
        // Not copied: check outlives the reader.
        QByteArray readable = check.readable.empty()
                                  ? bytes
                                  : QByteArray::fromRawData(check.readable.data(), check.readable.size());
        QBuffer buffer(&readable);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, check.format == PictureFormat::Jpeg ? "jpeg" : "png");
        reader.setAutoDetectImageFormat(false);
        reader.setAllocationLimit(kMaxDecodeMegabytes);
        // The reader's own reading of the header must find the size the check found.
        const QSize whole = reader.size();
        if (whole != QSize(check.width, check.height))
            return {};
        if (!shownPixels.isEmpty())
            reader.setScaledSize(whole.boundedTo(shownPixels));
        return reader.read();
    } catch (const std::exception&) {
        // An allocation that failed (std::bad_alloc) or anything else a reader throws refuses the picture;
        // the thread that decodes goes on.
        return {};
    }
}

} // namespace platform
