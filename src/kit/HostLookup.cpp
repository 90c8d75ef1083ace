/*
 * Resolves a name through getaddrinfo and collects the distinct valid IP addresses it returns.
 */
#include "kit/HostLookup.h"

#include "kit/SocketAddress.h"

#include <algorithm>
#include <netdb.h>
#include <sys/socket.h>

namespace kit {

std::vector<IPAddress> lookupHost(const std::string& name) {
    std::vector<IPAddress> addresses;
    // c_str() would cut a name at an embedded NUL, so such names are refused.
    if (name.empty() || name.find('\0') != std::string::npos) {
        return addresses;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Asking for one socket type keeps the resolver from listing each address once per socket
    // type; std::find drops any remaining repeats and keeps the first.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* results = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &results) != 0) {
        return addresses;
    }
    for (const addrinfo* entry = results; entry; entry = entry->ai_next) {
        const IPAddress ip = SocketAddress::fromSockaddr(entry->ai_addr, entry->ai_addrlen).ip();
        if (ip.isValid() && std::find(addresses.begin(), addresses.end(), ip) == addresses.end()) {
            addresses.push_back(ip);
        }
    }
    freeaddrinfo(results);
    return addresses;
}

} // namespace kit
