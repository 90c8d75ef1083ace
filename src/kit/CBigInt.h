#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kit {

// A non-negative big integer given as hexadecimal text, as the fields of an RSA public key are. Only its
// significant length is used: leading zero bytes do not count.
class CBigInt {
public:
    CBigInt() = default;
    // Invalid (and of length 0) unless the text is one or more hexadecimal digits and nothing else.
    static CBigInt fromHex(std::string_view hex);

    bool isValid() const { return valid_; }
    const std::string& hex() const { return hex_; }
    // Bytes needed to hold the value without leading zero bytes; 0 for zero.
    std::size_t byteLength() const { return byteLength_; }

private:
    std::string hex_;
    std::size_t byteLength_ = 0;
    bool valid_ = false;
};

} // namespace kit
