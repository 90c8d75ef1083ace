#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace platform {

// Decoding pictures from outside so that they cost what they show. A picture that is not a JPEG or a PNG,
// whose header declares more pixels than kMaxPicturePixels (PictureBound.h), whose size cannot be read first,
// or that holds more than its pixels cost (picturefile/PictureFileCheck.h) is refused before any of it is
// decoded; the rest are decoded within a budget of processor time and memory that the decoders check while
// they work (picturefile/PictureDecoder.h), at most at the size they are shown, away from the UI thread
// (PictureDecodingQueue.h).

// The picture decoded to at most shownPixels in each direction (an empty size: the whole picture), on the
// calling thread: a null image when it is refused, cannot be decoded or passes its budget; refusal then says
// why.
QImage decodePicture(const QByteArray& bytes, const QSize& shownPixels, QString* refusal = nullptr);

} // namespace platform
