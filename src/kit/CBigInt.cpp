#include "kit/CBigInt.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <memory>
#include <openssl/bn.h>

namespace kit {

CBigInt CBigInt::fromHex(std::string_view hex) {
    CBigInt value;
    // BN_hex2bn takes a sign and stops at the first non-digit, so the text is checked here first.
    if (hex.empty() || hex.size() > INT_MAX / 4 || !std::all_of(hex.begin(), hex.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c));
        })) {
        return value;
    }
    const std::string text(hex);
    BIGNUM* raw = nullptr;
    if (BN_hex2bn(&raw, text.c_str()) != static_cast<int>(text.size())) {
        BN_free(raw);
        return value;
    }
    std::unique_ptr<BIGNUM, decltype(&BN_free)> number(raw, &BN_free);
    value.hex_ = text;
    value.byteLength_ = static_cast<std::size_t>(BN_num_bytes(number.get()));
    value.valid_ = true;
    return value;
}

} // namespace kit
