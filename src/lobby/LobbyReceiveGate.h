#pragma once

#include "kit/Ref.h"
#include "p2p/ClockSource.h"
#include "p2p/RateLimitedLog.h"
#include "p2p/TokenBucket.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <mutex>

// Which lobby messages the switch's receive thread hands on to the main thread. Each peer of the lobby may
// send kMessagesPerSecond with a burst of kBurst. Each sender the lobby does not list has a small allowance
// of its own (a newcomer is such a sender until the room lists it, and needs only room for its join), so a
// stranger's flood never spends a newcomer's share; the strangers remembered are bounded, the one heard from
// longest ago making room for a new one. A flood from anyone thus costs the main thread a bounded amount of
// work per sender. What goes over is dropped here and counted: a run of drops from one sender becomes one log
// line when it ends (the sender's next message that is taken, or the sender being forgotten or leaving the
// list). Thread-safe: the main thread sets the peers, the receive thread asks.
class LobbyReceiveGate {
public:
    static constexpr double kMessagesPerSecond = 20;
    static constexpr double kBurst = 10;
    static constexpr double kUnlistedPerSecond = 2;
    static constexpr double kUnlistedBurst = 5;
    static constexpr int kMaxUnlistedSenders = 256;

    enum class Admission { Dropped, FromPeer, FromUnlisted };

    explicit LobbyReceiveGate(kit::Ref<kit::ClockSource> clock = kit::ClockSource::system());

    // The clock the allowances run on; null: the system's.
    void setClock(kit::Ref<kit::ClockSource> clock);

    // The lobby's peers now: peers that stay keep their allowance, new ones start with a full one.
    void setPeers(const QStringList& sessionIDs);

    // Whether a message from the sender goes on, and as whose; counts it as dropped when it does not.
    Admission admit(const QString& sender);
    // Counts a message of the sender that was dropped for another reason (the main thread is behind).
    void drop(const QString& sender);

    // How many senders the lobby does not list have an allowance now.
    int unlistedSenders();

private:
    struct Allowance {
        kit::TokenBucket bucket;
        std::size_t dropped = 0;
        std::int64_t lastHeardMicros = 0;
    };

    Allowance& unlistedAllowanceOf(const QString& sender, std::int64_t nowMicros);
    void forgetLongestUnheard(std::int64_t nowMicros);
    // Logs the run of drops that ends now, if any.
    void endRun(const QString& who, Allowance& allowance, std::int64_t nowMicros);

    std::mutex mutex_;
    kit::Ref<kit::ClockSource> clock_;
    QHash<QString, Allowance> peers_;
    QHash<QString, Allowance> unlisted_;
    kit::RateLimitedLog log_{"P2P"};
};
