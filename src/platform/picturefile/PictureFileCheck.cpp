/*
 * Picks the format by the file's first bytes and reads its structure without decoding, turning
 * what it finds into at most one refusal: the first bound the file breaks, in a fixed order. A
 * JPEG is held by its declared size, its scans and its buffered blocks. A PNG is held by its
 * declared size and by how far its picture data inflates.
 */
#include "platform/picturefile/PictureFileCheck.h"

#include "platform/picturefile/JpegStructure.h"
#include "platform/picturefile/PngStructure.h"

namespace platform {

namespace {

PictureFileCheck checkJpeg(std::string_view file) {
    // format keeps its default, Jpeg.
    PictureFileCheck check;
    const std::optional<JpegStructure> jpeg = readJpegStructure(file);
    if (!jpeg) {
        check.refusal = PictureRefusal::Unreadable;
        return check;
    }
    check.width = jpeg->width;
    check.height = jpeg->height;
    check.scans = jpeg->scans;
    // The first of these checks that fails is the refusal; a height of 0 means the height comes
    // only after the first scan.
    if (jpeg->width == 0 || jpeg->height == 0)
        check.refusal = PictureRefusal::SizeNotDeclared;
    else if (!fitsPictureBound(jpeg->width, jpeg->height))
        check.refusal = PictureRefusal::TooManyPixels;
    else if (jpeg->scans > kMaxJpegScans || jpeg->scannedBlocks > kMaxJpegScannedBlocks)
        check.refusal = PictureRefusal::TooManyScans;
    else if (jpeg->bufferedBlocks > kMaxJpegBufferedBlocks)
        check.refusal = PictureRefusal::TooManyBlocks;
    return check;
}

PictureFileCheck checkPng(std::string_view file) {
    PictureFileCheck check;
    check.format = PictureFormat::Png;
    std::optional<PngStructure> png = readPngStructure(file);
    if (!png) {
        check.refusal = PictureRefusal::Unreadable;
        return check;
    }
    check.width = png->width;
    check.height = png->height;
    // The pixel bound first: it bounds what inflating the picture data may cost.
    if (!fitsPictureBound(png->width, png->height))
        check.refusal = PictureRefusal::TooManyPixels;
    else if (!pictureDataInflatesWithin(file, *png, inflatedPictureBytes(*png) + kPngDataMargin))
        check.refusal = PictureRefusal::TooMuchData;
    return check;
}

} // namespace

PictureFileCheck checkPictureFile(std::string_view file) {
    // Only the first bytes pick the format: the rest of the PNG signature and the whole JPEG
    // structure are checked by the readers.
    if (file.starts_with("\xFF\xD8"))
        return checkJpeg(file);
    if (file.starts_with("\x89PNG"))
        return checkPng(file);
    PictureFileCheck check;
    check.refusal = PictureRefusal::UnknownFormat;
    return check;
}

} // namespace platform
