#pragma once

#include "kit/Ref.h"
#include "p2p/ClockSource.h"
#include "p2p/RateLimitedLog.h"
#include "p2p/TokenBucket.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <mutex>

// Which lobby messages the switch's receive thread hands on to the main thread. Each peer of the lobby may
// send kMessagesPerSecond with a burst of kBurst; senders the lobby does not list share one small allowance
// (a join of theirs is worth a look at the room, nothing else of theirs is taken), so a flood from anyone
// costs the main thread a bounded amount of work. What goes over is dropped here and counted: a run of drops
// from one sender becomes one log line when it ends (the sender's next message that is taken, or the sender
// leaving the list). Thread-safe: the main thread sets the peers, the receive thread asks.
class LobbyReceiveGate {
public:
    static constexpr double kMessagesPerSecond = 20;
    static constexpr double kBurst = 10;
    static constexpr double kUnlistedPerSecond = 2;
    static constexpr double kUnlistedBurst = 5;

    explicit LobbyReceiveGate(kit::Ref<kit::ClockSource> clock = kit::ClockSource::system());

    // The clock the allowances run on; null: the system's.
    void setClock(kit::Ref<kit::ClockSource> clock);

    // The lobby's peers now: peers that stay keep their allowance, new ones start with a full one.
    void setPeers(const QStringList& sessionIDs);

    // Whether a message from the sender goes on; counts it as dropped when it does not.
    bool admit(const QString& sender);
    // Counts a message of the sender that was dropped for another reason (the main thread is behind).
    void drop(const QString& sender);

private:
    struct Allowance {
        kit::TokenBucket bucket;
        std::size_t dropped = 0;
    };

    Allowance& allowanceOf(const QString& sender);
    // Logs the run of drops that ends now, if any.
    void endRun(const QString& who, Allowance& allowance, std::int64_t nowMicros);

    std::mutex mutex_;
    kit::Ref<kit::ClockSource> clock_;
    QHash<QString, Allowance> peers_;
    Allowance unlisted_{kit::TokenBucket(kUnlistedPerSecond, kUnlistedBurst)};
    kit::RateLimitedLog log_{"P2P"};
};
