#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// Scales RGBA rows down as they come, by the mean of the source pixels that fall on each target pixel, so
// that a picture is never held larger than it is shown. Rows must come in order, each of the source width.
class RowDownscaler {
public:
    // The target is at most the source in each direction.
    RowDownscaler(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);

    // Bytes the scaler holds, its output included.
    static std::size_t bytesFor(int targetWidth, int targetHeight);

    void addRow(const std::uint8_t* rgba);
    int targetWidth() const { return targetWidth_; }
    int targetHeight() const { return targetHeight_; }
    // The scaled picture, 4 bytes a pixel; rows the source never gave stay transparent.
    std::vector<std::uint8_t> take();

private:
    void emitRow();

    int sourceWidth_;
    int sourceHeight_;
    int targetWidth_;
    int targetHeight_;
    int sourceRow_ = 0;
    int targetRow_ = 0;
    std::uint32_t rowsSummed_ = 0;
    std::vector<std::uint32_t> sums_;   // targetWidth x 4
    std::vector<std::uint32_t> counts_; // source pixels per target column
    std::vector<std::uint8_t> output_;
};

} // namespace platform
