// Reads arbitrary bytes as a picture file from outside, checked before any decoder sees it: a JPEG's markers,
// a PNG's chunks and the inflating of its picture data.
#include "platform/picturefile/PictureFileCheck.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::checkPictureFile(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
