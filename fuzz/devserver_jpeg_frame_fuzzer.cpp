// Reads arbitrary bytes as an uploaded picture whose frame header the development backend looks for.
#include "rest/JpegFrame.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    devserver::jpegFrame(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
