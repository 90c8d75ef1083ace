#pragma once

#include "kit/IPAddress.h"
#include "kit/SocketAddress.h"

#include <ostream>

// Readable addresses in test failures and parameter names.
namespace kit {

inline void PrintTo(const IPAddress& address, std::ostream* out) {
    *out << (address.isValid() ? address.toString() : "<invalid>");
}

inline void PrintTo(const SocketAddress& address, std::ostream* out) {
    *out << (address.isValid() ? address.toString() : "<invalid>");
}

} // namespace kit
