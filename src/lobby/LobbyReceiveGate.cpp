/*
 * Decides on the receive thread whether each lobby message goes on, and as whose. Every public
 * method takes mutex_, so the main thread's setPeers, roomLookedUp and joinsListedIn interleave
 * with admit and holdJoin. Listed peers each have a token bucket. Everyone else goes through
 * admitStranger, whose per-sender counts reset in whole seconds measured from
 * strangersSecondMicros_. Held messages wait in waiting_ stamped with a rising order; roomLookedUp
 * marks them, and joinsListedIn hands back the listed ones in arrival order and discards the
 * marked unlisted ones.
 */
#include "lobby/LobbyReceiveGate.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {
constexpr std::int64_t kSecondMicros = 1'000'000;
}

LobbyReceiveGate::LobbyReceiveGate(kit::Ref<kit::ClockSource> clock) : clock_(std::move(clock)) {}

void LobbyReceiveGate::setClock(kit::Ref<kit::ClockSource> clock) {
    std::lock_guard guard(mutex_);
    clock_ = clock ? std::move(clock) : kit::ClockSource::system();
}

void LobbyReceiveGate::setPeers(const QStringList& sessionIDs, const QSet<QString>& leavers) {
    std::lock_guard guard(mutex_);
    // The leavers are replaced as a whole, not merged with the previous set.
    leavers_ = leavers;
    const std::int64_t now = clock_->steadyMicros();
    for (auto it = peers_.begin(); it != peers_.end();) {
        if (sessionIDs.contains(it.key())) {
            ++it;
            continue;
        }
        // A peer leaving the list gets its pending run of drops logged before its allowance is
        // erased.
        endRun(it.key(), it.value(), now);
        it = peers_.erase(it);
    }
    for (const QString& sessionID : sessionIDs) {
        // Only new peers get a fresh bucket; peers that stay keep their bucket's state.
        if (!peers_.contains(sessionID))
            peers_.insert(sessionID, {kit::TokenBucket(kMessagesPerSecond, kBurst)});
    }
}

LobbyReceiveGate::Admission LobbyReceiveGate::admit(const QString& sender) {
    std::lock_guard guard(mutex_);
    const std::int64_t now = clock_->steadyMicros();
    const auto peer = peers_.find(sender);
    if (peer == peers_.end())
        return admitStranger(sender, now);
    // A failed take only counts the drop; the run is logged once a later take succeeds.
    if (!peer.value().bucket.take(now)) {
        ++peer.value().dropped;
        return Admission::Dropped;
    }
    endRun(sender, peer.value(), now);
    return Admission::FromPeer;
}

LobbyReceiveGate::Admission LobbyReceiveGate::admitStranger(const QString& sender, std::int64_t nowMicros) {
    // A new stranger second starts after a full second, or when the clock reads earlier than the
    // second's start, so the counts never stay stuck after the clock goes back.
    if (nowMicros - strangersSecondMicros_ >= kSecondMicros || nowMicros < strangersSecondMicros_)
        endStrangersSecond(nowMicros);
    // A leaver is one the room's last look-up listed: told apart before the strangers' total, so that no
    // flood of names crowds out what a member still says after a forged leave.
    if (leavers_.contains(sender)) {
        // operator[] inserts 0 the first time, so with kReadsPerStranger = 2 a leaver's third
        // message in one second is dropped.
        int& reads = leaversThisSecond_[sender];
        if (reads >= kReadsPerStranger) {
            ++strangersDropped_;
            return Admission::Dropped;
        }
        ++reads;
        return Admission::FromLeaver;
    }
    const auto read = strangersThisSecond_.find(sender);
    const bool known = read != strangersThisSecond_.end();
    // A sender already read is checked against its own count, and a new one against the number of
    // distinct strangers. Example: with 1024 names already read this second, the 1025th new name
    // is dropped.
    if (known ? read.value() >= kReadsPerStranger : strangersThisSecond_.size() >= kMaxStrangersPerSecond) {
        ++strangersDropped_;
        // Only a sender not yet read can be CrowdedOut, and only when knock grants a look-up now.
        return !known && knock(nowMicros) ? Admission::CrowdedOut : Admission::Dropped;
    }
    ++strangersThisSecond_[sender];
    return Admission::FromStranger;
}

void LobbyReceiveGate::drop(const QString& sender) {
    std::lock_guard guard(mutex_);
    if (const auto peer = peers_.find(sender); peer != peers_.end())
        ++peer.value().dropped;
    else
        ++strangersDropped_;
}

bool LobbyReceiveGate::holdJoin(const QString& sender, const QByteArray& payload) {
    std::lock_guard guard(mutex_);
    // An oversized payload is dropped without knocking, so it never asks for a look-up.
    if (payload.size() > kMaxJoinBytes) {
        ++strangersDropped_;
        return false;
    }
    const std::int64_t now = clock_->steadyMicros();
    // A leaver's message waits whatever the strangers hold: the room's list bounds the leavers.
    if (!waiting_.contains(sender) && waiting_.size() >= kMaxWaitingJoins && !leavers_.contains(sender)) {
        ++strangersDropped_;
        return knock(now);
    }
    // A join repeated keeps the place of the first: the look-up asked after that one answers for both, and
    // a stranger repeating its join neither passes the joins that came before it nor escapes that answer.
    if (!waiting_.contains(sender))
        waiting_.insert(sender, {{sender, payload}, nextOrder_++, false});
    return knock(now);
}

bool LobbyReceiveGate::knock(std::int64_t nowMicros) {
    // Refuses only when a knock already happened since the last look-up, less than a second ago,
    // and the clock has not gone back. Example: knock at t=0 is true, at t=0.4 s false, at t=1.2 s
    // true again.
    if (knocked_ && nowMicros - lastKnockMicros_ < kKnockIntervalMicros && nowMicros >= lastKnockMicros_)
        return false;
    knocked_ = true;
    lastKnockMicros_ = nowMicros;
    return true;
}

void LobbyReceiveGate::roomLookedUp() {
    std::lock_guard guard(mutex_);
    for (WaitingJoin& waiting : waiting_)
        waiting.lookedUp = true;
    // Clearing knocked_ lets the first join after this look-up knock at once.
    knocked_ = false;
}

QList<LobbyReceiveGate::Join> LobbyReceiveGate::joinsListedIn(const QStringList& sessionIDs) {
    std::lock_guard guard(mutex_);
    std::vector<WaitingJoin> listed;
    // Erasing through the returned iterator keeps the walk valid. Unmarked unlisted joins stay for
    // the next answer.
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (sessionIDs.contains(it.key())) {
            listed.push_back(std::move(it.value()));
            it = waiting_.erase(it);
        } else if (it.value().lookedUp) {
            // Looked up after the join came, and not in the room: a stranger's.
            it = waiting_.erase(it);
        } else {
            ++it;
        }
    }
    // QHash iteration order is arbitrary, so sorting by order restores the order the messages came
    // in.
    std::sort(listed.begin(), listed.end(),
              [](const WaitingJoin& one, const WaitingJoin& other) { return one.order < other.order; });
    QList<Join> joins;
    for (WaitingJoin& waiting : listed)
        joins.append(std::move(waiting.join));
    return joins;
}

bool LobbyReceiveGate::lookedUpSinceJoinOf(const QString& sender) {
    std::lock_guard guard(mutex_);
    const auto waiting = waiting_.constFind(sender);
    return waiting != waiting_.cend() && waiting.value().lookedUp;
}

void LobbyReceiveGate::clearJoins() {
    std::lock_guard guard(mutex_);
    waiting_.clear();
    // Cleared with the joins, so the next join knocks at once.
    knocked_ = false;
}

int LobbyReceiveGate::waitingJoins() {
    std::lock_guard guard(mutex_);
    return static_cast<int>(waiting_.size());
}

void LobbyReceiveGate::endRun(const QString& who, Allowance& allowance, std::int64_t nowMicros) {
    if (allowance.dropped == 0)
        return;
    // std::exchange reads the count and resets it to zero in one step, so each drop is logged
    // once.
    log_.log("Dropped " + std::to_string(std::exchange(allowance.dropped, 0)) + " lobby messages from " +
                 who.toStdString() + ": more than the lobby takes",
             nowMicros);
}

void LobbyReceiveGate::endStrangersSecond(std::int64_t nowMicros) {
    if (strangersDropped_ > 0) {
        log_.log("Dropped " + std::to_string(std::exchange(strangersDropped_, 0)) +
                     " lobby messages from senders the lobby does not list",
                 nowMicros);
    }
    // Clearing both maps gives every stranger and leaver a fresh allowance. This runs only when a
    // stranger arrives, so a pending drop count waits until then to be logged.
    strangersThisSecond_.clear();
    leaversThisSecond_.clear();
    strangersSecondMicros_ = nowMicros;
}
