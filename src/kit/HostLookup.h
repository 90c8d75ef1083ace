#pragma once

#include "kit/IPAddress.h"

#include <string>
#include <vector>

namespace kit {

// Resolves a host name (or an address text) to its IPv4 and IPv6 addresses, in the resolver's order and each
// once; empty when the name does not resolve. It blocks for as long as the resolver takes: call it without
// holding a lock.
std::vector<IPAddress> lookupHost(const std::string& name);

} // namespace kit
