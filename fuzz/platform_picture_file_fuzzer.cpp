// Reads arbitrary bytes as a picture file from outside: checked before any decoder sees it (a JPEG's markers, a
// PNG's chunks and the inflating of its picture data), then decoded within a budget by libjpeg-turbo or libpng.
#include "platform/picturefile/PictureDecoder.h"

#include <chrono>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::DecodeBudget budget;
    budget.processorTime = std::chrono::milliseconds(200);
    platform::decodePictureFile(std::string_view(reinterpret_cast<const char*>(data), size), 64, 64, budget);
    return 0;
}
