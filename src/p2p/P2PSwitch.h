#pragma once

#include "kit/Ref.h"
#include "p2p/HnsClient.h"
#include "p2p/ListenerOwnerRef.h"
#include "p2p/RsaPublicKey.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kit {

class P2PSwitch;
class P2PSwitchHost;

enum class P2PSwitchSessionType : std::uint32_t { DirectUdp = 1, TurningUdp = 3 };

// How sendMessage reaches a host. Any other value sends nothing.
enum class P2PSwitchSendMode : std::uint32_t {
    DirectOrTurning = 0,
    Direct = 1,
    Turning = 2,
    DirectOrRelay = 3
};

// One way of reaching a peer host: a direct UDP session to one of its addresses, or a relayed (turning)
// session through one name-service client.
class P2PSwitchSession : public Referable {
public:
    P2PSwitchSession(const WeakRef<P2PSwitchHost>& host, P2PSwitchSessionType type)
        : host(host), type(type) {}

    // The host's name, or empty when the host is gone.
    std::string getHostName() const;

    const WeakRef<P2PSwitchHost> host;
    const P2PSwitchSessionType type;
};

class P2PSwitchDirectUdpSession : public P2PSwitchSession {
public:
    using P2PSwitchSession::P2PSwitchSession;
};

class P2PSwitchTurningUdpSession : public P2PSwitchSession {
public:
    using P2PSwitchSession::P2PSwitchSession;
};

// A peer host known by name, with the sessions through which it is reached.
class P2PSwitchHost : public Referable {
public:
    explicit P2PSwitchHost(std::string name) : name(std::move(name)) {}

    // Snapshots of the host's sessions, in creation order.
    virtual std::vector<Ref<P2PSwitchDirectUdpSession>> getDirectSessions() const = 0;
    virtual std::vector<Ref<P2PSwitchTurningUdpSession>> getTurningSessions() const = 0;

    const std::string name;
};

// What the switch reports, always on its receive thread. The data pointer is valid only during the call.
class IP2PSwitchListener {
public:
    // A name-service client's session started or restarted.
    virtual void onConnectedService(P2PSwitch* sw, HnsClient* client) = 0;
    // A broadcast relayed by a name-service server.
    virtual void onReceiveBroadcast(P2PSwitch* sw, HnsClient* client, const std::string& senderName,
                                    std::uint64_t messageId, const std::uint8_t* data,
                                    std::uint32_t size) = 0;
    // A message that arrived directly or relayed; the message id is never 0.
    virtual void onReceiveMessage(P2PSwitch* sw, const Ref<P2PSwitchSession>& session,
                                  std::uint64_t messageId, const std::uint8_t* data, std::uint32_t size) = 0;

protected:
    ~IP2PSwitchListener() = default;
};

struct P2PSwitchParam {
    std::string hostName;
    std::string hostData;
    std::uint32_t port = 15000;
    IP2PSwitchListener* listener = nullptr;
    // Keeps the listener's object alive for the switch's life, or (weak) is locked around each call.
    ListenerOwnerRef listenerRef;
    std::uint32_t hostTimeout = 20000;  // ms: a session is alive while its last receive is at most this old
    std::uint32_t checkInterval = 5000; // ms: period of pings, finds, address requests and knocks per host
    // Names of the network interfaces whose networks the switch broadcasts pings on and announces to peers;
    // empty: every interface. {"lo"} keeps a switch's LAN traffic on this machine.
    std::vector<std::string> interfaceNames;
};

// A named name service: the switch keeps one name-service client per IP address the server host resolves to.
struct P2PSwitchServiceParam {
    bool enabled = true;
    std::string name;
    std::string serverHost; // a dotted-decimal IPv4 address, or a host name resolved again every 10 s
    std::uint32_t serverPort = 12000;
    RsaPublicKey serverKey;
    std::string key; // its SHA-256 is the AES-256 key of the clients' packets
};

// A UDP switch between hosts named by strings: messages of up to 5000 bytes go directly to a peer's address
// found by pings and NAT port scanning, or are relayed by name-service servers.
class P2PSwitch : public Object {
public:
    static constexpr std::uint32_t kMaxMessageSize = 5000;

    // An opened switch, or null when its sockets cannot be opened or bound (logged under "P2PSwitch").
    static Ref<P2PSwitch> create(const P2PSwitchParam& param);

    virtual void close() = 0;
    virtual bool isOpened() const = 0;
    // Replaces any service of the same name; false (and no service of that name) when the switch is closed,
    // the port is 0, the key's modulus is not 1024 to 4096 bits long, or the service is not enabled.
    virtual bool connectToService(const P2PSwitchServiceParam& param) = 0;
    virtual bool disconnectService(const std::string& name) = 0;
    virtual std::vector<Ref<HnsClient>> getServiceClients(const std::string& name) const = 0;

    virtual Ref<P2PSwitchHost> addHost(const std::string& name) = 0;
    virtual bool removeHost(const std::string& name) = 0;
    virtual Ref<P2PSwitchHost> getHost(const std::string& name) const = 0;

    virtual void sendBroadcast(std::uint64_t messageId, const void* data, std::uint32_t size) = 0;
    // False when the message id is 0 (reserved), the payload is above 5000 bytes, the switch is closed, the
    // host is unknown, or nothing could be sent in the given mode.
    virtual bool sendMessage(const std::string& hostName, std::uint64_t messageId, const void* data,
                             std::uint32_t size, P2PSwitchSendMode mode) = 0;
    virtual void sendMessageToSession(const Ref<P2PSwitchSession>& session, std::uint64_t messageId,
                                      const void* data, std::uint32_t size) = 0;

    virtual std::uint32_t getHostTimeout() const = 0;
    virtual void setHostTimeout(std::uint32_t millis) = 0;
    virtual std::uint32_t getCheckInterval() const = 0;
    virtual void setCheckInterval(std::uint32_t millis) = 0;
};

} // namespace kit
