/*
 * Records what a switch reports, connected services and each received message or broadcast, under
 * one mutex. Every change wakes waiters through one condition variable, so a test thread can block
 * until the switch's threads have delivered enough. Both waits return false when the time runs out
 * with their condition still unmet. messages() hands out a copy taken under the lock.
 */
#pragma once

#include "p2p/P2PSwitch.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

using kit::HnsClient;
using kit::IP2PSwitchListener;
using kit::P2PSwitch;
using kit::P2PSwitchSession;
using kit::P2PSwitchSessionType;
using kit::Ref;
using kit::Referable;

// A switch listener that keeps what it is told, for tests to wait on.
class RecordingSwitchListener : public Referable, public IP2PSwitchListener {
public:
    struct Message {
        std::string from; // the session's host, or the broadcast's sender
        std::uint64_t id = 0;
        std::string data;
        P2PSwitchSessionType sessionType = P2PSwitchSessionType::DirectUdp;
        bool broadcast = false;
    };

    void onConnectedService(P2PSwitch*, HnsClient*) override {
        std::lock_guard guard(mutex_);
        ++connectedServices_;
        changed_.notify_all();
    }
    void onReceiveBroadcast(P2PSwitch*, HnsClient*, const std::string& senderName, std::uint64_t messageId,
                            const std::uint8_t* data, std::uint32_t size) override {
        // Broadcasts carry no session, so their sessionType is recorded as TurningUdp and the
        // broadcast flag tells them apart from session messages.
        record({senderName, messageId, std::string(reinterpret_cast<const char*>(data), size),
                P2PSwitchSessionType::TurningUdp, true});
    }
    void onReceiveMessage(P2PSwitch*, const Ref<P2PSwitchSession>& session, std::uint64_t messageId,
                          const std::uint8_t* data, std::uint32_t size) override {
        record({session->getHostName(), messageId, std::string(reinterpret_cast<const char*>(data), size),
                session->type, false});
    }

    // Waits until pred holds over the messages (checked after each one), at most timeoutMillis.
    template <class Pred> bool waitFor(Pred pred, std::int64_t timeoutMillis = 5000) {
        std::unique_lock lock(mutex_);
        // The predicate runs under the lock on the live list, once before any wait and again after
        // each wake. It must not take this listener's mutex itself, so it cannot call messages().
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMillis),
                                 [&] { return pred(messages_); });
    }
    bool waitForConnectedServices(int count, std::int64_t timeoutMillis = 5000) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMillis),
                                 [&] { return connectedServices_ >= count; });
    }
    std::vector<Message> messages() const {
        std::lock_guard guard(mutex_);
        return messages_;
    }

private:
    void record(Message message) {
        std::lock_guard guard(mutex_);
        // Every change notifies all waiters, because message waits and connection waits share
        // changed_ and each rechecks its own condition.
        messages_.push_back(std::move(message));
        changed_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Message> messages_;
    int connectedServices_ = 0;
};

} // namespace testsupport
