// Name services: one client per resolved server address, the service timer, and relayed (turning) sessions.
#include "kit/HostLookup.h"
#include "kit/Logger.h"
#include "p2p/P2PSwitchImpl.h"

#include <algorithm>

namespace kit {

namespace {

constexpr const char* kTag = "P2PSwitch";
constexpr std::int64_t kServiceTimerMillis = 10000;
// The server key's modulus must be 128 to 512 bytes long, that is 1024 to 4096 bits, as the log
// message says.
constexpr std::size_t kMinKeyBytes = 128;
constexpr std::size_t kMaxKeyBytes = 512;

} // namespace

// Any service already registered under param.name is detached first, so calling this with enabled
// false, port 0 or a bad key still tears the old service down and returns false. A valid, enabled
// service gets a repeating timer and is stored in services_. Its clients are created later, by
// _onServiceTimer.
bool _P2PSwitch_Impl::connectToService(const P2PSwitchServiceParam& param) {
    Ref<_Service> service;
    std::vector<Ref<HnsClient>> replaced;
    {
        auto guard = lock();
        if (!opened_)
            return false;
        // The detached clients are only collected here; they are closed after the lock is
        // released.
        replaced = _detachService(param.name);
        const std::size_t keyBytes = param.serverKey.modulus.byteLength();
        if (param.serverPort == 0)
            log(kTag, "Connect To Service - Service port is not defined");
        else if (keyBytes < kMinKeyBytes || keyBytes > kMaxKeyBytes)
            log(kTag, "Connect To Service - Service RSA Key length can be between 1024~4096 bits");
        else if (param.enabled)
            service = std::make_shared<_Service>(param);
        if (service) {
            WeakRef<_P2PSwitch_Impl> weakSwitch = self<_P2PSwitch_Impl>();
            WeakRef<_Service> weakService = service;
            // The timer holds only weak references, so it keeps neither the switch nor the service
            // alive; a run that finds either one gone does nothing.
            service->timer = DispatchLoop::defaultLoop()->scheduleRepeating(
                kServiceTimerMillis, [weakSwitch, weakService] {
                    Ref<_P2PSwitch_Impl> sw = weakSwitch.lock();
                    Ref<_Service> target = weakService.lock();
                    if (sw && target)
                        sw->_onServiceTimer(target);
                });
            std::lock_guard maps(mapsMutex_);
            services_[param.name] = service;
        }
    }
    // Closing clients happens outside the switch lock, so a client's close never runs while the
    // lock is held.
    _closeClients(replaced);
    if (!service)
        return false;
    // The first run happens now, on the caller's thread but outside the lock: a name look-up may take long.
    _onServiceTimer(service);
    return true;
}

bool _P2PSwitch_Impl::disconnectService(const std::string& name) {
    bool found;
    std::vector<Ref<HnsClient>> clients;
    {
        auto guard = lock();
        {
            std::lock_guard maps(mapsMutex_);
            found = services_.count(name) != 0;
        }
        clients = _detachService(name);
    }
    _closeClients(clients);
    return found;
}

// Removes the service and each of its clients from the maps under mapsMutex_, then marks the
// service closed and cancels its timer. The clients are returned rather than closed, so callers
// can close them after dropping the switch lock. The switch lock is taken again here while callers
// already hold it. An unknown name returns an empty list.
std::vector<Ref<HnsClient>> _P2PSwitch_Impl::_detachService(const std::string& name) {
    auto guard = lock();
    std::vector<Ref<HnsClient>> clients;
    Ref<_Service> service;
    {
        std::lock_guard maps(mapsMutex_);
        auto found = services_.find(name);
        if (found == services_.end())
            return clients;
        service = found->second;
        services_.erase(found);
        for (const std::string& key : service->clientKeys) {
            auto client = hnsClients_.find(key);
            if (client == hnsClients_.end())
                continue;
            clients.push_back(client->second);
            hnsClients_.erase(client);
        }
    }
    // Setting closed makes a timer run that is already under way stop once it takes the lock (see
    // _onServiceTimer).
    service->closed = true;
    // Cancelling never waits for a run in progress; a run that is under way finds the service closed.
    if (service->timer)
        service->timer->cancel();
    return clients;
}

void _P2PSwitch_Impl::_closeClients(const std::vector<Ref<HnsClient>>& clients) {
    for (const Ref<HnsClient>& client : clients)
        client->close();
}

void _P2PSwitch_Impl::_closeServices() {
    std::vector<Ref<HnsClient>> clients;
    {
        auto guard = lock();
        std::vector<std::string> names;
        {
            std::lock_guard maps(mapsMutex_);
            for (const auto& entry : services_)
                names.push_back(entry.first);
        }
        // Names are copied out first, because _detachService erases from services_ and would
        // invalidate a loop over the map.
        for (const std::string& name : names)
            for (Ref<HnsClient>& client : _detachService(name))
                clients.push_back(std::move(client));
    }
    _closeClients(clients);
}

std::vector<Ref<HnsClient>> _P2PSwitch_Impl::getServiceClients(const std::string& name) const {
    auto guard = lock();
    std::vector<Ref<HnsClient>> clients;
    std::lock_guard maps(mapsMutex_);
    auto service = services_.find(name);
    if (service == services_.end())
        return clients;
    for (const std::string& key : service->second->clientKeys) {
        auto client = hnsClients_.find(key);
        if (client != hnsClients_.end())
            clients.push_back(client->second);
    }
    return clients;
}

// A literal IPv4 host is parsed once, and resolvePending is then cleared, so later runs return at
// once. A name keeps resolvePending set and is looked up on every run, so new addresses gain
// clients. The look-up runs before the lock is taken, and opened_ and closed are checked only
// afterwards, because either may change during a slow look-up.
void _P2PSwitch_Impl::_onServiceTimer(const Ref<_Service>& service) {
    if (!service->resolvePending)
        return;
    const P2PSwitchServiceParam& param = service->param;
    std::vector<IPAddress> addresses;
    if (IPAddress literal = IPAddress::parseIPv4(param.serverHost); literal.isValid()) {
        addresses.push_back(literal);
        service->resolvePending = false;
    } else {
        addresses = lookupHost(param.serverHost);
    }

    auto guard = lock();
    if (!opened_ || service->closed)
        return;
    for (const IPAddress& address : addresses) {
        // One client per service and address: service "main" resolving to two addresses gets two
        // keys, each "main/" followed by that address's full string. A key is recorded once and is
        // never removed while the service lives.
        const std::string clientName = param.name + "/" + address.toFullString();
        if (std::find(service->clientKeys.begin(), service->clientKeys.end(), clientName) ==
            service->clientKeys.end())
            service->clientKeys.push_back(clientName);
        if (_getClient(clientName))
            continue;
        HnsClientParam clientParam;
        // The client shares the switch's socket for its address family, so its replies come back
        // through the switch's receive loop.
        clientParam.socket = address.isIPv6() ? ipv6Socket_ : ipv4Socket_;
        clientParam.listener = serviceListener_.get();
        clientParam.listenerRef = Ref<Referable>(serviceListener_);
        clientParam.clock = clock_;
        clientParam.name = clientName;
        clientParam.serverAddress = SocketAddress(address, param.serverPort);
        clientParam.serverKey = param.serverKey;
        clientParam.initKey = param.key;
        clientParam.sessionKey = param.key;
        clientParam.hostName = hostName_;
        clientParam.hostData = hostData_;
        clientParam.hostTimeout = hostTimeout_;
        clientParam.checkInterval = checkInterval_;
        clientParam.sessionId = 0;
        if (Ref<HnsClient> client = HnsClient::create(clientParam)) {
            std::lock_guard maps(mapsMutex_);
            hnsClients_[clientName] = client;
        }
    }
}

// Copies the clients under mapsMutex_ so that callers can tick, send to or close them without
// holding the mutex.
std::vector<Ref<HnsClient>> _P2PSwitch_Impl::_clientsSnapshot() const {
    std::lock_guard maps(mapsMutex_);
    std::vector<Ref<HnsClient>> clients;
    clients.reserve(hnsClients_.size());
    for (const auto& entry : hnsClients_)
        clients.push_back(entry.second);
    return clients;
}

Ref<HnsClient> _P2PSwitch_Impl::_getClient(const std::string& clientName) const {
    std::lock_guard maps(mapsMutex_);
    auto found = hnsClients_.find(clientName);
    return found == hnsClients_.end() ? nullptr : found->second;
}

// Order follows hnsClients_, so the first connected client is the one whose key comes first in
// that map.
Ref<HnsClient> _P2PSwitch_Impl::_firstConnectedClient() const {
    for (const Ref<HnsClient>& client : _clientsSnapshot())
        if (client->isConnected())
            return client;
    return nullptr;
}

// Pushes the current timing settings onto every existing client; clients created later copy them
// from the switch in _onServiceTimer.
void _P2PSwitch_Impl::_applyTimingsToClients() {
    for (const Ref<HnsClient>& client : _clientsSnapshot()) {
        client->hostTimeout = hostTimeout_.load();
        client->checkInterval = checkInterval_.load();
    }
}

// Finds or creates the single turning session for this host and client, under the host's mutex so
// that two threads cannot add duplicates. A null host or a closed switch yields no session.
Ref<_P2PSwitch_Impl::_TurningUdpSession> _P2PSwitch_Impl::_getTurningSession(const Ref<_Host>& host,
                                                                             const std::string& clientName) {
    auto guard = lock();
    if (!opened_ || !host)
        return nullptr;
    std::lock_guard hostGuard(host->mutex_);
    for (const Ref<_TurningUdpSession>& session : host->turningSessions_)
        if (session->clientName == clientName)
            return session;
    auto session = std::make_shared<_TurningUdpSession>(host, clientName);
    host->turningSessions_.push_back(session);
    return session;
}

void _P2PSwitch_Impl::_onConnectedService(HnsClient* client) {
    _callListener([&](IP2PSwitchListener& listener) { listener.onConnectedService(this, client); });
}

// The client passes on only answers to this switch's own finds. The report replaces the client's one before,
// also when it gives no address (the service no longer knows the host) or an IPv6 one, which is neither
// pinged nor scanned.
void _P2PSwitch_Impl::_onFoundHost(HnsClient* client, const HnsHostInfo& info) {
    Ref<_Host> host = _getHost(info.hostName);
    if (!host)
        return;
    // Only a valid IPv4 address is stored as the report and scanned; an invalid or IPv6 report
    // stores an empty address in its place.
    const bool pingable = info.address.isValid() && info.address.ip().isIPv4();
    _setReportedAddress(host, client->name(), pingable ? info.address : SocketAddress());
    if (!info.address.isValid())
        return;
    if (pingable)
        host->addScanAddress(info.address);
    // The age converts the service's report into local steady time, for example now 50000 and age
    // 3000 give 47000. It only ever moves lastReceiveTime forward, so an older report cannot make
    // the session seem staler.
    const std::int64_t seen = _steadyNow() - info.age;
    if (Ref<_TurningUdpSession> session = _getTurningSession(host, client->name()))
        if (seen > session->lastReceiveTime)
            session->lastReceiveTime = seen;
}

void _P2PSwitch_Impl::_onReceiveRelayedMessage(HnsClient* client, const std::string& senderName,
                                               std::uint64_t messageId, const std::uint8_t* data,
                                               std::uint32_t size) {
    // A relayed message can create the sender's host via _addPeerHost, because the service relays
    // it under the sender's registered name; when no host comes back, _getTurningSession returns
    // null and the message is dropped.
    Ref<_TurningUdpSession> session = _getTurningSession(_addPeerHost(senderName), client->name());
    if (!session)
        return;
    session->lastReceiveTime = _steadyNow();
    _dispatchMessage(session, messageId, data, size);
}

void _P2PSwitch_Impl::_onReceiveRelayedBroadcast(HnsClient* client, const std::string& senderName,
                                                 std::uint64_t messageId, const std::uint8_t* data,
                                                 std::uint32_t size) {
    _callListener([&](IP2PSwitchListener& listener) {
        listener.onReceiveBroadcast(this, client, senderName, messageId, data, size);
    });
}

// Each listener callback forwards to the switch that owns this listener, passing the client
// through so the switch can tell its services apart.
void _P2PSwitch_Impl::_ServiceListener::onConnected(HnsClient* client) {
    sw_->_onConnectedService(client);
}

void _P2PSwitch_Impl::_ServiceListener::onFoundHost(HnsClient* client, const HnsHostInfo& info) {
    sw_->_onFoundHost(client, info);
}

void _P2PSwitch_Impl::_ServiceListener::onReceiveMessage(HnsClient* client, const std::string& senderName,
                                                         std::uint64_t messageId, const std::uint8_t* data,
                                                         std::uint32_t size) {
    sw_->_onReceiveRelayedMessage(client, senderName, messageId, data, size);
}

void _P2PSwitch_Impl::_ServiceListener::onReceiveBroadcast(HnsClient* client, const std::string& senderName,
                                                           std::uint64_t messageId, const std::uint8_t* data,
                                                           std::uint32_t size) {
    sw_->_onReceiveRelayedBroadcast(client, senderName, messageId, data, size);
}

} // namespace kit
