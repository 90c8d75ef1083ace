#pragma once

#include "voice/IVoiceSwitch.h"
#include "voice/LiveVoiceStreamer.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>

// Stands in for the switches of several devices: each streamer is a host with a name. What one sends is
// queued and handed to the receiving streamer by deliver(), on the caller's thread (as the switch's receive
// thread would), losing each datagram with the given probability from a seeded generator.
class LoopbackVoiceSwitch {
public:
    explicit LoopbackVoiceSwitch(double lossRate = 0, unsigned seed = 1)
        : lossRate_(lossRate), random_(seed) {}

    // Makes hostName reachable and gives its streamer a switch that sends as hostName.
    void attach(const std::string& hostName, const kit::Ref<LiveVoiceStreamer>& streamer) {
        {
            std::lock_guard lock(mutex_);
            streamers_[hostName] = streamer;
        }
        streamer->setSwitch(std::make_shared<Endpoint>(*this, hostName));
    }

    // Hands every queued datagram to its receiver or loses it; returns how many arrived.
    std::size_t deliver() {
        std::deque<Datagram> queued;
        {
            std::lock_guard lock(mutex_);
            queued.swap(queued_);
        }
        std::size_t arrived = 0;
        for (const auto& datagram : queued) {
            const bool lost = std::bernoulli_distribution(lossRate_)(random_);
            {
                std::lock_guard lock(mutex_);
                losses_.push_back(lost);
            }
            if (lost) {
                continue;
            }
            kit::Ref<LiveVoiceStreamer> receiver;
            {
                std::lock_guard lock(mutex_);
                receiver = streamers_[datagram.to].lock();
            }
            if (receiver) {
                receiver->receiveDatagram(datagram.from, datagram.bytes.data(),
                                          static_cast<std::uint32_t>(datagram.bytes.size()));
                ++arrived;
            }
        }
        return arrived;
    }

    // Waits until count datagrams have been sent in all, then hands over or loses what is queued.
    void carry(std::size_t count) {
        waitForSent(count);
        deliver();
    }

    // Waits until count datagrams have been sent in all, lost or not.
    void waitForSent(std::size_t count) {
        std::unique_lock lock(mutex_);
        sentChanged_.wait(lock, [&] { return sent_ >= count; });
    }

    std::size_t sent() const {
        std::lock_guard lock(mutex_);
        return sent_;
    }

    // Whether each datagram handed over so far was lost, in the order they were sent.
    std::vector<bool> losses() const {
        std::lock_guard lock(mutex_);
        return losses_;
    }

    std::size_t largestDatagram() const {
        std::lock_guard lock(mutex_);
        return largest_;
    }

    std::vector<std::string> receiversOfSent() const {
        std::lock_guard lock(mutex_);
        return receivers_;
    }

    // Every message id and send mode the streamers used.
    std::set<std::uint64_t> messageIds() const {
        std::lock_guard lock(mutex_);
        return messageIds_;
    }
    std::set<kit::P2PSwitchSendMode> sendModes() const {
        std::lock_guard lock(mutex_);
        return sendModes_;
    }

private:
    struct Datagram {
        std::string from;
        std::string to;
        std::vector<std::uint8_t> bytes;
    };

    class Endpoint : public IVoiceSwitch {
    public:
        Endpoint(LoopbackVoiceSwitch& network, std::string hostName)
            : network_(network), hostName_(std::move(hostName)) {}
        bool sendMessage(const std::string& hostName, std::uint64_t messageId, const std::uint8_t* data,
                         std::uint32_t size, kit::P2PSwitchSendMode sendMode) override {
            return network_.send(hostName_, hostName, messageId, sendMode, data, size);
        }

    private:
        LoopbackVoiceSwitch& network_;
        std::string hostName_;
    };

    bool send(const std::string& from, const std::string& to, std::uint64_t messageId,
              kit::P2PSwitchSendMode sendMode, const std::uint8_t* data, std::uint32_t size) {
        std::lock_guard lock(mutex_);
        if (size > 5000 || !streamers_.contains(to)) {
            return false;
        }
        queued_.push_back({from, to, std::vector<std::uint8_t>(data, data + size)});
        receivers_.push_back(to);
        messageIds_.insert(messageId);
        sendModes_.insert(sendMode);
        largest_ = std::max<std::size_t>(largest_, size);
        ++sent_;
        sentChanged_.notify_all();
        return true;
    }

    double lossRate_;
    std::mt19937 random_;
    mutable std::mutex mutex_;
    std::condition_variable sentChanged_;
    std::map<std::string, kit::WeakRef<LiveVoiceStreamer>> streamers_;
    std::deque<Datagram> queued_;
    std::vector<std::string> receivers_;
    std::vector<bool> losses_;
    std::set<std::uint64_t> messageIds_;
    std::set<kit::P2PSwitchSendMode> sendModes_;
    std::size_t sent_ = 0;
    std::size_t largest_ = 0;
};
