#pragma once

#include "VoiceParty.h"
#include "p2p/P2PSwitchImpl.h"
#include "voice/LiveVoiceStreamer.h"
#include "voice/P2PVoiceSwitch.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Joins streamers through real switches, one per device, on loopback ports: each streamer sends through its
// own switch, and a listener on each switch hands the voice messages to its streamer on the switch's receive
// thread, as the lobby's listener does. Nothing is lost on purpose; every wait has a generous limit, and the
// first one that runs out is kept in failure() and ends all further waiting.
class SwitchVoiceNetwork {
public:
    static constexpr std::chrono::milliseconds kWaitLimit{15000};

    SwitchVoiceNetwork() = default;
    SwitchVoiceNetwork(const SwitchVoiceNetwork&) = delete;
    SwitchVoiceNetwork& operator=(const SwitchVoiceNetwork&) = delete;
    // Closing joins the receive threads, so no listener reaches this network afterwards.
    ~SwitchVoiceNetwork() {
        for (const auto& node : nodes_) {
            node->close();
        }
    }

    // Opens a switch named hostName for the streamer, makes it and every switch opened before know each
    // other's loopback address, and waits until each pair reaches each other directly.
    void attach(const std::string& hostName, const kit::Ref<LiveVoiceStreamer>& streamer) {
        auto listener = std::make_shared<Listener>(*this, hostName, streamer);
        kit::P2PSwitchParam param;
        param.hostName = hostName;
        param.port = 0;
        param.listener = listener.get();
        param.listenerRef = kit::Ref<kit::Referable>(listener);
        param.interfaceNames = {"lo"};
        auto node = std::static_pointer_cast<kit::_P2PSwitch_Impl>(kit::P2PSwitch::create(param));
        if (!node) {
            fail("no switch could be opened for " + hostName);
            return;
        }
        streamer->setSwitch(std::make_shared<P2PVoiceSwitch>(node));
        for (const auto& other : nodes_) {
            introduce(*node, *other);
            introduce(*other, *node);
            if (!connect(*node, *other) || !connect(*other, *node)) {
                fail(hostName + " and " + other->hostName() + " found no direct path");
            }
        }
        nodes_.push_back(std::move(node));
    }

    // Waits until count voice messages in all have reached their streamers.
    void carry(std::size_t count) {
        std::unique_lock lock(mutex_);
        if (failure_.empty() && !changed_.wait_for(lock, kWaitLimit, [&] { return delivered_ >= count; })) {
            failure_ =
                std::to_string(delivered_) + " of " + std::to_string(count) + " voice messages arrived";
        }
    }

    // Empty while every switch opened, found its peers and delivered in time.
    std::string failure() const {
        std::lock_guard lock(mutex_);
        return failure_;
    }

private:
    // Asks each switch to prove a direct path before voice starts, so that no frame goes to a host that
    // cannot yet be reached.
    static constexpr std::uint64_t kProbeMessageId = 1;

    class Listener : public kit::Referable, public kit::IP2PSwitchListener {
    public:
        Listener(SwitchVoiceNetwork& network, std::string hostName, kit::WeakRef<LiveVoiceStreamer> streamer)
            : network_(network), hostName_(std::move(hostName)), streamer_(std::move(streamer)) {}

        void onConnectedService(kit::P2PSwitch*, kit::HnsClient*) override {}
        void onReceiveBroadcast(kit::P2PSwitch*, kit::HnsClient*, const std::string&, std::uint64_t,
                                const std::uint8_t*, std::uint32_t) override {}
        void onReceiveMessage(kit::P2PSwitch*, const kit::Ref<kit::P2PSwitchSession>& session,
                              std::uint64_t messageId, const std::uint8_t* data,
                              std::uint32_t size) override {
            const std::string sender = session->getHostName();
            if (messageId == VoiceParty::kVoiceMessageId) {
                if (auto streamer = streamer_.lock()) {
                    streamer->receiveDatagram(sender, data, size);
                }
                network_.delivered();
            } else if (messageId == kProbeMessageId) {
                network_.probed(sender, hostName_);
            }
        }

    private:
        SwitchVoiceNetwork& network_;
        const std::string hostName_;
        const kit::WeakRef<LiveVoiceStreamer> streamer_;
    };

    // Tells one switch where the other is, as the other's address list would.
    static void introduce(kit::_P2PSwitch_Impl& self, const kit::_P2PSwitch_Impl& other) {
        auto host = std::static_pointer_cast<kit::_P2PSwitch_Impl::_Host>(self.addHost(other.hostName()));
        self._setAnnouncedAddresses(host, {kit::SocketAddress(kit::IPAddress::loopbackIPv4(), other.port())});
    }

    // Pings and their answers take a management round or two: probe every 100 ms until one arrives.
    bool connect(kit::_P2PSwitch_Impl& from, const kit::_P2PSwitch_Impl& to) {
        const auto probe = std::make_pair(from.hostName(), to.hostName());
        const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
        std::unique_lock lock(mutex_);
        while (!probed_.contains(probe) && std::chrono::steady_clock::now() < deadline) {
            lock.unlock();
            from.sendMessage(to.hostName(), kProbeMessageId, "?", 1, kit::P2PSwitchSendMode::Direct);
            lock.lock();
            changed_.wait_for(lock, std::chrono::milliseconds(100), [&] { return probed_.contains(probe); });
        }
        return probed_.contains(probe);
    }

    void delivered() {
        std::lock_guard lock(mutex_);
        ++delivered_;
        changed_.notify_all();
    }

    void probed(const std::string& from, const std::string& to) {
        std::lock_guard lock(mutex_);
        probed_.emplace(from, to);
        changed_.notify_all();
    }

    void fail(const std::string& what) {
        std::lock_guard lock(mutex_);
        if (failure_.empty()) {
            failure_ = what;
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<kit::Ref<kit::_P2PSwitch_Impl>> nodes_;
    std::set<std::pair<std::string, std::string>> probed_;
    std::size_t delivered_ = 0;
    std::string failure_;
};
