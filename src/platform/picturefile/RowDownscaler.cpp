/*
 * Shrinks a picture by averaging boxes as its rows arrive, holding one row of sums and the output.
 * Each source row is added into the sums of its target row. A row that maps to a new target row,
 * or the last source row, makes emitRow write the averages and clear the sums.
 */
#include "platform/picturefile/RowDownscaler.h"

#include <algorithm>

namespace platform {

RowDownscaler::RowDownscaler(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight)
    : sourceWidth_(sourceWidth), sourceHeight_(sourceHeight), targetWidth_(targetWidth),
      targetHeight_(targetHeight), sums_(std::size_t(targetWidth) * 4), counts_(std::size_t(targetWidth)),
      output_(std::size_t(targetWidth) * std::size_t(targetHeight) * 4) {
    // Column x goes to target column x * targetWidth / sourceWidth: 5 columns into 2 map to 0, 0,
    // 0, 1, 1, giving counts of 3 and 2.
    for (int x = 0; x < sourceWidth_; ++x)
        ++counts_[std::size_t(std::int64_t(x) * targetWidth_ / sourceWidth_)];
}

// Four 32-bit sums and a 32-bit count per target column, plus 4 output bytes per target pixel: 100
// x 50 needs 2 000 + 20 000 bytes.
std::size_t RowDownscaler::bytesFor(int targetWidth, int targetHeight) {
    return std::size_t(targetWidth) * (4 * sizeof(std::uint32_t) + sizeof(std::uint32_t)) +
           std::size_t(targetWidth) * std::size_t(targetHeight) * 4;
}

void RowDownscaler::addRow(const std::uint8_t* rgba) {
    // Rows past the source height are ignored.
    if (sourceRow_ >= sourceHeight_)
        return;
    const int row = int(std::int64_t(sourceRow_) * targetHeight_ / sourceHeight_);
    if (row != targetRow_)
        emitRow();
    targetRow_ = row;
    for (int x = 0; x < sourceWidth_; ++x) {
        std::uint32_t* sum = &sums_[std::size_t(std::int64_t(x) * targetWidth_ / sourceWidth_) * 4];
        const std::uint8_t* pixel = rgba + std::size_t(x) * 4;
        sum[0] += pixel[0];
        sum[1] += pixel[1];
        sum[2] += pixel[2];
        sum[3] += pixel[3];
    }
    ++rowsSummed_;
    if (++sourceRow_ == sourceHeight_)
        emitRow();
}

void RowDownscaler::emitRow() {
    if (rowsSummed_ == 0)
        return;
    std::uint8_t* out = &output_[std::size_t(targetRow_) * std::size_t(targetWidth_) * 4];
    for (int x = 0; x < targetWidth_; ++x) {
        const std::uint32_t pixels = counts_[std::size_t(x)] * rowsSummed_;
        for (int channel = 0; channel < 4; ++channel) {
            std::uint32_t& sum = sums_[std::size_t(x) * 4 + std::size_t(channel)];
            // A target column that no source column maps to comes out 0; this happens only when
            // the target is wider.
            out[std::size_t(x) * 4 + std::size_t(channel)] = std::uint8_t(pixels ? sum / pixels : 0);
            sum = 0;
        }
    }
    rowsSummed_ = 0;
}

std::vector<std::uint8_t> RowDownscaler::take() {
    return std::move(output_);
}

} // namespace platform
