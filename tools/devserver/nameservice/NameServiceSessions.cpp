/*
 * Keeps four structures in step: byId_ owns each entry, idByName_ maps a host name to its id,
 * byContact_ lists ids in order of last contact (each entry holds its own iterator into it), and
 * countBySource_ counts entries per registering source. Only open and remove add or drop entries,
 * and each does so in all four together. touch moves an entry to the back of byContact_. Lookups
 * discard sessions past the timeout as they meet them, while expire trims from the front of
 * byContact_.
 */
#include "nameservice/NameServiceSessions.h"

#include "kit/Random.h"

#include <algorithm>

namespace devserver {

NameServiceSession* NameServiceSessions::open(const std::string& hostName, const std::string& hostData,
                                              const kit::SocketAddress& address, std::size_t socketIndex,
                                              std::int64_t now) {
    const kit::IPAddress source = sourceOf(address);
    const auto existing = idByName_.find(hostName);
    const Entry* holder = existing == idByName_.end() ? nullptr : &byId_.at(existing->second);
    // A registration from the holder's own address always replaces it; one from any other address
    // does so only after the holder has been silent past the takeover silence.
    if (holder && holder->session.address != address && !mayBeReplaced(holder->session, now)) {
        return nullptr;
    }
    // The holder's place is given up when the registration goes ahead, so it does not count against the
    // bound.
    const auto fromSource = countBySource_.find(source);
    // With a bound of 2 and a source already holding 2 sessions, one of them this name's holder,
    // the count is 1 and the re-registration goes ahead.
    const std::size_t heldBySource = (fromSource == countBySource_.end() ? 0 : fromSource->second) -
                                     (holder && holder->source == source ? 1 : 0);
    if (heldBySource >= maxSessionsPerSource_) {
        return nullptr;
    }
    if (holder) {
        remove(existing->second);
    }
    if (maxSessions_ == 0) {
        return nullptr;
    }
    if (byId_.size() >= maxSessions_) {
        // The front of byContact_ is the session silent longest; if even it has been heard within
        // the takeover silence, every session has, and the newcomer is refused.
        if (!mayBeReplaced(byId_.at(byContact_.front()).session, now)) {
            return nullptr;
        }
        remove(byContact_.front());
    }
    std::uint64_t id = 0;
    // Zero is never handed out as an id, and a random id already in use is drawn again.
    while (id == 0 || byId_.contains(id)) {
        id = kit::randomU64();
    }
    idByName_[hostName] = id;
    Entry& entry = byId_[id];
    entry.session = {id, hostName, hostData, address, socketIndex, now};
    entry.place = byContact_.insert(byContact_.end(), id);
    entry.source = source;
    ++countBySource_[source];
    return &entry.session;
}

NameServiceSession* NameServiceSessions::findById(std::uint64_t id, std::int64_t now) {
    const auto found = byId_.find(id);
    if (found == byId_.end()) {
        return nullptr;
    }
    if (isSilent(found->second.session, now)) {
        remove(id);
        return nullptr;
    }
    return &found->second.session;
}

NameServiceSession* NameServiceSessions::findByName(const std::string& hostName, std::int64_t now) {
    const auto found = idByName_.find(hostName);
    return found == idByName_.end() ? nullptr : findById(found->second, now);
}

void NameServiceSessions::touch(NameServiceSession& session, std::int64_t now) {
    session.lastSeen = now;
    Entry& entry = byId_.at(session.id);
    // Moving the entry's own list node to the back keeps byContact_ ordered by lastSeen without
    // searching it, and the stored iterator stays valid.
    byContact_.splice(byContact_.end(), byContact_, entry.place);
}

void NameServiceSessions::remove(std::uint64_t id) {
    const auto found = byId_.find(id);
    if (found == byId_.end()) {
        return;
    }
    idByName_.erase(found->second.session.hostName);
    byContact_.erase(found->second.place);
    if (const auto counted = countBySource_.find(found->second.source); --counted->second == 0) {
        countBySource_.erase(counted);
    }
    byId_.erase(found);
}

void NameServiceSessions::expire(std::int64_t now) {
    // The front is the session silent longest, so the first one still within the timeout ends the
    // loop.
    while (!byContact_.empty() && isSilent(byId_.at(byContact_.front()).session, now)) {
        remove(byContact_.front());
    }
}

kit::IPAddress NameServiceSessions::sourceOf(const kit::SocketAddress& address) {
    const kit::IPAddress& ip = address.ip();
    if (!ip.isIPv6()) {
        return ip;
    }
    // One IPv6 network is a /64, and any host on it can send from as many of its addresses as it likes.
    kit::IPAddress::IPv6Bytes network{};
    // The first eight bytes are kept and the rest zeroed, so 2001:db8:0:1::5 and 2001:db8:0:1::9
    // count against one source.
    std::copy_n(ip.bytes(), 8, network.begin());
    return kit::IPAddress(network);
}

std::vector<NameServiceSession*> NameServiceSessions::all(std::int64_t now) {
    std::vector<NameServiceSession*> sessions;
    for (auto& [id, entry] : byId_) {
        // Silent sessions are left out but not removed here, and the order follows byId_, not last
        // contact.
        if (!isSilent(entry.session, now)) {
            sessions.push_back(&entry.session);
        }
    }
    return sessions;
}

} // namespace devserver
