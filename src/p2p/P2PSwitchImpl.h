#pragma once

#include "kit/DispatchLoop.h"
#include "kit/NetworkInterface.h"
#include "kit/Socket.h"
#include "kit/SocketAddress.h"
#include "kit/Thread.h"
#include "p2p/ClockSource.h"
#include "p2p/IHnsClientListener.h"
#include "p2p/P2PKnockLimiter.h"
#include "p2p/P2PPortScan.h"
#include "p2p/P2PSwitch.h"
#include "p2p/RateLimitedLog.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace kit {

// The switch behind P2PSwitch. Elapsed times (receives, pings, finds, knocks) are steady-clock microseconds
// so a wall-clock step never makes a dead session look alive; only the time fields on the wire use the kit
// clock.
class _P2PSwitch_Impl : public P2PSwitch {
public:
    // Caps on what peers can make the switch keep. Normal use stays far below them; they only stop a stranger
    // from growing the tables without end.
    static constexpr std::size_t kMaxHosts = 4096;
    static constexpr std::size_t kMaxDirectSessionsPerHost = 64;
    // Of a host's own address list, and of its scan list, which drops its oldest address when full.
    static constexpr std::size_t kMaxAddressesPerHost = 64;
    static constexpr std::size_t kReceiveBufferSize = 6000;

    class _Host;

    class _DirectUdpSession : public P2PSwitchDirectUdpSession {
    public:
        _DirectUdpSession(const Ref<_Host>& host, const SocketAddress& address, std::uint64_t localSessionId)
            : P2PSwitchDirectUdpSession(host, P2PSwitchSessionType::DirectUdp), address(address),
              localSessionId(localSessionId) {}

        const SocketAddress address;
        const std::uint64_t localSessionId;
        std::atomic<std::uint64_t> peerSessionId{0}; // 0 until the peer's PingResponse tells it
        std::atomic<bool> alive{false};
        std::atomic<std::int64_t> lastReceiveTime{0}; // steady µs; 0: never
        std::atomic<std::int64_t> lastPingTime{0};    // steady µs; 0: never
    };

    class _TurningUdpSession : public P2PSwitchTurningUdpSession {
    public:
        _TurningUdpSession(const Ref<_Host>& host, std::string clientName)
            : P2PSwitchTurningUdpSession(host, P2PSwitchSessionType::TurningUdp),
              clientName(std::move(clientName)) {}

        const std::string clientName;
        std::atomic<bool> alive{false};
        std::atomic<std::int64_t> lastReceiveTime{0}; // steady µs; 0: never
    };

    class _Host : public P2PSwitchHost {
    public:
        using P2PSwitchHost::P2PSwitchHost;

        std::vector<Ref<P2PSwitchDirectUdpSession>> getDirectSessions() const override;
        std::vector<Ref<P2PSwitchTurningUdpSession>> getTurningSessions() const override;

        std::vector<Ref<_DirectUdpSession>> directSessions() const;
        // The oldest session that is alive and knows the peer's id, or null. Without the id the peer would
        // drop a message, so such a session is no way to reach the host.
        Ref<_DirectUdpSession> readyDirectSession() const;
        std::vector<Ref<_TurningUdpSession>> turningSessions() const;
        // The addresses that the latest answer of each name-service client to the switch's find gives for
        // the host (in client name order), then those of the host's latest own address list, each once: the
        // management round knocks at them, and they are the only addresses the host's direct sessions may
        // have. The switch's names are not authenticated on the wire, so an address nobody vouches for now
        // could be anyone claiming the name. Set through the switch (_setReportedAddress,
        // _setAnnouncedAddresses), which ends the sessions at addresses no longer given.
        std::vector<SocketAddress> pingAddresses() const;
        std::vector<SocketAddress> scanAddresses() const;

        // Each address is kept once; false when it was there already. A full list drops its oldest address,
        // so a host that keeps moving (NAT rebinding, new networks) is scanned around its latest ones.
        bool addScanAddress(const SocketAddress& address);

        // Steady µs of the last receive on any of the host's sessions, or of its creation; 0: never.
        std::int64_t lastHeardTime() const;

        std::atomic<std::int64_t> lastFindTime{0};  // steady µs; 0: never
        std::atomic<std::int64_t> lastKnockTime{0}; // steady µs; 0: never
        // Made by a packet of a stranger rather than by addHost: such a host goes once it stays silent for
        // hostTimeout, so forged senders cannot fill the host table for good, and the management round only
        // keeps its sessions' alive flags (see _manageHost). Written under the switch's object lock.
        std::atomic<bool> madeByPeer{false};
        std::int64_t createdTime = 0; // steady µs

    private:
        friend class _P2PSwitch_Impl;
        // Whether one of the latest reports gives the address; the caller holds mutex_.
        bool isVouchedFor(const SocketAddress& address) const;

        mutable std::mutex mutex_;
        std::vector<Ref<_DirectUdpSession>> directSessions_;
        std::vector<Ref<_TurningUdpSession>> turningSessions_;
        std::map<std::string, SocketAddress> reportedAddresses_; // by name-service client
        std::vector<SocketAddress> announcedAddresses_;
        std::vector<SocketAddress> scanAddresses_;
    };

    // One connected name service and the names of the clients made for it.
    class _Service : public Referable {
    public:
        explicit _Service(const P2PSwitchServiceParam& param) : param(param) {}

        const P2PSwitchServiceParam param;
        // Cleared once a literal IPv4 server host has its client: later timer runs have nothing to do.
        std::atomic<bool> resolvePending{true};
        // Guarded by the switch's object lock.
        bool closed = false;
        std::vector<std::string> clientKeys;
        Ref<Timer> timer;
    };

    // Feeds the name-service clients' events into the switch.
    class _ServiceListener : public Referable, public IHnsClientListener {
    public:
        explicit _ServiceListener(_P2PSwitch_Impl* sw) : sw_(sw) {}

        void onConnected(HnsClient* client) override;
        void onFoundHost(HnsClient* client, const HnsHostInfo& info) override;
        void onReceiveMessage(HnsClient* client, const std::string& senderName, std::uint64_t messageId,
                              const std::uint8_t* data, std::uint32_t size) override;
        void onReceiveBroadcast(HnsClient* client, const std::string& senderName, std::uint64_t messageId,
                                const std::uint8_t* data, std::uint32_t size) override;
        void onUpdateServerTime(HnsClient*, Time, std::int64_t) override {}

    private:
        _P2PSwitch_Impl* const sw_;
    };

    // What tests replace: the clocks, the interface list, and whether the two threads start (a test that
    // drives the management round itself keeps them off).
    struct Options {
        Ref<ClockSource> clock;
        std::function<std::vector<NetworkInterface>()> interfaces;
        bool startThreads = true;
    };

    static Ref<_P2PSwitch_Impl> open(const P2PSwitchParam& param, Options options);
    ~_P2PSwitch_Impl() override;

    // P2PSwitch
    void close() override;
    bool isOpened() const override { return opened_.load(); }
    bool connectToService(const P2PSwitchServiceParam& param) override;
    bool disconnectService(const std::string& name) override;
    std::vector<Ref<HnsClient>> getServiceClients(const std::string& name) const override;
    Ref<P2PSwitchHost> addHost(const std::string& name) override;
    bool removeHost(const std::string& name) override;
    Ref<P2PSwitchHost> getHost(const std::string& name) const override;
    void sendBroadcast(std::uint64_t messageId, const void* data, std::uint32_t size) override;
    bool sendMessage(const std::string& hostName, std::uint64_t messageId, const void* data,
                     std::uint32_t size, P2PSwitchSendMode mode) override;
    void sendMessageToSession(const Ref<P2PSwitchSession>& session, std::uint64_t messageId, const void* data,
                              std::uint32_t size) override;
    std::uint32_t getHostTimeout() const override { return hostTimeout_.load(); }
    void setHostTimeout(std::uint32_t millis) override;
    std::uint32_t getCheckInterval() const override { return checkInterval_.load(); }
    void setCheckInterval(std::uint32_t millis) override;

    // Hosts and sessions.
    Ref<_Host> _getHost(const std::string& name) const;
    // addHost for a name that a peer sent: refused once the host table is full.
    Ref<_Host> _addPeerHost(const std::string& name);
    // Removes the hosts strangers made that have been silent for more than hostTimeout.
    void _expireStrangerHosts(std::int64_t now);
    // The host's session at the address, made when new; null when the address is not one of the host's
    // ping addresses, so a ping under a host's name from anywhere else makes no session and gets no answer.
    Ref<_DirectUdpSession> _getDirectSession(const Ref<_Host>& host, const SocketAddress& address);
    // Trust follows the latest report. Each of these replaces what its source said before: the address of a
    // name-service client's latest answer to a find (invalid: it gave none), and the host's own address list
    // (at most kMaxAddressesPerHost are kept). The host's direct sessions at addresses that no report gives
    // any longer end.
    void _setReportedAddress(const Ref<_Host>& host, const std::string& clientName,
                             const SocketAddress& address);
    void _setAnnouncedAddresses(const Ref<_Host>& host, std::vector<SocketAddress> addresses);
    Ref<_DirectUdpSession> _getSessionById(std::uint64_t localSessionId) const;
    std::uint64_t _generateSessionId();
    std::vector<Ref<_Host>> _hostsSnapshot() const;

    Ref<_TurningUdpSession> _getTurningSession(const Ref<_Host>& host, const std::string& clientName);

    // Services.
    void _onServiceTimer(const Ref<_Service>& service);
    void _onConnectedService(HnsClient* client);
    void _onFoundHost(HnsClient* client, const HnsHostInfo& info);
    void _onReceiveRelayedMessage(HnsClient* client, const std::string& senderName, std::uint64_t messageId,
                                  const std::uint8_t* data, std::uint32_t size);
    void _onReceiveRelayedBroadcast(HnsClient* client, const std::string& senderName, std::uint64_t messageId,
                                    const std::uint8_t* data, std::uint32_t size);

    // Sending.
    bool _sendToHost(const std::string& hostName, std::uint64_t messageId, const void* data,
                     std::uint32_t size, P2PSwitchSendMode mode);
    bool _sendToSession(const Ref<P2PSwitchSession>& session, std::uint64_t messageId, const void* data,
                        std::uint32_t size);
    // receiverName is the name of the session's host, which the caller knows.
    bool _sendDirectMessage(const _DirectUdpSession& session, const std::string& receiverName,
                            std::uint64_t messageId, const void* data, std::uint32_t size);
    bool _sendTurningMessage(const _TurningUdpSession& session, std::uint64_t messageId, const void* data,
                             std::uint32_t size);
    bool _relayMessage(const std::string& hostName, std::uint64_t messageId, const void* data,
                       std::uint32_t size);
    // Seals the datagram (body from offset 8) for its type and sends it on the socket of the address's
    // family.
    void _sendPacket(const SocketAddress& to, std::uint8_t type, std::span<std::uint8_t> datagram);
    void _sendKnock(const SocketAddress& to);

    // Pings, received packets and the address exchange.
    // Answers a knock with a ping, within the limits of the knock limiter.
    void _answerKnock(const SocketAddress& from);
    void _sendPingRequest(const SocketAddress& to, const std::string& targetName, bool quiet);
    void _pingDirectSession(const _DirectUdpSession& session);
    void _sendPingResponse(const _DirectUdpSession& session, const SocketAddress& to, Time echoedTime);
    void _processPingRequest(const SocketAddress& from, std::span<const std::uint8_t> body);
    void _processPingResponse(const SocketAddress& from, std::span<const std::uint8_t> body);
    void _processDataMessage(const SocketAddress& from, std::span<const std::uint8_t> body);
    void _dispatchMessage(const Ref<P2PSwitchSession>& session, std::uint64_t messageId,
                          const std::uint8_t* data, std::uint32_t size);
    void _requestHostAddresses(const std::string& hostName);
    void _sendLocalAddresses(const Ref<P2PSwitchSession>& session);
    void _receiveHostAddresses(const P2PSwitchSession& session, const std::uint8_t* data, std::uint32_t size);

    // Threads.
    void _runManagement(Thread& thread);
    // One host's part of the round: its sessions' alive flags, then pings, look-ups, knocks and the port
    // scan. False when the host is one that strangers made, for which the round keeps the flags only.
    bool _manageHost(_Host& host, std::int64_t now, P2PPortScan& scan);
    void _broadcastPings(const std::vector<NetworkInterface>& interfaces);
    void _runReceive(Thread& thread);
    // Whether the IPv4 and the IPv6 socket may have a datagram waiting.
    using ReadableSockets = std::array<bool, 2>;
    // One datagram from each socket marked readable; false once the switch is closed. Without marks, both
    // sockets are read.
    bool _receiveOnce(ReadableSockets& readable);
    bool _receiveOnce();
    // Sorts one received datagram and hands it on.
    void _processDatagram(const SocketAddress& from, std::span<std::uint8_t> datagram);

    // The device's IPv4 interfaces that peers could reach: no 0.0.0.0, loopback or multicast addresses.
    std::vector<NetworkInterface> _usableInterfaces() const;
    std::int64_t _steadyNow() const { return clock_->steadyMicros(); }
    std::uint32_t port() const { return port_; }
    const std::string& hostName() const { return hostName_; }

private:
    _P2PSwitch_Impl(const P2PSwitchParam& param, Options options, Ref<Socket> ipv4, Ref<Socket> ipv6);

    // Calls the switch listener while holding its owner; skipped when there is none or a weak owner is gone.
    template <class Call> void _callListener(Call&& call) {
        if (listener_)
            listenerRef_.callHolding([&] { call(*listener_); });
    }
    const Ref<Socket>& _socketFor(const SocketAddress& to) const;
    // Ends the host's direct sessions at addresses it is no longer vouched for at; the caller holds the
    // host's lock.
    void _endUnvouchedSessions(_Host& host);

    void _closeSockets();
    // Services (name-service clients). Detaching takes the service and its clients out of the switch under
    // the object lock; the clients are closed afterwards without it, since a client may be calling into the
    // switch.
    std::vector<Ref<HnsClient>> _detachService(const std::string& name);
    static void _closeClients(const std::vector<Ref<HnsClient>>& clients);
    void _closeServices();
    void _applyTimingsToClients();
    std::vector<Ref<HnsClient>> _clientsSnapshot() const;
    Ref<HnsClient> _getClient(const std::string& clientName) const;
    // The first client whose session is connected, in name order: a relayed message goes through one client
    // only, so a service with several server addresses does not deliver it several times.
    Ref<HnsClient> _firstConnectedClient() const;

    std::atomic<bool> opened_{true};
    // Set when a listener closed the switch from the receive thread, which then closes the sockets as it
    // ends.
    std::atomic<bool> closeSocketsOnReceiveExit_{false};
    const Ref<Socket> ipv4Socket_;
    const Ref<Socket> ipv6Socket_;
    const std::uint32_t port_;
    const std::string hostName_;
    const std::string hostData_;
    std::atomic<std::uint32_t> hostTimeout_;
    std::atomic<std::uint32_t> checkInterval_;
    IP2PSwitchListener* const listener_;
    const ListenerOwnerRef listenerRef_;
    const Ref<ClockSource> clock_;
    const std::function<std::vector<NetworkInterface>()> interfaces_;

    Ref<Thread> managementThread_;
    Ref<Thread> receiveThread_;

    // Guards the maps for single operations only; nothing is called while it is held.
    mutable std::mutex mapsMutex_;
    std::map<std::string, Ref<_Host>> hosts_;
    std::unordered_map<std::uint64_t, Ref<_DirectUdpSession>> sessionsById_;
    std::map<std::string, Ref<HnsClient>> hnsClients_;
    std::map<std::string, Ref<_Service>> services_;
    const Ref<_ServiceListener> serviceListener_;

    // What strangers can make the switch do, bounded.
    P2PKnockLimiter knockLimiter_;
    RateLimitedLog pingLog_{"Ping"};
    RateLimitedLog pingRequestLog_{"RecvPingRequest"};
    RateLimitedLog pingResponseLog_{"RecvPingResponse"};
};

// Broadcast address of the network of an IPv4 address: (address AND netmask) OR (NOT netmask).
IPAddress broadcastAddress(const IPAddress& address, const IPAddress& netmask);

} // namespace kit
