#include "platform/ui/PictureDecoding.h"

#include "platform/picturefile/PictureDecoder.h"

#include <climits>
#include <exception>
#include <string_view>

namespace platform {

namespace {

void releasePixels(void* pixels) {
    delete static_cast<std::vector<std::uint8_t>*>(pixels);
}

} // namespace

QImage decodePicture(const QByteArray& bytes, const QSize& shownPixels, QString* refusal) {
    try {
        const QSize bound = shownPixels.isEmpty() ? QSize(INT_MAX, INT_MAX) : shownPixels;
        DecodedPicture decoded = decodePictureFile(std::string_view(bytes.constData(), size_t(bytes.size())),
                                                   bound.width(), bound.height());
        if (decoded.refusal != PictureRefusal::None) {
            if (refusal)
                *refusal = QString::fromStdString(decoded.reason);
            return {};
        }
        // The image takes the decoded pixels as they are, without a copy.
        auto* pixels = new std::vector<std::uint8_t>(std::move(decoded.rgba));
        return QImage(pixels->data(), decoded.width, decoded.height, decoded.width * 4,
                      QImage::Format_RGBA8888, releasePixels, pixels);
    } catch (const std::exception& error) {
        // An allocation that failed (std::bad_alloc) refuses the picture; the thread that decodes goes on.
        if (refusal)
            *refusal = QString::fromUtf8(error.what());
        return {};
    }
}

} // namespace platform
