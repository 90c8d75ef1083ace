#pragma once

// The way out of the development name service: a few threads that seal (check, encryption, header) and send
// the ServerMessages that the receive loop has written. Hashing and encrypting a relayed message costs as
// much as reading and checking it, so the two halves run side by side instead of one after the other on one
// thread.
//
// Packets are queued on lanes; one thread sends a lane's packets in the order they were queued, so the
// messages of one sender (its lane) reach each receiver in the order it sent them. Each thread has its own
// cipher, so no two threads wait for each other's encryption.

#include "kit/Aes256Cbc.h"
#include "kit/Ref.h"
#include "kit/Socket.h"
#include "kit/SocketAddress.h"
#include "p2p/HnsPacketBuilder.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <thread>
#include <vector>

namespace devserver {

class NameServiceSenders {
public:
    // A ServerMessage on its way: the inner message is written into packet's plaintext, the sender seals it.
    struct Outgoing {
        std::optional<kit::HnsPacketBuilder> packet;
        std::size_t socketIndex = 0;
        kit::SocketAddress to;
    };

    // threads (at least one) send on sockets, encrypting under key.
    NameServiceSenders(kit::Aes256Cbc::Key key, std::size_t threads,
                       std::vector<kit::Ref<kit::Socket>> sockets);
    // Stops the threads; what is still queued is dropped.
    ~NameServiceSenders();
    NameServiceSenders(const NameServiceSenders&) = delete;
    NameServiceSenders& operator=(const NameServiceSenders&) = delete;

    // An empty ServerMessage for the lane, to be filled and handed to post.
    std::unique_ptr<Outgoing> take(std::uint64_t lane, std::size_t socketIndex, const kit::SocketAddress& to);
    // Queues the message on its lane. A lane that is far behind drops it, as a full socket buffer would.
    void post(std::uint64_t lane, std::unique_ptr<Outgoing> message);

private:
    struct Lane {
        explicit Lane(kit::Aes256Cbc::Key key) : cipher(key) {}
        kit::Aes256Cbc cipher; // used by the lane's thread only
        std::mutex mutex;
        std::condition_variable_any wake;
        std::vector<std::unique_ptr<Outgoing>> queued; // guarded by mutex
        std::vector<std::unique_ptr<Outgoing>> spare;  // guarded by mutex; sent messages kept for reuse
        std::vector<kit::Socket::Datagram> datagrams;  // the lane's thread's, kept for its capacity
        std::jthread thread;
    };

    Lane& laneFor(std::uint64_t lane) { return *lanes_[lane % lanes_.size()]; }
    void run(Lane& lane, std::stop_token stop);
    void send(Lane& lane, std::span<const std::unique_ptr<Outgoing>> batch);

    const std::vector<kit::Ref<kit::Socket>> sockets_;
    std::vector<std::unique_ptr<Lane>> lanes_;
};

} // namespace devserver
