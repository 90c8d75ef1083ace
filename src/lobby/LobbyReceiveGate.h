#pragma once

#include "kit/Ref.h"
#include "p2p/ClockSource.h"
#include "p2p/RateLimitedLog.h"
#include "p2p/TokenBucket.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <mutex>

// Which lobby messages the switch's receive thread hands on to the main thread. Each peer of the lobby may
// send kMessagesPerSecond with a burst of kBurst.
//
// Of a sender the lobby does not list only a join is of use, and only once the room lists the sender: a
// newcomer's first join comes before the lobby has looked the room up again, and its next one only a lobby
// tick later. So strangers' joins wait here, on the receive thread, for the room to be looked up, one per
// sender and at most kMaxWaitingJoins, and the main thread hears of them once per look-up (and once a second
// while they keep coming). The room looked up after a join came decides it: the join of a sender it lists
// is handed on as that peer's, the others go. Each stranger is read at most kReadsPerStranger times a second
// (so that a text does not cost its join), and at most kMaxStrangersPerSecond strangers a second are.
//
// So every budget of strangers is per sender and bounded in total: whatever the number of names, the main
// thread hears of them at most twice a second and the receive thread reads a bounded number of messages;
// forgetting a stranger (at the end of each second, or when the room answers for its join) hands out nothing
// beyond those totals. A newcomer's join is taken one look-up interval and one answer of the backend after it
// came at the latest, while a flood of fewer names than kMaxStrangersPerSecond goes on: each of its names
// takes a place of its own, never the newcomer's.
//
// What goes over is dropped and counted: a run of drops from one peer becomes one log line when it ends (its
// next message that is taken, or its leaving the list), the strangers' drops one line a second at most.
// Thread-safe: the main thread sets the peers and looks the room up, the receive thread asks.
class LobbyReceiveGate {
public:
    static constexpr double kMessagesPerSecond = 20;
    static constexpr double kBurst = 10;
    static constexpr int kReadsPerStranger = 2;
    static constexpr int kMaxStrangersPerSecond = 1024;
    static constexpr int kMaxWaitingJoins = 1024;
    // A join is a few hundred bytes; one that is larger is not kept.
    static constexpr qsizetype kMaxJoinBytes = 2048;
    static constexpr std::int64_t kKnockIntervalMicros = 1'000'000;

    enum class Admission { Dropped, FromPeer, FromStranger };

    struct Join {
        QString sender;
        QByteArray payload;
    };

    explicit LobbyReceiveGate(kit::Ref<kit::ClockSource> clock = kit::ClockSource::system());

    // The clock the allowances run on; null: the system's.
    void setClock(kit::Ref<kit::ClockSource> clock);

    // The lobby's peers now: peers that stay keep their allowance, new ones start with a full one.
    void setPeers(const QStringList& sessionIDs);

    // Whether a message from the sender is to be read, and as whose; counts it as dropped when it is not.
    Admission admit(const QString& sender);
    // Counts a message of the sender that was dropped for another reason (the main thread is behind).
    void drop(const QString& sender);

    // A stranger's join (admitted FromStranger) waits for the room. True when the main thread is to hear of
    // it: the first join since the room was last looked up, and after that one a second while joins keep
    // coming (a look-up is due by then).
    bool holdJoin(const QString& sender, const QByteArray& payload);
    // The room is being looked up: the joins waiting now are answered by the next room given.
    void roomLookedUp();
    // The room as the backend gave it: the waiting joins of the senders it lists, in the order they came,
    // to be taken as those peers' joins; the joins it answers and does not list go.
    QList<Join> joinsListedIn(const QStringList& sessionIDs);
    // Whether the sender's join waits for the room.
    bool holdsJoinOf(const QString& sender);
    // The lobby closed: nothing waits any more.
    void clearJoins();

    // Strangers' joins waiting for the room.
    int waitingJoins();

private:
    struct Allowance {
        kit::TokenBucket bucket;
        std::size_t dropped = 0;
    };
    struct WaitingJoin {
        Join join;
        std::uint64_t order = 0;
        bool lookedUp = false;
    };

    Admission admitStranger(const QString& sender, std::int64_t nowMicros);
    // Logs the run of drops that ends now, if any.
    void endRun(const QString& who, Allowance& allowance, std::int64_t nowMicros);
    void endStrangersSecond(std::int64_t nowMicros);

    std::mutex mutex_;
    kit::Ref<kit::ClockSource> clock_;
    QHash<QString, Allowance> peers_;
    // The strangers read in the second that began at strangersSecondMicros_, and how often.
    QHash<QString, int> strangersThisSecond_;
    std::int64_t strangersSecondMicros_ = 0;
    std::size_t strangersDropped_ = 0;
    QHash<QString, WaitingJoin> waiting_;
    std::uint64_t nextOrder_ = 0;
    // Whether the main thread has heard of a join since the room was last looked up, and when last.
    bool knocked_ = false;
    std::int64_t lastKnockMicros_ = 0;
    kit::RateLimitedLog log_{"P2P"};
};
