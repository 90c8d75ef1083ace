#pragma once

#include <optional>
#include <string_view>

namespace devserver {

// The size a JPEG declares in its frame header, read without decoding any of the picture: the markers are
// walked from the start of the file to the first frame header. Nothing when the bytes end first, the picture
// is not a JPEG, or its scan starts before a frame header says its size.
struct JpegFrame {
    int width = 0;
    int height = 0; // 0: given only after the first scan
};

std::optional<JpegFrame> jpegFrame(std::string_view jpeg);

} // namespace devserver
