#pragma once

#include "platform/picturefile/DecodeBudget.h"
#include "platform/picturefile/PictureFileCheck.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A picture from outside decoded within its budget by the format's own library (libjpeg-turbo, libpng),
// called directly: the structure check is the first gate; then the decoder reads the file through a source
// that checks the processor time as it goes, between passes and for every row, and counts its memory.
// Markers, text and colour profiles are never kept, and the libraries' warnings are counted, not printed. The
// picture is scaled down as its rows come (a JPEG by its decoder first), so it is never held larger than it
// is shown. Qt-free: the development backend decodes uploads with it too.
struct DecodedPicture {
    PictureRefusal refusal = PictureRefusal::None;
    // Why it was refused, for the log.
    std::string reason;
    int width = 0;
    int height = 0;
    // width x height pixels, 4 bytes each: red, green, blue and alpha (not premultiplied).
    std::vector<std::uint8_t> rgba;
    // What the library warned of, counted.
    int warnings = 0;
};

// The picture decoded to at most maxWidth x maxHeight pixels (each direction on its own: a view stretches the
// picture over itself).
DecodedPicture decodePictureFile(std::string_view file, int maxWidth, int maxHeight,
                                 const DecodeBudget& budget = {});

// The decoders of each format, for a file that passed the check.
DecodedPicture decodeJpeg(std::string_view file, int maxWidth, int maxHeight, const DecodeBudget& budget,
                          const DecodeClock& clock);
DecodedPicture decodePng(std::string_view file, int maxWidth, int maxHeight, const DecodeBudget& budget,
                         const DecodeClock& clock);

// The text of a refusal, for the log.
const char* refusalText(PictureRefusal refusal);

} // namespace platform
