#pragma once

// How the development name service is run: where it listens, its key and how long a silent session lives.

#include "kit/Ref.h"
#include "kit/SocketAddress.h"
#include "p2p/ClockSource.h"
#include "p2p/HnsDefaults.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace devserver {

struct NameServiceConfig {
    // One UDP socket per address; port 0 picks a free port (see NameServiceServer::addresses).
    std::vector<kit::SocketAddress> listen{{kit::IPAddress::anyIPv4(), kit::HnsDefaults::kPort}};
    // SHA-256 of it keys every packet both ways; clients must use the same string.
    std::string serviceKey{kit::HnsDefaults::kServiceKey};
    // A session that sends nothing for this long is forgotten.
    std::uint32_t sessionTimeoutMillis = 60000;
    // A registration of a name that another address holds is refused until the holder has been silent this
    // long: three of the application's keep-alive intervals.
    std::uint32_t takeoverSilenceMillis = 15000;
    // At most this many sessions, so strangers cannot grow the table without end; a registration into a full
    // table takes the place of the session silent longest, once that one has been silent for the takeover
    // silence.
    std::size_t maxSessions = 10000;
    // At most this many sessions registered from one source (an IPv4 address, or an IPv6 /64, which is one
    // network), so that one sender cannot fill the table and shut everyone else out. Many users can share a
    // source: a carrier-grade NAT puts tens to a few hundred subscribers behind one public IPv4 address, and
    // each of their devices that runs the application holds one session; 256 leaves such an address room,
    // while one sender still holds no more than a fortieth of the table.
    std::size_t maxSessionsPerSource = 256;
    // Threads that encrypt and send the server's messages while the receive loop reads the next ones; the
    // messages of one sender always go out through the same thread, in order.
    std::size_t sendThreads = 2;
    // The clocks to read; the real ones when null.
    kit::Ref<kit::ClockSource> clock;
};

} // namespace devserver
