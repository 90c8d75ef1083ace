#include "lobby/LobbyReceiveGate.h"

#include <string>
#include <utility>

namespace {
const QString kUnlisted = QStringLiteral("senders not in the room");
}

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
        if (!peers_.contains(sessionID))
            peers_.insert(sessionID, {kit::TokenBucket(kMessagesPerSecond, kBurst)});
    }
}

bool LobbyReceiveGate::admit(const QString& sender) {
    std::lock_guard guard(mutex_);
    const std::int64_t now = clock_->steadyMicros();
    Allowance& allowance = allowanceOf(sender);
    if (!allowance.bucket.take(now)) {
        ++allowance.dropped;
        return false;
    }
    endRun(&allowance == &unlisted_ ? kUnlisted : sender, allowance, now);
    return true;
}

void LobbyReceiveGate::drop(const QString& sender) {
    std::lock_guard guard(mutex_);
    ++allowanceOf(sender).dropped;
}

LobbyReceiveGate::Allowance& LobbyReceiveGate::allowanceOf(const QString& sender) {
    const auto peer = peers_.find(sender);
    return peer != peers_.end() ? peer.value() : unlisted_;
}

void LobbyReceiveGate::endRun(const QString& who, Allowance& allowance, std::int64_t nowMicros) {
    if (allowance.dropped == 0)
        return;
    log_.log("Dropped " + std::to_string(std::exchange(allowance.dropped, 0)) + " lobby messages from " +
                 who.toStdString() + ": more than the lobby takes",
             nowMicros);
}
