// The development name service relaying for several senders at once, over real UDP on loopback: its send
// threads must neither lose, reorder nor mix up one sender's messages.

#include "HnsTestHarness.h"
#include "nameservice/NameServiceServer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace hnstest {
namespace {

constexpr int kSenders = 4;
constexpr int kMessagesEach = 300;
// Messages a sender keeps in flight, so that no socket buffer on the way overflows.
constexpr int kWindow = 16;

TEST(HnsNameServiceRelayTest, SendersOnSeveralThreadsAreRelayedCompleteAndInOrder) {
    devserver::NameServiceConfig config;
    config.listen = {kit::SocketAddress(kit::IPAddress::loopbackIPv4(), 0)};
    config.sendThreads = 3;
    std::string error;
    const auto server = devserver::NameServiceServer::start(config, error);
    ASSERT_TRUE(server) << error;
    const kit::SocketAddress address = server->addresses().at(0);

    LoopbackHnsClient receiver("receiver", address);
    std::vector<std::string> names;
    std::vector<std::unique_ptr<LoopbackHnsClient>> senders;
    for (int i = 0; i < kSenders; ++i) {
        names.push_back("sender" + std::to_string(i));
        senders.push_back(std::make_unique<LoopbackHnsClient>(names.back(), address));
    }
    receiver.client->tick();
    ASSERT_TRUE(pumpUntil({&receiver}, [&] { return receiver.client->isConnected(); }));
    for (const auto& sender : senders) {
        sender->client->tick();
        ASSERT_TRUE(pumpUntil({sender.get()}, [&] { return sender->client->isConnected(); }));
    }

    // Arrivals per sender, counted by the receiving thread, read by the senders to keep their windows.
    std::array<std::atomic<std::uint64_t>, kSenders> delivered{};
    std::atomic<bool> stalled{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < kSenders; ++i) {
        threads.emplace_back([&, i] {
            const std::string& name = names[static_cast<std::size_t>(i)];
            for (std::uint64_t id = 1; id <= kMessagesEach && !stalled;) {
                if (id - delivered[i] > kWindow) {
                    std::this_thread::yield();
                    continue;
                }
                // Each message names its sender and number in its data, and sizes differ from one to the
                // next.
                const std::string data = name + "#" + std::to_string(id) + std::string(id % 700, 'x');
                senders[i]->client->sendMessage("receiver", id,
                                                reinterpret_cast<const std::uint8_t*>(data.data()),
                                                static_cast<std::uint32_t>(data.size()));
                ++id;
            }
        });
    }
    const std::size_t expected = std::size_t{kSenders} * kMessagesEach;
    std::size_t counted = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (counted < expected && std::chrono::steady_clock::now() < giveUp) {
        receiver.pump(5);
        std::lock_guard guard(receiver.listener.mutex);
        for (; counted < receiver.listener.messages.size(); ++counted) {
            const auto sender =
                std::find(names.begin(), names.end(), receiver.listener.messages[counted].sender);
            if (sender != names.end()) {
                ++delivered[static_cast<std::size_t>(sender - names.begin())];
            }
        }
    }
    stalled = counted < expected;
    for (std::thread& thread : threads) {
        thread.join();
    }
    ASSERT_FALSE(stalled) << "messages were lost on the way: " << counted << " of " << expected << " arrived";

    std::map<std::string, std::uint64_t> lastId;
    for (const Relayed& message : receiver.listener.messages) {
        const std::string data(message.data.begin(), message.data.end());
        EXPECT_EQ(data, message.sender + "#" + std::to_string(message.messageId) +
                            std::string(message.messageId % 700, 'x'));
        EXPECT_EQ(message.messageId, lastId[message.sender] + 1) << "out of order from " << message.sender;
        lastId[message.sender] = message.messageId;
    }
    EXPECT_EQ(lastId.size(), std::size_t{kSenders});
}

} // namespace
} // namespace hnstest
