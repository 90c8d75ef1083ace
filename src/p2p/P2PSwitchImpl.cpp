// The switch object: creation and closing, hosts, direct sessions and session ids.
#include "p2p/P2PSwitchImpl.h"

#include "kit/Clock.h"
#include "kit/Logger.h"
#include "kit/Random.h"

#include <algorithm>

namespace kit {

namespace {

constexpr const char* kTag = "P2PSwitch";
constexpr int kSocketBufferSize = 262144;
constexpr int kTtl = 128;
constexpr std::size_t kThreadStackSize = 1048576;

} // namespace

// The host is held weakly, so once it has been removed and released, the session reports an empty
// name rather than keeping the host alive.
std::string P2PSwitchSession::getHostName() const {
    Ref<P2PSwitchHost> owner = host.lock();
    return owner ? owner->name : std::string();
}

// Copies under the host's lock into base-class references, so the caller can walk the list while
// the switch adds or ends sessions.
std::vector<Ref<P2PSwitchDirectUdpSession>> _P2PSwitch_Impl::_Host::getDirectSessions() const {
    std::lock_guard guard(mutex_);
    return {directSessions_.begin(), directSessions_.end()};
}

std::vector<Ref<P2PSwitchTurningUdpSession>> _P2PSwitch_Impl::_Host::getTurningSessions() const {
    std::lock_guard guard(mutex_);
    return {turningSessions_.begin(), turningSessions_.end()};
}

// Returns a copy: sessions made or ended afterwards do not change the list the caller holds.
std::vector<Ref<_P2PSwitch_Impl::_DirectUdpSession>> _P2PSwitch_Impl::_Host::directSessions() const {
    std::lock_guard guard(mutex_);
    return directSessions_;
}

Ref<_P2PSwitch_Impl::_DirectUdpSession> _P2PSwitch_Impl::_Host::readyDirectSession() const {
    // Looked at under the lock rather than copied: this runs for every message sent.
    std::lock_guard guard(mutex_);
    // Sessions are only appended, so vector order is creation order and the first match is the
    // oldest ready one.
    for (const Ref<_DirectUdpSession>& session : directSessions_)
        if (session->alive && session->peerSessionId != 0)
            return session;
    return nullptr;
}

std::vector<Ref<_P2PSwitch_Impl::_TurningUdpSession>> _P2PSwitch_Impl::_Host::turningSessions() const {
    std::lock_guard guard(mutex_);
    return turningSessions_;
}

// Starts from createdTime, which only _addPeerHost sets. A host from addHost with no sessions
// therefore gives 0. Example: createdTime 5,000,000 and one direct session last received at
// 9,000,000 gives 9,000,000.
std::int64_t _P2PSwitch_Impl::_Host::lastHeardTime() const {
    std::int64_t last = createdTime;
    std::lock_guard guard(mutex_);
    for (const Ref<_DirectUdpSession>& session : directSessions_)
        last = std::max<std::int64_t>(last, session->lastReceiveTime);
    for (const Ref<_TurningUdpSession>& session : turningSessions_)
        last = std::max<std::int64_t>(last, session->lastReceiveTime);
    return last;
}

// Order and deduplication example: reported {a: X, b: Y} and announced [Y, Z] give [X, Y, Z]. The
// linear find stays small because there is one reported address per client and at most
// kMaxAddressesPerHost announced ones.
std::vector<SocketAddress> _P2PSwitch_Impl::_Host::pingAddresses() const {
    std::lock_guard guard(mutex_);
    std::vector<SocketAddress> addresses;
    const auto addNew = [&](const SocketAddress& address) {
        if (std::find(addresses.begin(), addresses.end(), address) == addresses.end())
            addresses.push_back(address);
    };
    for (const auto& entry : reportedAddresses_)
        addNew(entry.second);
    for (const SocketAddress& address : announcedAddresses_)
        addNew(address);
    return addresses;
}

// Takes no lock itself; _getDirectSession and _endUnvouchedSessions call it while holding mutex_.
bool _P2PSwitch_Impl::_Host::isVouchedFor(const SocketAddress& address) const {
    return std::any_of(reportedAddresses_.begin(), reportedAddresses_.end(),
                       [&](const auto& entry) { return entry.second == address; }) ||
           std::find(announcedAddresses_.begin(), announcedAddresses_.end(), address) !=
               announcedAddresses_.end();
}

std::vector<SocketAddress> _P2PSwitch_Impl::_Host::scanAddresses() const {
    std::lock_guard guard(mutex_);
    return scanAddresses_;
}

namespace {

// The duplicate check comes first, so re-adding a present address neither moves it nor renews its
// age. Example: a full list of 64 plus a new address erases the front entry and appends the new
// one, leaving 64.
bool addOnce(std::vector<SocketAddress>& list, const SocketAddress& address) {
    if (std::find(list.begin(), list.end(), address) != list.end())
        return false;
    if (list.size() >= _P2PSwitch_Impl::kMaxAddressesPerHost)
        list.erase(list.begin());
    list.push_back(address);
    return true;
}

} // namespace

bool _P2PSwitch_Impl::_Host::addScanAddress(const SocketAddress& address) {
    std::lock_guard guard(mutex_);
    return addOnce(scanAddresses_, address);
}

// Empty Options: system clock, the IPv4 interface list, and both threads started.
Ref<P2PSwitch> P2PSwitch::create(const P2PSwitchParam& param) {
    return _P2PSwitch_Impl::open(param, {});
}

// Sockets are opened and bound in order. Each failure closes what was opened before it and returns
// null, so no half-made switch is returned.
Ref<_P2PSwitch_Impl> _P2PSwitch_Impl::open(const P2PSwitchParam& param, Options options) {
    Ref<Socket> ipv4 = Socket::create(IPAddress::Family::IPv4);
    if (!ipv4) {
        log(kTag, "Can not open udp socket");
        return nullptr;
    }
    // Allows sends to subnet broadcast addresses such as those from broadcastAddress; only the
    // IPv4 socket gets this and the TTL.
    ipv4->setBroadcast(true);
    ipv4->setTtl(kTtl);
    ipv4->setSendBufferSize(kSocketBufferSize);
    ipv4->setReceiveBufferSize(kSocketBufferSize);
    if (!ipv4->bind(param.port)) {
        logf(kTag, "Can not bind to udp port - %u", param.port);
        ipv4->close();
        return nullptr;
    }
    Ref<Socket> ipv6 = Socket::create(IPAddress::Family::IPv6);
    if (!ipv6) {
        log(kTag, "Can not open IPv6 udp socket");
        ipv4->close();
        return nullptr;
    }
    ipv6->setSendBufferSize(kSocketBufferSize);
    ipv6->setReceiveBufferSize(kSocketBufferSize);
    // Keeps the IPv6 socket from also taking IPv4 traffic, which lets it bind the same port number
    // as the IPv4 socket.
    ipv6->setV6Only(true);
    // Port 0 lets the system pick one; the IPv6 socket then takes the same port as the IPv4 socket.
    if (!ipv6->bind(ipv4->localPort())) {
        logf(kTag, "Can not bind to IPv6 udp port - %u", param.port);
        ipv6->close();
        ipv4->close();
        return nullptr;
    }
    if (!options.clock)
        options.clock = ClockSource::system();
    if (!options.interfaces)
        options.interfaces = NetworkInterface::listIPv4;
    // Wraps the earlier list function, so each call still re-reads the interfaces and then keeps
    // only the named ones. Example: names {"eth0"} and interfaces eth0, wlan0 leave eth0.
    if (!param.interfaceNames.empty())
        options.interfaces = [all = std::move(options.interfaces), names = param.interfaceNames] {
            std::vector<NetworkInterface> chosen = all();
            std::erase_if(chosen, [&](const NetworkInterface& entry) {
                return std::find(names.begin(), names.end(), entry.name) == names.end();
            });
            return chosen;
        };
    // Read before options is moved into the constructor.
    const bool startThreads = options.startThreads;
    Ref<_P2PSwitch_Impl> sw(new _P2PSwitch_Impl(param, std::move(options), std::move(ipv4), std::move(ipv6)));
    if (startThreads) {
        // The threads hold only a weak reference. A thread that starts after the switch is gone
        // returns at once instead of keeping it alive.
        WeakRef<_P2PSwitch_Impl> weak = sw;
        auto management = Thread::start(
            [weak](Thread& thread) {
                if (Ref<_P2PSwitch_Impl> self = weak.lock())
                    self->_runManagement(thread);
            },
            kThreadStackSize);
        auto receive = Thread::start(
            [weak](Thread& thread) {
                if (Ref<_P2PSwitch_Impl> self = weak.lock())
                    self->_runReceive(thread);
            },
            kThreadStackSize);
        // Stored under the object lock because close() takes the threads under the same lock.
        auto guard = sw->lock();
        sw->managementThread_ = std::move(management);
        sw->receiveThread_ = std::move(receive);
    }
    return sw;
}

// port_ comes from the bound IPv4 socket, so it is the system-chosen port when param.port is 0.
// serviceListener_ keeps a raw pointer to this switch.
_P2PSwitch_Impl::_P2PSwitch_Impl(const P2PSwitchParam& param, Options options, Ref<Socket> ipv4,
                                 Ref<Socket> ipv6)
    : ipv4Socket_(std::move(ipv4)), ipv6Socket_(std::move(ipv6)), port_(ipv4Socket_->localPort()),
      hostName_(param.hostName), hostData_(param.hostData), hostTimeout_(param.hostTimeout),
      checkInterval_(param.checkInterval), listener_(param.listener), listenerRef_(param.listenerRef),
      clock_(std::move(options.clock)), interfaces_(std::move(options.interfaces)),
      serviceListener_(std::make_shared<_ServiceListener>(this)) {}

_P2PSwitch_Impl::~_P2PSwitch_Impl() {
    close();
}

void _P2PSwitch_Impl::close() {
    Ref<Thread> management;
    Ref<Thread> receive;
    {
        auto guard = lock();
        // The exchange lets only the first call proceed; later calls, including the destructor's,
        // return here.
        if (!opened_.exchange(false))
            return;
        management = std::move(managementThread_);
        receive = std::move(receiveThread_);
    }
    // Services are closed outside the object lock, before the threads are told to stop.
    _closeServices();
    // Both threads are asked to stop before either is joined, so they wind down together.
    for (const Ref<Thread>& thread : {management, receive})
        if (thread)
            thread->requestStop();
    // A listener may close the switch from the receive thread: that thread is not waited for; it ends as soon
    // as its call returns and closes the sockets itself on the way out.
    bool ownThread = false;
    for (const Ref<Thread>& thread : {management, receive}) {
        if (!thread)
            continue;
        if (thread->isCurrent()) {
            ownThread = true;
            closeSocketsOnReceiveExit_ = true;
        } else
            thread->join();
    }
    // Sockets close last, after the joined threads can no longer be using them.
    if (!ownThread)
        _closeSockets();
}

void _P2PSwitch_Impl::_closeSockets() {
    ipv4Socket_->close();
    ipv6Socket_->close();
}

Ref<P2PSwitchHost> _P2PSwitch_Impl::addHost(const std::string& name) {
    auto guard = lock();
    // Refused after close and for the switch's own name. An existing host is reused, so repeated
    // calls return the same object.
    if (!opened_ || name == hostName_)
        return nullptr;
    // Lock order throughout is object lock, then a host's mutex_, then mapsMutex_.
    std::lock_guard maps(mapsMutex_);
    Ref<_Host>& host = hosts_[name];
    if (!host)
        host = std::make_shared<_Host>(name);
    // The application keeps its hosts, including one a stranger's packet made first.
    host->madeByPeer = false;
    return host;
}

Ref<_P2PSwitch_Impl::_Host> _P2PSwitch_Impl::_addPeerHost(const std::string& name) {
    auto guard = lock();
    // A known host is returned even after close or with a full table; only new names meet those
    // checks.
    if (Ref<_Host> known = _getHost(name))
        return known;
    if (!opened_ || name == hostName_)
        return nullptr;
    std::lock_guard maps(mapsMutex_);
    if (hosts_.size() >= kMaxHosts)
        return nullptr;
    auto host = std::make_shared<_Host>(name);
    host->madeByPeer = true;
    // Starts the silence clock that _expireStrangerHosts measures against when no session has
    // received yet.
    host->createdTime = _steadyNow();
    hosts_[name] = host;
    return host;
}

// hostTimeout is in milliseconds while the times are steady µs, hence elapsedMillis. The object
// lock is held over the whole loop so addHost cannot clear madeByPeer between the check and the
// removal. The loop walks a snapshot because removeHost erases from hosts_.
void _P2PSwitch_Impl::_expireStrangerHosts(std::int64_t now) {
    const std::int64_t hostTimeout = hostTimeout_;
    auto guard = lock();
    for (const Ref<_Host>& host : _hostsSnapshot())
        if (host->madeByPeer && elapsedMillis(host->lastHeardTime(), now) > hostTimeout)
            removeHost(host->name);
}

// Ids of the host's direct sessions are dropped so that a DataMessage can no longer find them.
// Holders of the host object keep it, but the switch no longer does.
bool _P2PSwitch_Impl::removeHost(const std::string& name) {
    auto guard = lock();
    Ref<_Host> host = _getHost(name);
    if (!host)
        return false;
    // Copied under the host's lock, which is released before mapsMutex_ is taken.
    const std::vector<Ref<_DirectUdpSession>> sessions = host->directSessions();
    std::lock_guard maps(mapsMutex_);
    for (const Ref<_DirectUdpSession>& session : sessions)
        sessionsById_.erase(session->localSessionId);
    hosts_.erase(name);
    return true;
}

Ref<P2PSwitchHost> _P2PSwitch_Impl::getHost(const std::string& name) const {
    return _getHost(name);
}

// Takes only mapsMutex_, so it works with or without the object lock held.
Ref<_P2PSwitch_Impl::_Host> _P2PSwitch_Impl::_getHost(const std::string& name) const {
    std::lock_guard maps(mapsMutex_);
    auto found = hosts_.find(name);
    return found == hosts_.end() ? nullptr : found->second;
}

std::vector<Ref<_P2PSwitch_Impl::_Host>> _P2PSwitch_Impl::_hostsSnapshot() const {
    std::lock_guard maps(mapsMutex_);
    std::vector<Ref<_Host>> hosts;
    hosts.reserve(hosts_.size());
    for (const auto& entry : hosts_)
        hosts.push_back(entry.second);
    return hosts;
}

// An existing session at the address is returned before any checks. A new one starts not alive
// with peerSessionId 0. It is registered both in the host's list and in sessionsById_.
Ref<_P2PSwitch_Impl::_DirectUdpSession> _P2PSwitch_Impl::_getDirectSession(const Ref<_Host>& host,
                                                                           const SocketAddress& address) {
    auto guard = lock();
    if (!opened_ || !host)
        return nullptr;
    std::lock_guard hostGuard(host->mutex_);
    for (const Ref<_DirectUdpSession>& session : host->directSessions_)
        if (session->address == address)
            return session;
    if (!host->isVouchedFor(address) || host->directSessions_.size() >= kMaxDirectSessionsPerHost)
        return nullptr;
    // _generateSessionId takes mapsMutex_ itself and std::mutex is not recursive, so it must run
    // before the lock on the next lines.
    auto session = std::make_shared<_DirectUdpSession>(host, address, _generateSessionId());
    host->directSessions_.push_back(session);
    std::lock_guard maps(mapsMutex_);
    sessionsById_[session->localSessionId] = session;
    return session;
}

void _P2PSwitch_Impl::_setReportedAddress(const Ref<_Host>& host, const std::string& clientName,
                                          const SocketAddress& address) {
    auto guard = lock();
    std::lock_guard hostGuard(host->mutex_);
    // Example: client "a" reporting X replaces its earlier address; an invalid address removes
    // "a"'s entry, and sessions at X end unless another report still gives X.
    if (address.isValid())
        host->reportedAddresses_[clientName] = address;
    else
        host->reportedAddresses_.erase(clientName);
    _endUnvouchedSessions(*host);
}

void _P2PSwitch_Impl::_setAnnouncedAddresses(const Ref<_Host>& host, std::vector<SocketAddress> addresses) {
    // Truncated before any lock is taken, keeping the first kMaxAddressesPerHost entries.
    if (addresses.size() > kMaxAddressesPerHost)
        addresses.resize(kMaxAddressesPerHost);
    auto guard = lock();
    std::lock_guard hostGuard(host->mutex_);
    host->announcedAddresses_ = std::move(addresses);
    _endUnvouchedSessions(*host);
}

void _P2PSwitch_Impl::_endUnvouchedSessions(_Host& host) {
    std::vector<Ref<_DirectUdpSession>> ended;
    // Ended sessions are collected first so the id map is cleared under a single hold of
    // mapsMutex_.
    std::erase_if(host.directSessions_, [&](const Ref<_DirectUdpSession>& session) {
        if (host.isVouchedFor(session->address))
            return false;
        ended.push_back(session);
        return true;
    });
    if (ended.empty())
        return;
    std::lock_guard maps(mapsMutex_);
    for (const Ref<_DirectUdpSession>& session : ended) {
        sessionsById_.erase(session->localSessionId);
        // Whoever still holds the session (the lobby keeps the sessions messages came on) can no longer send
        // through it: a direct send needs the peer's id.
        session->alive = false;
        session->peerSessionId = 0;
    }
}

Ref<_P2PSwitch_Impl::_DirectUdpSession> _P2PSwitch_Impl::_getSessionById(std::uint64_t localSessionId) const {
    std::lock_guard maps(mapsMutex_);
    auto found = sessionsById_.find(localSessionId);
    return found == sessionsById_.end() ? nullptr : found->second;
}

// Peers only echo the ids they are given, so an id is the one thing that ties a DataMessage to its session:
// it comes from the secure random source, is never 0 (no id) and never repeats one in use.
std::uint64_t _P2PSwitch_Impl::_generateSessionId() {
    // Retries on 0 or on an id already in the map.
    for (;;) {
        const std::uint64_t id = randomU64();
        if (id != 0 && !_getSessionById(id))
            return id;
    }
}

void _P2PSwitch_Impl::setHostTimeout(std::uint32_t millis) {
    auto guard = lock();
    // Stored under the object lock, then pushed to the name-service clients.
    hostTimeout_ = millis;
    _applyTimingsToClients();
}

void _P2PSwitch_Impl::setCheckInterval(std::uint32_t millis) {
    auto guard = lock();
    checkInterval_ = millis;
    _applyTimingsToClients();
}

std::vector<NetworkInterface> _P2PSwitch_Impl::_usableInterfaces() const {
    std::vector<NetworkInterface> usable;
    for (NetworkInterface& entry : interfaces_()) {
        // The value is computed before the family check, but it is only used once isIPv4 holds.
        const std::uint32_t value = entry.address.ipv4Value();
        const std::uint32_t firstByte = value >> 24;
        if (!entry.address.isIPv4() || value == 0 || firstByte == 127 || firstByte >= 224)
            continue;
        usable.push_back(std::move(entry));
    }
    return usable;
}

IPAddress broadcastAddress(const IPAddress& address, const IPAddress& netmask) {
    const std::uint32_t mask = netmask.ipv4Value();
    return IPAddress::fromIPv4Value((address.ipv4Value() & mask) | ~mask);
}

} // namespace kit
