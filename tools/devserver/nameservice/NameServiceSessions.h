#pragma once

// The development name service's table of registered hosts: one session per host name, found by session id or
// by name, forgotten after a silence. A name stays with the session that holds it while that session keeps
// talking: a registration of the name from another address is refused until the holder has been silent for
// the takeover silence (a client that changed networks), so no one takes a live host's relayed messages.
// Kept in order of last contact, so a full table makes room for a newcomer by dropping the session silent
// longest, and no datagram ever scans the table. Each source (see NameServiceConfig::maxSessionsPerSource)
// holds a bounded share of the table, so one sender's flood of registrations leaves room for everyone else.

#include "kit/IPAddress.h"
#include "kit/SocketAddress.h"

#include <cstddef>
#include <cstdint>
#include <list>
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
    NameServiceSessions(std::size_t maxSessions, std::size_t maxSessionsPerSource, std::int64_t timeoutMicros,
                        std::int64_t takeoverSilenceMicros)
        : maxSessions_(maxSessions), maxSessionsPerSource_(maxSessionsPerSource),
          timeoutMicros_(timeoutMicros), takeoverSilenceMicros_(takeoverSilenceMicros) {}

    // A new session for the host. An older session of the name is replaced when the registration comes from
    // its address or it has been silent for longer than the takeover silence; otherwise the registration is
    // refused (null). A registration is refused too when the sessions registered from its source already
    // number the per-source bound; they free their places as they are removed or time out. When the table is
    // full, the session silent longest makes room, if it has been silent that long; a table full of talking
    // hosts refuses newcomers rather than drop one of them.
    NameServiceSession* open(const std::string& hostName, const std::string& hostData,
                             const kit::SocketAddress& address, std::size_t socketIndex, std::int64_t now);
    // A session silent for longer than the timeout is gone, whether or not expire has run since.
    NameServiceSession* findById(std::uint64_t id, std::int64_t now);
    NameServiceSession* findByName(const std::string& hostName, std::int64_t now);
    // Notes a contact from the session's host.
    void touch(NameServiceSession& session, std::int64_t now);
    void remove(std::uint64_t id);
    // Forgets every session silent for longer than the timeout; the cost is that of the sessions forgotten.
    void expire(std::int64_t now);

    std::vector<NameServiceSession*> all(std::int64_t now);
    std::size_t size() const { return byId_.size(); }

private:
    struct Entry {
        NameServiceSession session;
        std::list<std::uint64_t>::iterator place; // in byContact_
        // Where it was registered from: the session's address follows its host, but its place is counted
        // against the source that registered it.
        kit::IPAddress source;
    };

    // The source a registration from this address counts against.
    static kit::IPAddress sourceOf(const kit::SocketAddress& address);

    bool isSilent(const NameServiceSession& session, std::int64_t now) const {
        return now - session.lastSeen > timeoutMicros_;
    }
    bool mayBeReplaced(const NameServiceSession& session, std::int64_t now) const {
        return now - session.lastSeen > takeoverSilenceMicros_;
    }

    std::size_t maxSessions_;
    std::size_t maxSessionsPerSource_;
    std::int64_t timeoutMicros_;
    std::int64_t takeoverSilenceMicros_;
    std::unordered_map<std::uint64_t, Entry> byId_;
    std::unordered_map<std::string, std::uint64_t> idByName_;
    std::list<std::uint64_t> byContact_; // session ids, the one silent longest first
    std::unordered_map<kit::IPAddress, std::size_t> countBySource_; // sources with sessions only
};

} // namespace devserver
