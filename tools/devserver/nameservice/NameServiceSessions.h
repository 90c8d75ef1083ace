#pragma once

// The development name service's table of registered hosts: one session per host name, found by session id or
// by name, forgotten after a silence.

#include "kit/SocketAddress.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace devserver {

struct NameServiceSession {
    std::uint64_t id = 0;
    std::string hostName;
    std::string hostData;
    // Where the host's packets come from, and which of the server's sockets they arrive on.
    kit::SocketAddress address;
    std::size_t socketIndex = 0;
    std::int64_t lastSeen = 0; // steady microseconds
};

class NameServiceSessions {
public:
    explicit NameServiceSessions(std::size_t maxSessions) : maxSessions_(maxSessions) {}

    // A new session for the host, replacing any older one of the same name; null when the table is full.
    NameServiceSession* open(const std::string& hostName, const std::string& hostData,
                             const kit::SocketAddress& address, std::size_t socketIndex, std::int64_t now);
    NameServiceSession* findById(std::uint64_t id);
    NameServiceSession* findByName(const std::string& hostName);
    void remove(std::uint64_t id);
    // Forgets every session silent for longer than timeoutMicros.
    void expire(std::int64_t now, std::int64_t timeoutMicros);

    std::vector<NameServiceSession*> all();
    std::size_t size() const { return byId_.size(); }

private:
    std::size_t maxSessions_;
    std::unordered_map<std::uint64_t, NameServiceSession> byId_;
    std::unordered_map<std::string, std::uint64_t> idByName_;
};

} // namespace devserver
