/*
 * Builds the lab with ip and nft commands run through NetworkNamespaces: six namespaces, a WAN
 * with forwarding on and the name-service address on its loopback, veth links from the WAN to both
 * routers, a bridged two-host LAN behind natA and a single host behind natB. router gives each NAT
 * its addresses, a default route, stateful drop filters and a masquerade rule; host gives an end
 * host its address and gateway. No failed step stops the set-up; each failed command is recorded
 * in the namespaces' failures, which ready() checks.
 */
#include "NatLab.h"

namespace netns {

NatLab::NatLab(Mapping mapping) {
    wan = namespaces.add("wan");
    natA = namespaces.add("natA");
    natB = namespaces.add("natB");
    peerA = namespaces.add("peerA");
    peerA2 = namespaces.add("peerA2");
    peerB = namespaces.add("peerB");

    // Forwarding lets the WAN pass packets between its two router links and its loopback address.
    namespaces.runIn(wan, {"sysctl", "-qw", "net.ipv4.ip_forward=1"});
    // A /32 on loopback makes the name-service address local to the WAN without a subnet of its
    // own; the routers reach it through their default route.
    namespaces.runIn(wan, {"ip", "addr", "add", std::string(kServerAddress) + "/32", "dev", "lo"});
    namespaces.link(wan, "toA", natA, "wan");
    namespaces.link(wan, "toB", natB, "wan");
    // These link addresses are the gateways that each router's default route points to.
    namespaces.runIn(wan, {"ip", "addr", "add", "203.0.113.1/24", "dev", "toA"});
    namespaces.runIn(wan, {"ip", "addr", "add", "198.51.100.1/24", "dev", "toB"});

    // Network A is a bridge with two hosts, so a LAN broadcast from one reaches the other.
    namespaces.runIn(natA, {"ip", "link", "add", "lan", "type", "bridge"});
    namespaces.runIn(natA, {"ip", "link", "set", "lan", "up"});
    namespaces.link(natA, "portA", peerA, "eth0");
    namespaces.link(natA, "portA2", peerA2, "eth0");
    // Enslaving both ports to the bridge puts peerA, peerA2 and natA's lan address on one segment.
    namespaces.runIn(natA, {"ip", "link", "set", "portA", "master", "lan"});
    namespaces.runIn(natA, {"ip", "link", "set", "portA2", "master", "lan"});
    // The /24 on the public address puts it on the same subnet as the WAN's toA address, so the
    // gateway is reachable directly.
    router(natA, "10.1.0.1/24", std::string(kPublicA) + "/24", "203.0.113.1", mapping);
    host(peerA, "10.1.0.2/24", "10.1.0.1");
    host(peerA2, "10.1.0.3/24", "10.1.0.1");

    // On natB the veth end itself is named lan, so router's address step finds a device called lan
    // on both routers.
    namespaces.link(natB, "lan", peerB, "eth0");
    router(natB, "10.2.0.1/24", std::string(kPublicB) + "/24", "198.51.100.1", mapping);
    host(peerB, "10.2.0.2/24", "10.2.0.1");
}

void NatLab::router(const std::string& ns, const std::string& lanAddress, const std::string& publicAddress,
                    const std::string& wanGateway, Mapping mapping) {
    // Without forwarding, LAN traffic would never reach the wan interface or the masquerade rule.
    namespaces.runIn(ns, {"sysctl", "-qw", "net.ipv4.ip_forward=1"});
    namespaces.runIn(ns, {"ip", "addr", "add", lanAddress, "dev", "lan"});
    namespaces.runIn(ns, {"ip", "addr", "add", publicAddress, "dev", "wan"});
    namespaces.runIn(ns, {"ip", "route", "add", "default", "via", wanGateway});
    // Unsolicited inbound packets are dropped before connection tracking confirms them, as on a home router;
    // otherwise a peer's first knock would claim the public port that the hole punch needs.
    namespaces.runIn(ns, {"nft", "add", "table", "inet", "router"});
    namespaces.runIn(ns, {"nft", "add", "chain", "inet", "router", "input",
                          "{ type filter hook input priority 0 ; policy drop ; }"});
    namespaces.runIn(ns, {"nft", "add", "rule", "inet", "router", "input", "ct", "state",
                          "established,related", "accept"});
    // Anything arriving from an interface other than wan is accepted, so LAN hosts can reach the
    // router itself.
    namespaces.runIn(ns, {"nft", "add", "rule", "inet", "router", "input", "iifname", "!=", "wan", "accept"});
    namespaces.runIn(ns, {"nft", "add", "chain", "inet", "router", "forward",
                          "{ type filter hook forward priority 0 ; policy drop ; }"});
    namespaces.runIn(ns, {"nft", "add", "rule", "inet", "router", "forward", "ct", "state",
                          "established,related", "accept"});
    namespaces.runIn(ns,
                     {"nft", "add", "rule", "inet", "router", "forward", "iifname", "!=", "wan", "accept"});
    namespaces.runIn(ns, {"nft", "add", "table", "ip", "nat"});
    namespaces.runIn(ns, {"nft", "add", "chain", "ip", "nat", "postrouting",
                          "{ type nat hook postrouting priority 100 ; }"});
    // Masquerade applies only to packets leaving through wan, so each LAN's packets leave with the
    // router's public address.
    std::vector<std::string> masquerade{"nft",         "add",     "rule", "ip",        "nat",
                                        "postrouting", "oifname", "wan",  "masquerade"};
    // FullyRandom adds the random,fully-random flags; PortPreserving keeps the plain masquerade
    // rule.
    if (mapping == Mapping::FullyRandom)
        masquerade.push_back("random,fully-random");
    namespaces.runIn(ns, masquerade);
}

void NatLab::host(const std::string& ns, const std::string& address, const std::string& gateway) {
    namespaces.runIn(ns, {"ip", "addr", "add", address, "dev", "eth0"});
    namespaces.runIn(ns, {"ip", "route", "add", "default", "via", gateway});
}

// Each step runs only if the one before succeeded, and a failed step lands in failures. The
// chain's policy accepts everything else; only packets whose source and destination are both among
// the two public addresses are dropped, so traffic to the name service still passes.
bool NatLab::cutDirectPath() {
    return namespaces.runIn(wan, {"nft", "add", "table", "inet", "cut"}) &&
           namespaces.runIn(wan, {"nft", "add", "chain", "inet", "cut", "forward",
                                  "{ type filter hook forward priority 0 ; policy accept ; }"}) &&
           namespaces.runIn(wan, {"nft", "add", "rule", "inet", "cut", "forward", "ip", "saddr",
                                  "{ 203.0.113.2, 198.51.100.2 }", "ip", "daddr",
                                  "{ 203.0.113.2, 198.51.100.2 }", "drop"});
}

} // namespace netns
