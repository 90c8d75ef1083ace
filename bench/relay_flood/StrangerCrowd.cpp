/*
 * Creates one socket and one registered client per name, bound to 127.0.1.x sources, and encodes
 * each name's lobby join once up front. flood then sends those joins round robin on a fixed
 * schedule and returns the planned count.
 */
#include "StrangerCrowd.h"

#include "LobbyJoin.h"
#include "RegisteredClient.h"
#include "lobby/ChatController.h"

#include <chrono>
#include <thread>

StrangerCrowd::StrangerCrowd(const kit::SocketAddress& server, int names, const std::string& prefix,
                             int firstSource) {
    for (int index = 0; index < names; ++index) {
        const auto source =
            static_cast<std::uint32_t>(0x7F000100 + 1 + firstSource + index / kNamesPerSource);
        kit::Ref<kit::Socket> socket = kit::Socket::create(kit::IPAddress::Family::IPv4);
        if (!socket->bind(kit::SocketAddress(kit::IPAddress::fromIPv4Value(source), 0)))
            continue;
        const std::string name = prefix + std::to_string(index);
        // A refused name is dropped while its index is still consumed, so the names kept can have
        // gaps.
        if (kit::Ref<kit::HnsClient> client = registeredClient(socket, server, name, nullptr))
            strangers_.push_back(
                {socket, client,
                 lobbyJoin(ChatController::Join, QString::fromStdString(name), index).toStdString()});
    }
}

long StrangerCrowd::flood(const std::string& target, int rate, double seconds) {
    if (strangers_.empty())
        return 0;
    // Truncated: rate 1000 for 0.5 s gives 500.
    const auto count = static_cast<long>(rate * seconds);
    const auto start = std::chrono::steady_clock::now();
    for (long sent = 0; sent < count; ++sent) {
        // Deadlines are measured from start, so a late send does not push back the later ones; at
        // rate 2000, send 3 is due 1,500,000 ns in.
        std::this_thread::sleep_until(start + std::chrono::nanoseconds(sent * 1'000'000'000L / rate));
        // Names are used round robin, so 500 sends over 300 strangers give the first 200 of them
        // two joins each.
        const Stranger& stranger = strangers_[static_cast<std::size_t>(sent) % strangers_.size()];
        stranger.client->sendMessage(target, ChatController::kLobbyMessageId,
                                     reinterpret_cast<const std::uint8_t*>(stranger.join.data()),
                                     static_cast<std::uint32_t>(stranger.join.size()));
    }
    // The planned count is returned; the result of each sendMessage is not looked at.
    return count;
}
