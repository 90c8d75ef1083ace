#include "lobby/LobbyReceiveGate.h"

#include <string>
#include <utility>

LobbyReceiveGate::LobbyReceiveGate(kit::Ref<kit::ClockSource> clock) : clock_(std::move(clock)) {}

void LobbyReceiveGate::setClock(kit::Ref<kit::ClockSource> clock) {
    std::lock_guard guard(mutex_);
    clock_ = clock ? std::move(clock) : kit::ClockSource::system();
}

void LobbyReceiveGate::setPeers(const QStringList& sessionIDs) {
    std::lock_guard guard(mutex_);
    const std::int64_t now = clock_->steadyMicros();
    for (auto it = peers_.begin(); it != peers_.end();) {
        if (sessionIDs.contains(it.key())) {
            ++it;
            continue;
        }
        endRun(it.key(), it.value(), now);
        it = peers_.erase(it);
    }
    for (const QString& sessionID : sessionIDs) {
        if (peers_.contains(sessionID))
            continue;
        if (const auto unlisted = unlisted_.find(sessionID); unlisted != unlisted_.end()) {
            endRun(sessionID, unlisted.value(), now);
            unlisted_.erase(unlisted);
        }
        peers_.insert(sessionID, {kit::TokenBucket(kMessagesPerSecond, kBurst)});
    }
}

LobbyReceiveGate::Admission LobbyReceiveGate::admit(const QString& sender) {
    std::lock_guard guard(mutex_);
    const std::int64_t now = clock_->steadyMicros();
    const auto peer = peers_.find(sender);
    const bool listed = peer != peers_.end();
    Allowance& allowance = listed ? peer.value() : unlistedAllowanceOf(sender, now);
    if (!allowance.bucket.take(now)) {
        ++allowance.dropped;
        return Admission::Dropped;
    }
    endRun(sender, allowance, now);
    return listed ? Admission::FromPeer : Admission::FromUnlisted;
}

void LobbyReceiveGate::drop(const QString& sender) {
    std::lock_guard guard(mutex_);
    if (const auto peer = peers_.find(sender); peer != peers_.end())
        ++peer.value().dropped;
    else if (const auto unlisted = unlisted_.find(sender); unlisted != unlisted_.end())
        ++unlisted.value().dropped;
}

int LobbyReceiveGate::unlistedSenders() {
    std::lock_guard guard(mutex_);
    return static_cast<int>(unlisted_.size());
}

LobbyReceiveGate::Allowance& LobbyReceiveGate::unlistedAllowanceOf(const QString& sender,
                                                                   std::int64_t nowMicros) {
    auto unlisted = unlisted_.find(sender);
    if (unlisted == unlisted_.end()) {
        if (unlisted_.size() >= kMaxUnlistedSenders)
            forgetLongestUnheard(nowMicros);
        unlisted = unlisted_.insert(sender, {kit::TokenBucket(kUnlistedPerSecond, kUnlistedBurst)});
    }
    unlisted.value().lastHeardMicros = nowMicros;
    return unlisted.value();
}

void LobbyReceiveGate::forgetLongestUnheard(std::int64_t nowMicros) {
    auto longest = unlisted_.begin();
    for (auto it = unlisted_.begin(); it != unlisted_.end(); ++it) {
        if (it.value().lastHeardMicros < longest.value().lastHeardMicros)
            longest = it;
    }
    endRun(longest.key(), longest.value(), nowMicros);
    unlisted_.erase(longest);
}

void LobbyReceiveGate::endRun(const QString& who, Allowance& allowance, std::int64_t nowMicros) {
    if (allowance.dropped == 0)
        return;
    log_.log("Dropped " + std::to_string(std::exchange(allowance.dropped, 0)) + " lobby messages from " +
                 who.toStdString() + ": more than the lobby takes",
             nowMicros);
}
