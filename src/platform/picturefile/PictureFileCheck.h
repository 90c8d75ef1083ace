#pragma once

#include "platform/PictureBound.h"

#include <cstdint>
#include <string_view>

namespace platform {

// The check every picture from outside passes before any decoder sees it, so that a file costs what its
// declared size costs whatever else it holds. Only the formats the backend and the social networks serve are
// taken, picked by their signature: JPEG and PNG. Their structure is read the way their decoders read it, and
// each cost that does not come from the pixels is bounded: a JPEG's scans (the decoder goes over the whole
// picture for each) and the coefficients it holds, and a PNG's picture data that inflates beyond what its
// declared pixels need. A PNG's text and colour profile are the decoder's to skip (PictureDecoder.h).
// Qt-free: the development backend checks uploads with it as well.

// The scans of a JPEG: an ordinary encoder writes at most about 10. Each scan costs the decoder a pass over
// the blocks of the components it names: a pass over a component of full resolution at the pixel bound
// (142 884 blocks) takes 2 to 10 ms when its data is small, and up to about 50 ms when it refines the
// coefficients of a noisy picture (1.4 MB of data a pass, so that the reply limit holds few). So both the
// scans and their passes are bounded: 20 passes over such a component, where the 10 scans of a progressive
// full colour JPEG make 14 (bench/picture_files). What a pass costs also depends on the coefficients it holds
// (large magnitudes in arithmetic coding cost a second and more in a single pass of 1.3 MB): the decode
// budget, not these bounds, holds that.
inline constexpr int kMaxJpegScans = 100;
inline constexpr std::int64_t kMaxJpegScannedBlocks = 20 * kMaxPicturePixels / 64;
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
    TooManyScans,    // a JPEG of more than kMaxJpegScans scans, or whose scans pass over more blocks
    TooManyBlocks,   // a JPEG of more than kMaxJpegBufferedBlocks held at once
    TooMuchData,     // a PNG whose picture data inflates beyond what its pixels need
    Corrupt,         // its decoder stopped at an error
    OverTime,        // its decode passed the budget's processor time
    OverMemory,      // its decode would pass the budget's memory
};

struct PictureFileCheck {
    PictureRefusal refusal = PictureRefusal::None;
    PictureFormat format = PictureFormat::Jpeg;
    int width = 0;
    int height = 0;
    int scans = 0; // of a JPEG
};

PictureFileCheck checkPictureFile(std::string_view file);

} // namespace platform
