// How well a switch keeps answering a real peer while strangers flood it, side by side in one run: the share
// of the peer's pings answered with no flood (the reference), during a flood of knocks, and during a flood of
// pings from forged names. The floods come from several loopback addresses standing in for forged sources.
//
//   bench_flood [datagrams per flood, default 1000000] [flood rate per second, default 200000]

#include "kit/Logger.h"
#include "kit/MemoryWriter.h"
#include "kit/Socket.h"
#include "kit/SocketEvent.h"
#include "p2p/P2PDatagram.h"
#include "p2p/P2PPacketHeader.h"
#include "p2p/P2PSwitchImpl.h"
#include "p2p/P2PSwitchPacketType.h"
#include "p2p/P2PSwitchPackets.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;
using kit::Ref;

constexpr int kSources = 8;
constexpr auto kPeerPingPeriod = std::chrono::milliseconds(2);

class SilentListener : public kit::Referable, public kit::IP2PSwitchListener {
public:
    void onConnectedService(kit::P2PSwitch*, kit::HnsClient*) override {}
    void onReceiveBroadcast(kit::P2PSwitch*, kit::HnsClient*, const std::string&, std::uint64_t,
                            const std::uint8_t*, std::uint32_t) override {}
    void onReceiveMessage(kit::P2PSwitch*, const Ref<kit::P2PSwitchSession>&, std::uint64_t,
                          const std::uint8_t*, std::uint32_t) override {}
};

template <class Packet> Bytes sealed(kit::P2PSwitchPacketType type, const Packet& packet) {
    kit::MemoryWriter writer(kit::MemoryWriter::Header::Reserved);
    packet.write(writer);
    Bytes datagram(writer.bytes().begin(), writer.bytes().end());
    kit::P2PPacketHeader::seal(datagram, static_cast<std::uint8_t>(type));
    return datagram;
}

Ref<kit::Socket> loopbackSocket(const std::string& ip) {
    Ref<kit::Socket> socket = kit::Socket::create(kit::IPAddress::Family::IPv4);
    socket->setReceiveBufferSize(262144);
    socket->bind(kit::SocketAddress(kit::IPAddress::parse(ip), 0));
    return socket;
}

// A peer that pings the switch by name every kPeerPingPeriod and answers the switch's own pings, as a real
// peer does; it counts the answers to its pings.
class PingingPeer {
public:
    explicit PingingPeer(const kit::SocketAddress& target)
        : target_(target), socket_(loopbackSocket("127.0.0.1")) {}

    // Pings until stop is set; the share of pings answered within a second of the last one.
    double run(const std::atomic<bool>& stop) {
        int sent = 0;
        int answered = 0;
        auto next = Clock::now();
        while (!stop) {
            if (Clock::now() >= next) {
                const Bytes ping = sealed(kit::P2PSwitchPacketType::PingRequest,
                                          kit::PingRequest{"peer", "target", kit::Time(sent)});
                socket_->sendTo(target_, ping.data(), ping.size());
                ++sent;
                next += kPeerPingPeriod;
            }
            answered += receive(1);
        }
        for (const auto until = Clock::now() + std::chrono::seconds(1); Clock::now() < until;)
            answered += receive(50);
        return sent == 0 ? 0 : static_cast<double>(answered) / sent;
    }

    kit::SocketAddress address() const { return socket_->localAddress(); }

private:
    // Handles what arrives within timeoutMillis; the number of answers to this peer's pings.
    int receive(int timeoutMillis) {
        kit::SocketEvent event;
        event.add(socket_);
        if (event.wait(timeoutMillis) != kit::SocketEvent::Result::Readable)
            return 0;
        int answers = 0;
        std::vector<std::uint8_t> buffer(6000);
        kit::SocketAddress from;
        for (ssize_t size; (size = socket_->receiveFrom(buffer.data(), buffer.size(), from)) > 0;) {
            const kit::P2PDatagram packet =
                kit::P2PDatagram::classify({buffer.data(), static_cast<std::size_t>(size)});
            if (packet.kind != kit::P2PDatagram::Kind::Switch)
                continue;
            const auto type = static_cast<kit::P2PSwitchPacketType>(packet.type);
            if (type == kit::P2PSwitchPacketType::PingResponse)
                ++answers;
            else if (type == kit::P2PSwitchPacketType::PingRequest)
                if (auto request = kit::PingRequest::read(packet.body);
                    request && request->targetName == "peer") {
                    const Bytes reply = sealed(kit::P2PSwitchPacketType::PingResponse,
                                               kit::PingResponse{"target", "peer", request->sentTime, 0, 1});
                    socket_->sendTo(target_, reply.data(), reply.size());
                }
        }
        return answers;
    }

    const kit::SocketAddress target_;
    const Ref<kit::Socket> socket_;
};

enum class Flood { None, Knocks, ForgedPings };

// The share of the peer's pings answered while count datagrams of the flood go out at rate per second.
double answerRate(Flood flood, long count, long rate) {
    const auto listener = std::make_shared<SilentListener>();
    kit::P2PSwitchParam param;
    param.hostName = "target";
    param.port = 0;
    param.listener = listener.get();
    param.listenerRef = Ref<kit::Referable>(listener);
    param.interfaceNames = {"lo"};
    const auto target = std::static_pointer_cast<kit::_P2PSwitch_Impl>(kit::P2PSwitch::create(param));
    const kit::SocketAddress address(kit::IPAddress::loopbackIPv4(), target->port());
    std::vector<Ref<kit::Socket>> sources;
    for (int i = 0; i < kSources; ++i)
        sources.push_back(loopbackSocket("127.0.0." + std::to_string(20 + i)));

    std::atomic<bool> stop{false};
    PingingPeer peer(address);
    // The peer is a lobby member whose address the name service reported.
    target->_setReportedAddress(
        std::static_pointer_cast<kit::_P2PSwitch_Impl::_Host>(target->addHost("peer")), "GS", peer.address());
    double answered = 0;
    std::thread pinging([&] { answered = peer.run(stop); });
    const auto start = Clock::now();
    const std::uint8_t knock = 0x01;
    for (long i = 0; i < count; ++i) {
        const Ref<kit::Socket>& source = sources[static_cast<std::size_t>(i % kSources)];
        if (flood == Flood::Knocks)
            source->sendTo(address, &knock, 1);
        else if (flood == Flood::ForgedPings) {
            const Bytes ping = sealed(kit::P2PSwitchPacketType::PingRequest,
                                      kit::PingRequest{"forged" + std::to_string(i), "", i});
            source->sendTo(address, ping.data(), ping.size());
        }
        // Keeps to the rate: each datagram leaves no earlier than its time in the schedule.
        std::this_thread::sleep_until(start + std::chrono::nanoseconds(i * 1'000'000'000L / rate));
    }
    stop = true;
    pinging.join();
    target->close();
    return answered;
}

} // namespace

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::atol(argv[1]) : 1'000'000;
    const long rate = argc > 2 ? std::atol(argv[2]) : 200'000;
    if (count <= 0 || rate <= 0) {
        std::fprintf(stderr, "usage: bench_flood [datagrams per flood] [flood rate per second]\n");
        return 2;
    }
    kit::setLogSink([](std::string_view, std::string_view) {});
    // The reference runs as long as a flood does.
    const double quiet = answerRate(Flood::None, count, rate);
    const double knocks = answerRate(Flood::Knocks, count, rate);
    const double forged = answerRate(Flood::ForgedPings, count, rate);
    std::printf("a real peer's pings answered, floods of %ld datagrams at %ld/s from %d sources:\n", count,
                rate, kSources);
    std::printf("  %-22s %7.2f %%  (reference)\n", "no flood", quiet * 100);
    std::printf("  %-22s %7.2f %%  ratio %.3f\n", "knock flood", knocks * 100,
                quiet > 0 ? knocks / quiet : 0);
    std::printf("  %-22s %7.2f %%  ratio %.3f\n", "forged-ping flood", forged * 100,
                quiet > 0 ? forged / quiet : 0);
    return 0;
}
