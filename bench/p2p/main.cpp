// Switch data messages per second between two switches on loopback, against plain UDP sendto/recvfrom between
// two sockets and against the floor: the same plain UDP with one SHA-256 of each datagram on each side, the
// least work a switch packet needs. Then the cost of one message relayed by the development name service,
// against a direct one. Every figure is measured in this run; only the ratios mean anything across machines.
// With --smoke, a few messages of each kind show that the program still works.

#include "kit/Logger.h"
#include "kit/Socket.h"
#include "kit/SocketEvent.h"
#include "nameservice/NameServiceServer.h"
#include "p2p/HnsDefaults.h"
#include "p2p/P2PSwitchImpl.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <openssl/evp.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using kit::Ref;

int messages = 20000;
int relayedMessages = 5000;
int runs = 3;
// Windows re-opened after a lost datagram, over the whole run.
int lossesWaitedOut = 0;
// At most this many messages are in flight, so neither side measures the drops of an overrun socket buffer.
constexpr int kWindow = 64;
constexpr int kSocketBuffer = 262144;

// Counts what a switch delivers.
class CountingListener : public kit::Referable, public kit::IP2PSwitchListener {
public:
    void onConnectedService(kit::P2PSwitch*, kit::HnsClient*) override {}
    void onReceiveBroadcast(kit::P2PSwitch*, kit::HnsClient*, const std::string&, std::uint64_t,
                            const std::uint8_t*, std::uint32_t) override {}
    void onReceiveMessage(kit::P2PSwitch*, const Ref<kit::P2PSwitchSession>& session, std::uint64_t,
                          const std::uint8_t*, std::uint32_t) override {
        if (session->type == kit::P2PSwitchSessionType::DirectUdp)
            ++direct;
        else
            ++relayed;
    }
    std::atomic<int> direct{0};
    std::atomic<int> relayed{0};
};

// Sends count messages through send, keeping at most kWindow ahead of delivered; messages per second, or 0
// when delivery stalls (losses are waited out for a short while, then re-sent).
template <class Send, class Delivered> double pump(int count, Send send, Delivered delivered) {
    const int base = delivered();
    const auto start = Clock::now();
    int sent = 0;
    auto lastProgress = Clock::now();
    int lastDelivered = base;
    while (delivered() - base < count) {
        if (sent - (delivered() - base) < kWindow && sent < count + kWindow) {
            send();
            ++sent;
            continue;
        }
        std::this_thread::yield();
        if (delivered() != lastDelivered) {
            lastDelivered = delivered();
            lastProgress = Clock::now();
        } else if (Clock::now() - lastProgress > std::chrono::milliseconds(20)) {
            // A datagram was lost: open the window again rather than wait for it.
            sent = delivered() - base;
            ++lossesWaitedOut;
            lastProgress = Clock::now();
            if (Clock::now() - start > std::chrono::seconds(60))
                return 0;
        }
    }
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    return count / elapsed.count();
}

// One SHA-256 of a datagram through a context kept for the thread, as the cheapest switch could do it.
class DatagramHash {
public:
    DatagramHash() : algorithm_(EVP_MD_fetch(nullptr, "SHA256", nullptr)), context_(EVP_MD_CTX_new()) {}
    ~DatagramHash() {
        EVP_MD_CTX_free(context_);
        EVP_MD_free(algorithm_);
    }
    DatagramHash(const DatagramHash&) = delete;
    DatagramHash& operator=(const DatagramHash&) = delete;
    void operator()(const std::uint8_t* data, std::size_t size) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        EVP_DigestInit_ex2(context_, algorithm_, nullptr);
        EVP_DigestUpdate(context_, data, size);
        EVP_DigestFinal_ex(context_, digest, nullptr);
        sink_ ^= digest[0];
    }

private:
    EVP_MD* algorithm_;
    EVP_MD_CTX* context_;
    unsigned char sink_ = 0;
};

enum class Hashing { None, EachSide };

// Plain UDP between two sockets on loopback; with Hashing::EachSide the floor a switch cannot beat.
double udpRate(std::size_t payload, Hashing hashing) {
    auto receiver = kit::Socket::create(kit::IPAddress::Family::IPv4);
    auto sender = kit::Socket::create(kit::IPAddress::Family::IPv4);
    for (auto& socket : {receiver, sender}) {
        socket->setSendBufferSize(kSocketBuffer);
        socket->setReceiveBufferSize(kSocketBuffer);
        socket->bind(kit::SocketAddress(kit::IPAddress::loopbackIPv4(), 0));
    }
    const kit::SocketAddress to(kit::IPAddress::loopbackIPv4(), receiver->localPort());
    std::atomic<int> received{0};
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        std::vector<std::uint8_t> buffer(6000);
        kit::SocketEvent event;
        event.add(receiver);
        kit::SocketAddress from;
        DatagramHash hash;
        while (!stop) {
            const ssize_t size = receiver->receiveFrom(buffer.data(), buffer.size(), from);
            if (size > 0) {
                if (hashing == Hashing::EachSide)
                    hash(buffer.data(), static_cast<std::size_t>(size));
                ++received;
            } else {
                event.wait(10);
            }
        }
    });
    // The same bytes a DataMessage puts on the wire for this payload.
    const std::vector<std::uint8_t> datagram(payload + 8 + 8 + 2 * 8 + 8, 0x5A);
    DatagramHash hash;
    const double rate = pump(
        messages,
        [&] {
            if (hashing == Hashing::EachSide)
                hash(datagram.data(), datagram.size());
            sender->sendTo(to, datagram.data(), datagram.size());
        },
        [&] { return received.load(); });
    stop = true;
    reader.join();
    return rate;
}

struct SwitchPair {
    SwitchPair() {
        a = open("bench-a", listenerA);
        b = open("bench-b", listenerB);
    }
    ~SwitchPair() {
        a->close();
        b->close();
    }
    static Ref<kit::_P2PSwitch_Impl> open(const std::string& name, const Ref<CountingListener>& listener) {
        kit::P2PSwitchParam param;
        param.hostName = name;
        param.port = 0;
        param.listener = listener.get();
        param.listenerRef = Ref<kit::Referable>(listener);
        param.interfaceNames = {"lo"};
        return std::static_pointer_cast<kit::_P2PSwitch_Impl>(kit::P2PSwitch::create(param));
    }
    // Tells each switch where the other is and waits for direct sessions both ways.
    bool meetDirectly() {
        auto hostB = std::static_pointer_cast<kit::_P2PSwitch_Impl::_Host>(a->addHost("bench-b"));
        auto hostA = std::static_pointer_cast<kit::_P2PSwitch_Impl::_Host>(b->addHost("bench-a"));
        a->_setAnnouncedAddresses(hostB, {kit::SocketAddress(kit::IPAddress::loopbackIPv4(), b->port())});
        b->_setAnnouncedAddresses(hostA, {kit::SocketAddress(kit::IPAddress::loopbackIPv4(), a->port())});
        const auto giveUp = Clock::now() + std::chrono::seconds(20);
        const char probe = 'p';
        while (Clock::now() < giveUp) {
            a->sendMessage("bench-b", 1, &probe, 1, kit::P2PSwitchSendMode::Direct);
            if (listenerB->direct > 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    Ref<CountingListener> listenerA = std::make_shared<CountingListener>();
    Ref<CountingListener> listenerB = std::make_shared<CountingListener>();
    Ref<kit::_P2PSwitch_Impl> a, b;
};

double switchRate(SwitchPair& pair, std::size_t payload, int count, kit::P2PSwitchSendMode mode) {
    const std::vector<std::uint8_t> data(payload, 0x5A);
    const bool direct = mode != kit::P2PSwitchSendMode::Turning;
    return pump(
        count,
        [&] {
            pair.a->sendMessage("bench-b", 7, data.data(), static_cast<std::uint32_t>(data.size()), mode);
        },
        [&] { return direct ? pair.listenerB->direct.load() : pair.listenerB->relayed.load(); });
}

bool connectService(kit::P2PSwitch& sw, std::uint32_t port) {
    kit::P2PSwitchServiceParam param;
    param.name = "GS";
    param.serverHost = "127.0.0.1";
    param.serverPort = port;
    param.serverKey = kit::HnsDefaults::serviceRsaKey();
    param.key = std::string(kit::HnsDefaults::kServiceKey);
    return sw.connectToService(param);
}

// Waits until a's turning session to b is alive (found through the name service) and carries messages.
bool relayReady(SwitchPair& pair) {
    const auto giveUp = Clock::now() + std::chrono::seconds(30);
    const char probe = 'p';
    while (Clock::now() < giveUp) {
        pair.a->sendMessage("bench-b", 1, &probe, 1, kit::P2PSwitchSendMode::Turning);
        if (pair.listenerB->relayed > 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--smoke") == 0) {
        messages = 200;
        relayedMessages = 100;
        runs = 1;
    }
    kit::setLogSink([](std::string_view, std::string_view) {});
    SwitchPair pair;
    if (!pair.a || !pair.b || !pair.meetDirectly()) {
        std::fprintf(stderr, "the two switches did not reach each other on loopback\n");
        return 1;
    }
    std::printf("DataMessage throughput on loopback, %d messages, window %d, best of %d runs\n", messages,
                kWindow, runs);
    std::printf("%8s %14s %14s %14s %14s %12s\n", "payload", "switch msg/s", "floor msg/s", "raw UDP msg/s",
                "switch/floor", "switch/raw");
    for (std::size_t payload : {100, 1000, 5000}) {
        // The three take turns, so that a busy machine slows each alike.
        double raw = 0, floor = 0, sw = 0;
        for (int run = 0; run < runs; ++run) {
            raw = std::max(raw, udpRate(payload, Hashing::None));
            floor = std::max(floor, udpRate(payload, Hashing::EachSide));
            sw = std::max(sw, switchRate(pair, payload, messages, kit::P2PSwitchSendMode::Direct));
        }
        std::printf("%8zu %14.0f %14.0f %14.0f %14.2f %12.2f\n", payload, sw, floor, raw,
                    floor > 0 ? sw / floor : 0.0, raw > 0 ? sw / raw : 0.0);
    }

    devserver::NameServiceConfig config;
    config.listen = {kit::SocketAddress(kit::IPAddress::loopbackIPv4(), 0)};
    std::string error;
    auto nameService = devserver::NameServiceServer::start(config, error);
    if (!nameService) {
        std::fprintf(stderr, "development name service: %s\n", error.c_str());
        return 1;
    }
    const std::uint32_t port = nameService->addresses().at(0).port();
    if (!connectService(*pair.a, port) || !connectService(*pair.b, port) || !relayReady(pair)) {
        std::fprintf(stderr, "the switches did not reach each other through the name service\n");
        return 1;
    }
    constexpr std::size_t kRelayPayload = 1000;
    double relayed = 0, direct = 0, raw = 0;
    for (int run = 0; run < runs; ++run) {
        relayed = std::max(relayed,
                           switchRate(pair, kRelayPayload, relayedMessages, kit::P2PSwitchSendMode::Turning));
        direct = std::max(direct,
                          switchRate(pair, kRelayPayload, relayedMessages, kit::P2PSwitchSendMode::Direct));
        raw = std::max(raw, udpRate(kRelayPayload, Hashing::None));
    }
    std::printf("\nrelay through the development name service, %zu-byte payload, %d messages\n",
                kRelayPayload, relayedMessages);
    std::printf("relayed:  %8.1f us per message\n", 1e6 / relayed);
    std::printf("direct:   %8.1f us per message\n", 1e6 / direct);
    std::printf("raw UDP:  %8.1f us per message\n", 1e6 / raw);
    std::printf("ratio relayed / direct:  %6.2f\n", direct / relayed);
    std::printf("ratio relayed / raw UDP: %6.2f\n", raw / relayed);
    // Each loss costs a 20 ms wait, so more than a few make every figure above look worse than it is.
    std::printf("\nlosses waited out: %d\n", lossesWaitedOut);
    return 0;
}
