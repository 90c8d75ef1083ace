#pragma once

#include "PlayerProcess.h"
#include "p2p_netns/NatLab.h"

#include <QProcess>
#include <memory>
#include <string>
#include <vector>

// The world of the two-player test: the NAT lab's namespaces, veltrano-devserver with the example seed in
// the WAN (REST over HTTPS with the test CA at 192.0.2.10:8443, its name service at 192.0.2.10:12000) and
// the players, each in a namespace behind its own router. Everything stops when the lab goes.
class TwoPlayerLab {
public:
    static constexpr int kRestPort = 8443;
    static constexpr int kNameServicePort = 12000;
    // The backend's name in the players' namespaces (their /etc/hosts), as its certificate names it.
    static constexpr const char* kBackendName = "backend.veltrano.test";

    explicit TwoPlayerLab(netns::NatLab::Mapping mapping);
    ~TwoPlayerLab();

    // Empty when the namespaces and the backend are up; otherwise what failed.
    std::string error() const { return error_; }

    // A player (not yet started) whose profile points at the lab's backend.
    // Bea's router drops the UDP datagrams towards her network that match the nftables expression (such as
    // "numgen random mod 100 < 10").
    bool dropTowardsB(const std::string& expression);

    // More settings can be added, or replace the lab's.
    std::unique_ptr<PlayerProcess> player(const QString& name,
                                          const std::map<QString, QString>& more = {}) const;

    netns::NatLab nat;

private:
    // Gives the players' namespaces a hosts file that names the backend.
    bool nameBackend();

    std::vector<std::string> hostsFolders_;
    QProcess devserver_;
    std::string error_;
};
