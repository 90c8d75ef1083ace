#pragma once

#include "platform/PictureBound.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The check every picture from outside passes before any decoder sees it, so that a file costs what its
// declared size costs whatever else it holds. Only the formats the backend and the social networks serve are
// taken, picked by their signature: JPEG and PNG. Their structure is read the way their decoders read it, and
// each cost that does not come from the pixels is bounded: a JPEG's scans (the decoder goes over the whole
// picture for each) and the coefficients it holds, a PNG's text and colour profile chunks (dropped: the
// decoder would inflate them whole) and picture data that inflates beyond what its declared pixels need.
// Qt-free: the development backend checks uploads with it as well.

// A JPEG made by an ordinary encoder has at most about 10 scans (progressive, three components); each scan
// costs the decoder a pass over the blocks of its components. 100 scans of the costliest JPEG taken (full
// colour resolution at the pixel bound) decode within a second (bench/picture_files).
inline constexpr int kMaxJpegScans = 100;
// The coefficient blocks (8 x 8 samples, 128 bytes) a JPEG decoded scan after scan makes the decoder hold at
// once: those of three full-resolution components at the pixel bound, and a tenth more for the partial
// blocks that a picture of another shape or sampling pads its edges to (5% for one of 145 x 63066). A fourth
// full-resolution component (CMYK) holds a third more, beyond what a decoding may allocate.
inline constexpr std::int64_t kMaxJpegBufferedBlocks = 3 * kMaxPicturePixels / 64 * 110 / 100;
// Picture data beyond what the pixels need, inflated before a PNG is refused: what an encoder might leave
// after the rows costs no more than this.
inline constexpr std::int64_t kPngDataMargin = 64 * 1024;

enum class PictureFormat { Jpeg, Png };

enum class PictureRefusal {
    None,
    UnknownFormat,   // neither a JPEG nor a PNG
    Unreadable,      // its decoder could not read the structure
    SizeNotDeclared, // a JPEG giving its height only after the first scan
    TooManyPixels,   // more than kMaxPicturePixels
    TooManyScans,    // a JPEG of more than kMaxJpegScans scans
    TooManyBlocks,   // a JPEG of more than kMaxJpegBufferedBlocks held at once
    TooMuchData,     // a PNG whose picture data inflates beyond what its pixels need
};

struct PictureFileCheck {
    PictureRefusal refusal = PictureRefusal::None;
    PictureFormat format = PictureFormat::Jpeg;
    int width = 0;
    int height = 0;
    int scans = 0; // of a JPEG
    // The bytes to decode when they differ from the file's: a PNG without its text and colour profile.
    std::string readable;
};

PictureFileCheck checkPictureFile(std::string_view file);

} // namespace platform
