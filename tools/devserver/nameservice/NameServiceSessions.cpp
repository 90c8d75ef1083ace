#include "nameservice/NameServiceSessions.h"

#include "kit/Random.h"

namespace devserver {

NameServiceSession* NameServiceSessions::open(const std::string& hostName, const std::string& hostData,
                                              const kit::SocketAddress& address, std::size_t socketIndex,
                                              std::int64_t now) {
    if (const auto existing = idByName_.find(hostName); existing != idByName_.end()) {
        remove(existing->second);
    }
    if (byId_.size() >= maxSessions_) {
        return nullptr;
    }
    std::uint64_t id = 0;
    while (id == 0 || byId_.contains(id)) {
        id = kit::randomU64();
    }
    idByName_[hostName] = id;
    NameServiceSession& session = byId_[id];
    session = {id, hostName, hostData, address, socketIndex, now};
    return &session;
}

NameServiceSession* NameServiceSessions::findById(std::uint64_t id) {
    const auto found = byId_.find(id);
    return found == byId_.end() ? nullptr : &found->second;
}

NameServiceSession* NameServiceSessions::findByName(const std::string& hostName) {
    const auto found = idByName_.find(hostName);
    return found == idByName_.end() ? nullptr : findById(found->second);
}

void NameServiceSessions::remove(std::uint64_t id) {
    const auto found = byId_.find(id);
    if (found == byId_.end()) {
        return;
    }
    idByName_.erase(found->second.hostName);
    byId_.erase(found);
}

void NameServiceSessions::expire(std::int64_t now, std::int64_t timeoutMicros) {
    std::erase_if(byId_, [&](const auto& entry) {
        if (now - entry.second.lastSeen <= timeoutMicros) {
            return false;
        }
        idByName_.erase(entry.second.hostName);
        return true;
    });
}

std::vector<NameServiceSession*> NameServiceSessions::all() {
    std::vector<NameServiceSession*> sessions;
    for (auto& [id, session] : byId_) {
        sessions.push_back(&session);
    }
    return sessions;
}

} // namespace devserver
