#pragma once

#include "NetworkNamespaces.h"

#include <string>

namespace netns {

// Two home networks behind their own NAT routers, joined by a "WAN" namespace that also hosts the name
// service:
//
//   peerA  (10.1.0.2) ─┐                                                ┌─ natB ── peerB (10.2.0.2)
//   peerA2 (10.1.0.3) ─┴─ natA (10.1.0.1 | 203.0.113.2) ── wan ── (198.51.100.2 | 10.2.0.1)
//                                       wan: 203.0.113.1, 198.51.100.1, name service on 192.0.2.10
//
// Each router masquerades its LAN behind its public address and, like a home router, drops inbound packets
// that answer nothing it sent.
class NatLab {
public:
    enum class Mapping {
        PortPreserving, // the public port is the private one whenever it is free
        FullyRandom,    // every flow gets a random public port
    };

    static constexpr const char* kServerAddress = "192.0.2.10";
    static constexpr const char* kPublicA = "203.0.113.2";
    static constexpr const char* kPublicB = "198.51.100.2";

    explicit NatLab(Mapping mapping);

    // True when every step of the set-up worked; failures() says what did not.
    bool ready() const { return namespaces.failures().empty(); }
    // Drops all traffic between the two public addresses in the WAN; the name service stays reachable.
    bool cutDirectPath();

    NetworkNamespaces namespaces;
    std::string wan, natA, natB, peerA, peerA2, peerB;

private:
    void router(const std::string& ns, const std::string& lanAddress, const std::string& publicAddress,
                const std::string& wanGateway, Mapping mapping);
    void host(const std::string& ns, const std::string& address, const std::string& gateway);
};

} // namespace netns
