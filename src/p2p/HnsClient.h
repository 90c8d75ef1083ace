#pragma once

// A name-service client: one encrypted UDP session with one name-service server, through which this device
// registers its host name, keeps it alive, looks up other hosts' public addresses and has messages relayed to
// and from hosts it cannot reach directly. It owns no socket and no thread: it sends on the switch's socket,
// is fed the name-service datagrams the switch receives, and is driven by the switch's management round.

#include "kit/Ref.h"
#include "kit/Socket.h"
#include "kit/SocketAddress.h"
#include "p2p/ClockSource.h"
#include "p2p/HnsClientParam.h"
#include "p2p/ListenerOwnerRef.h"
#include "p2p/RsaPublicKey.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>

namespace kit {

class IHnsClientListener;

class HnsClient : public Object {
public:
    // A new client (a _HnsClientUdp_Impl), opened and without a session; nothing is sent before the first
    // tick. Null when the server key's modulus is not 1024 to 4096 bits long.
    static Ref<HnsClient> create(const HnsClientParam& param);

    // Ends the client for good: it sends nothing more and claims no packet.
    virtual void close() = 0;
    // Offers a name-service datagram (type 0 to 7, body after the header). True when it came from this
    // client's server, which claims it whatever its type; false when closed or from another address.
    virtual bool processReceivedPacket(const SocketAddress& from, std::uint8_t type, const std::uint8_t* body,
                                       std::uint32_t size) = 0;
    // Refreshes the session when more than checkInterval ms have passed since the last refresh.
    virtual void tick() = 0;
    virtual bool isOpened() = 0;
    // Opened, with a session, and an accepted packet less than hostTimeout ms ago.
    virtual bool isConnected() = 0;
    // A keep-alive while connected, else a new session-init request.
    virtual void refreshSession() = 0;
    virtual void initializeSession() = 0;
    // Asks for a host's address; the answer comes through onFoundHost. Only while connected. A found-host
    // report reaches the listener only as the answer to a find of its name that still waits for one.
    virtual void findHost(const std::string& hostName) = 0;
    // Relays data to every other host of the server; only while connected and for at most 5000 bytes.
    virtual void sendBroadcast(std::uint64_t messageId, const std::uint8_t* data, std::uint32_t size) = 0;
    // Relays data to one host; only while connected and for at most 5000 bytes.
    virtual void sendMessage(const std::string& hostName, std::uint64_t messageId, const std::uint8_t* data,
                             std::uint32_t size) = 0;
    // The server's kit time now, from the last keep-alive reply; 0 before any.
    virtual Time getServerTime() = 0;

    const std::string& name() const { return name_; }
    const SocketAddress& serverAddress() const { return serverAddress_; }
    const std::string& hostName() const { return hostName_; }
    // Our own address as the server last reported it; invalid until it has.
    SocketAddress reflexiveAddress() const;
    // Steady-clock microseconds of the last accepted packet from the server; kNever before any.
    std::int64_t lastReceiveTime() const { return lastReceiveTime_.load(); }

    static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::min();

    // The switch overwrites these in every client when its own values change.
    std::atomic<std::uint32_t> hostTimeout;   // ms
    std::atomic<std::uint32_t> checkInterval; // ms

protected:
    explicit HnsClient(const HnsClientParam& param);

    void setReflexiveAddress(const SocketAddress& address);

    IHnsClientListener* const listener_;
    const ListenerOwnerRef listenerRef_;
    const Ref<Socket> socket_;
    const std::string name_;
    const SocketAddress serverAddress_;
    const RsaPublicKey serverKey_;
    const std::string hostName_;
    const std::string hostData_;
    const Ref<ClockSource> clock_;
    std::atomic<std::int64_t> lastReceiveTime_{kNever};

private:
    mutable std::mutex reflexiveMutex_;
    SocketAddress reflexiveAddress_;
};

} // namespace kit
