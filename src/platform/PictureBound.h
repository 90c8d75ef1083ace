#pragma once

#include <cstdint>

namespace platform {

// The most pixels a picture from outside may declare: the centre square of a 12-megapixel phone camera photo
// (4032 x 3024), the largest that other programs may have uploaded. The costliest shapes of picture at this size
// stay within 64 MiB and a second of decoding (bench/pictures): a progressive JPEG with full colour
// resolution, whose decoder holds the coefficients of the whole picture (6 bytes a pixel), grows memory by 53
// MiB, an RGBA PNG that is not interlaced (decoded row by row) by less than 1 MiB. The whole 12-megapixel
// photo would not: as such a JPEG it takes 71 MiB. The program refuses a larger picture before decoding any
// of it, and the development backend refuses to store one (tools/devserver/rest/UsersApi.cpp), as a real
// backend would.
inline constexpr std::int64_t kMaxPictureSquareSide = 3024;
inline constexpr std::int64_t kMaxPicturePixels = kMaxPictureSquareSide * kMaxPictureSquareSide;

// Whether a picture of that declared size may be decoded.
constexpr bool fitsPictureBound(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= kMaxPicturePixels / height;
}

} // namespace platform
