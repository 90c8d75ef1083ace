#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace platform {

// Decoding pictures from outside so that they cost what they show. A picture that is not a JPEG or a PNG,
// whose header declares more pixels than kMaxPicturePixels (PictureBound.h), whose size cannot be read first,
// or that holds more than its pixels cost (picturefile/PictureFileCheck.h) is refused before any of it is
// decoded; the rest are decoded at most at the size they are shown, away from the UI thread
// (PictureDecodingQueue.h).

// What one decoding may allocate: a picture that cannot be decoded scaled down (an interlaced PNG) is read
// whole for a moment first. A picture within the pixel bound fits.
inline constexpr int kMaxDecodeMegabytes = 64;

// The picture decoded to at most shownPixels in each direction, on the calling thread: a null image when it
// is refused, cannot be decoded, or its decoding fails to allocate.
QImage decodePicture(const QByteArray& bytes, const QSize& shownPixels);

} // namespace platform
