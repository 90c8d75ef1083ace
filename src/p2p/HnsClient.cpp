/*
 * Holds what every name-service client shares. create checks the length of the server key's
 * modulus and builds the UDP implementation, and the constructor copies the parameters. The
 * reflexive address is read and written only under its own mutex.
 */
#include "p2p/HnsClient.h"

#include "kit/Logger.h"
#include "p2p/_HnsClientUdp_Impl.h"

namespace kit {
namespace {

constexpr std::size_t kMinServerKeyBytes = 128;
constexpr std::size_t kMaxServerKeyBytes = 512;

} // namespace

Ref<HnsClient> HnsClient::create(const HnsClientParam& param) {
    const std::size_t keyBytes = param.serverKey.modulus.byteLength();
    // 128 to 512 bytes are the 1024 to 4096 bits the log names; a key outside that range yields
    // null instead of a client.
    if (keyBytes < kMinServerKeyBytes || keyBytes > kMaxServerKeyBytes) {
        log("HnsClientUdp", "Create - Service RSA Key length can be between 1024~4096 bits");
        return nullptr;
    }
    return std::make_shared<_HnsClientUdp_Impl>(param);
}

// A null clock in the parameters falls back to the shared system clock, so implementations can
// read clock_ without checking it.
HnsClient::HnsClient(const HnsClientParam& param)
    : hostTimeout(param.hostTimeout), checkInterval(param.checkInterval), listener_(param.listener),
      listenerRef_(param.listenerRef), socket_(param.socket), name_(param.name),
      serverAddress_(param.serverAddress), serverKey_(param.serverKey), hostName_(param.hostName),
      hostData_(param.hostData), clock_(param.clock ? param.clock : ClockSource::system()) {}

SocketAddress HnsClient::reflexiveAddress() const {
    std::lock_guard guard(reflexiveMutex_);
    return reflexiveAddress_;
}

void HnsClient::setReflexiveAddress(const SocketAddress& address) {
    std::lock_guard guard(reflexiveMutex_);
    reflexiveAddress_ = address;
}

} // namespace kit
