#pragma once

#include "kit/Ref.h"
#include "p2p/ClockSource.h"
#include "p2p/RateLimitedLog.h"
#include "p2p/TokenBucket.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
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
// is handed on as that peer's, the others go. A user that left the lobby (a leaver) knocks with anything it
// still sends: a leave relayed under a member's name can be forged, and a member that is still in the room
// and still talks is heard again once the room looked up after that message lists it. Each stranger is read
// at most kReadsPerStranger times a second (so that a text does not cost its join), and at most
// kMaxStrangersPerSecond strangers a second are. A leaver, whom the room's last look-up listed, is told apart
// before that total, and its message waits whatever the strangers' joins hold: a flood of names costs a
// member who still talks nothing.
//
// So every budget of strangers is per sender and bounded in total: whatever the number of names, the main
// thread hears of them at most twice a second and the receive thread reads a bounded number of messages;
// forgetting a stranger (at the end of each second, or when the room answers for its join) hands out nothing
// beyond those totals. A newcomer's join is taken one look-up interval and one answer of the backend after it
// came at the latest, while a flood of fewer names than kMaxStrangersPerSecond goes on: each of its names
// takes a place of its own, never the newcomer's. More names than that in a second may crowd a newcomer's
// join out, as they are told apart by nothing but the room; a stranger crowded out asks for a look at the
// room as a join does, so the newcomer is a peer by its next join, which no stranger can crowd out.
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
    // A join is a few hundred bytes; a waiting message of either kind (a stranger's join, anything a leaver
    // sent) that is larger is not kept.
    static constexpr qsizetype kMaxJoinBytes = 2048;
    static constexpr std::int64_t kKnockIntervalMicros = 1'000'000;

    enum class Admission {
        Dropped,
        // Dropped, as more strangers came this second than are read; a newcomer may be among them, so the
        // room is to be looked up (at the pace of the strangers' joins).
        CrowdedOut,
        FromPeer,
        FromStranger,
        // A leaver within its allowance as a stranger.
        FromLeaver,
    };

    struct Join {
        QString sender;
        QByteArray payload;
    };

    explicit LobbyReceiveGate(kit::Ref<kit::ClockSource> clock = kit::ClockSource::system());

    // The clock the allowances run on; null: the system's.
    void setClock(kit::Ref<kit::ClockSource> clock);

    // The lobby's peers now: peers that stay keep their allowance, new ones start with a full one. Leavers
    // are the users that left the lobby while the room still lists them.
    void setPeers(const QStringList& sessionIDs, const QSet<QString>& leavers = {});

    // Whether a message from the sender is to be read, and as whose; counts it as dropped when it is not.
    Admission admit(const QString& sender);
    // Counts a message of the sender that was dropped for another reason (the main thread is behind).
    void drop(const QString& sender);

    // A stranger's join (admitted FromStranger), or a leaver's message (FromLeaver), waits for the room. A
    // join repeated keeps the place of the first. True when the main thread is to look the room up: the
    // first join since the room was last looked up, and after that one a second while joins keep coming (a
    // look-up is due by then), whether the join could wait or was crowded out by kMaxWaitingJoins others.
    bool holdJoin(const QString& sender, const QByteArray& payload);
    // The room is being looked up: the joins waiting now are answered by the next room given.
    void roomLookedUp();
    // The room as the backend gave it: the waiting messages (a stranger's join, or anything a leaver sent) of
    // the senders it lists, in the order they came, to be taken as those peers' messages; those it answers
    // and does not list go.
    QList<Join> joinsListedIn(const QStringList& sessionIDs);
    // Whether the sender's join waits and the room has been looked up since it came.
    bool lookedUpSinceJoinOf(const QString& sender);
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
    // Whether the main thread is to hear of strangers now, and if so that it has.
    bool knock(std::int64_t nowMicros);
    // Logs the run of drops that ends now, if any.
    void endRun(const QString& who, Allowance& allowance, std::int64_t nowMicros);
    void endStrangersSecond(std::int64_t nowMicros);

    std::mutex mutex_;
    kit::Ref<kit::ClockSource> clock_;
    QHash<QString, Allowance> peers_;
    QSet<QString> leavers_;
    // The strangers read in the second that began at strangersSecondMicros_, and how often.
    QHash<QString, int> strangersThisSecond_;
    QHash<QString, int> leaversThisSecond_;
    std::int64_t strangersSecondMicros_ = 0;
    std::size_t strangersDropped_ = 0;
    QHash<QString, WaitingJoin> waiting_;
    std::uint64_t nextOrder_ = 0;
    // Whether the main thread has heard of a join since the room was last looked up, and when last.
    bool knocked_ = false;
    std::int64_t lastKnockMicros_ = 0;
    kit::RateLimitedLog log_{"P2P"};
};
