#include "nameservice/NameServiceSenders.h"

#include "p2p/HnsWire.h"

#include <algorithm>

namespace devserver {
namespace {

// A lane this far behind drops what comes next instead of growing without end.
constexpr std::size_t kMaxQueued = 4096;
// Sent messages kept for reuse, so that a steady stream allocates nothing.
constexpr std::size_t kMaxSpare = 256;
// Datagrams handed to the socket in one system call.
constexpr std::size_t kSendChunk = 32;

} // namespace

NameServiceSenders::NameServiceSenders(kit::Aes256Cbc::Key key, std::size_t threads,
                                       std::vector<kit::Ref<kit::Socket>> sockets)
    : sockets_(std::move(sockets)) {
    for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i) {
        lanes_.push_back(std::make_unique<Lane>(key));
    }
    for (const auto& lane : lanes_) {
        lane->thread = std::jthread([this, raw = lane.get()](std::stop_token stop) { run(*raw, stop); });
    }
}

NameServiceSenders::~NameServiceSenders() {
    for (const auto& lane : lanes_) {
        lane->thread.request_stop();
    }
}

std::unique_ptr<NameServiceSenders::Outgoing>
NameServiceSenders::take(std::uint64_t lane, std::size_t socketIndex, const kit::SocketAddress& to) {
    std::unique_ptr<Outgoing> message;
    {
        Lane& chosen = laneFor(lane);
        std::lock_guard guard(chosen.mutex);
        if (!chosen.spare.empty()) {
            message = std::move(chosen.spare.back());
            chosen.spare.pop_back();
        }
    }
    if (!message) {
        message = std::make_unique<Outgoing>();
    }
    message->packet.emplace(kit::HnsPacketType::ServerMessage);
    message->socketIndex = socketIndex;
    message->to = to;
    return message;
}

void NameServiceSenders::post(std::uint64_t lane, std::unique_ptr<Outgoing> message) {
    Lane& chosen = laneFor(lane);
    std::lock_guard guard(chosen.mutex);
    if (chosen.queued.size() >= kMaxQueued) {
        return;
    }
    chosen.queued.push_back(std::move(message));
    if (chosen.queued.size() == 1) {
        chosen.wake.notify_one();
    }
}

void NameServiceSenders::run(Lane& lane, std::stop_token stop) {
    std::vector<std::unique_ptr<Outgoing>> batch;
    for (;;) {
        {
            std::unique_lock lock(lane.mutex);
            // Sent messages go back for reuse under the same lock that fetches the next batch.
            for (auto& sent : batch) {
                if (lane.spare.size() < kMaxSpare) {
                    lane.spare.push_back(std::move(sent));
                }
            }
            batch.clear();
            if (!lane.wake.wait(lock, stop, [&] { return !lane.queued.empty(); })) {
                return;
            }
            batch.swap(lane.queued);
        }
        send(lane, batch);
    }
}

void NameServiceSenders::send(Lane& lane, std::span<const std::unique_ptr<Outgoing>> batch) {
    // Sealed a few at a time, then sent to their socket in one system call; a long batch goes out in chunks,
    // so that its first messages need not wait for the last to be encrypted.
    std::vector<kit::Socket::Datagram>& datagrams = lane.datagrams;
    for (std::size_t first = 0; first < batch.size();) {
        const std::size_t socketIndex = batch[first]->socketIndex;
        datagrams.clear();
        for (; first < batch.size() && batch[first]->socketIndex == socketIndex &&
               datagrams.size() < kSendChunk;
             ++first) {
            Outgoing& message = *batch[first];
            const auto datagram = message.packet->seal(lane.cipher, kit::HnsWire::randomIv());
            if (!datagram.empty()) {
                datagrams.push_back({message.to, datagram});
            }
        }
        // A datagram that cannot be sent is dropped, as a single send would drop it; the rest still go.
        std::span<const kit::Socket::Datagram> rest(datagrams);
        while (!rest.empty()) {
            rest = rest.subspan(std::min(rest.size(), sockets_[socketIndex]->sendAll(rest) + 1));
        }
    }
}

} // namespace devserver
