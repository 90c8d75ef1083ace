#pragma once

#include "p2p/P2PSwitchImpl.h"
#include "support/RecordingSwitchListener.h"

#include <cstdint>
#include <string>

namespace kit {

// A switch with its own threads on a free loopback port, keeping its LAN traffic on this machine.
struct LiveSwitch {
    explicit LiveSwitch(const std::string& name, std::uint32_t hostTimeout = 20000,
                        std::uint32_t checkInterval = 5000) {
        P2PSwitchParam param;
        param.hostName = name;
        param.port = 0;
        param.listener = listener.get();
        param.listenerRef = Ref<Referable>(listener);
        param.interfaceNames = {"lo"};
        param.hostTimeout = hostTimeout;
        param.checkInterval = checkInterval;
        sw = std::static_pointer_cast<_P2PSwitch_Impl>(P2PSwitch::create(param));
    }
    ~LiveSwitch() {
        if (sw)
            sw->close();
    }
    SocketAddress address() const { return SocketAddress(IPAddress::loopbackIPv4(), sw->port()); }
    // Tells this switch where the other one is, as the other's address list would.
    void learn(const LiveSwitch& other) {
        sw->_setAnnouncedAddresses(
            std::static_pointer_cast<_P2PSwitch_Impl::_Host>(sw->addHost(other.sw->hostName())),
            {other.address()});
    }

    const Ref<testsupport::RecordingSwitchListener> listener =
        std::make_shared<testsupport::RecordingSwitchListener>();
    Ref<_P2PSwitch_Impl> sw;
};

} // namespace kit
