// Parses arbitrary text as an address text; whatever parses must print back to a text that parses alike.
#include "kit/SocketAddress.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto address = kit::SocketAddress::parse(text);
    if (!address.isValid())
        return 0;
    if (kit::SocketAddress::parse(address.toString()) != address)
        std::abort();
    return 0;
}
