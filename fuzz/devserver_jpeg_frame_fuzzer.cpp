// Reads arbitrary bytes as an uploaded JPEG, whose markers the development backend walks as the program's
// decoder does.
#include "platform/picturefile/JpegStructure.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::readJpegStructure(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
