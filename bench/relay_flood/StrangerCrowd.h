#pragma once

// Names that strangers register with a name service and send lobby joins from, each name on a socket of its
// own as a real client would have, the sockets spread over loopback addresses so that no source holds more
// sessions than the service allows one source.

#include "kit/Ref.h"
#include "kit/Socket.h"
#include "kit/SocketAddress.h"
#include "p2p/HnsClient.h"

#include <string>
#include <vector>

class StrangerCrowd {
public:
    // Below the name service's bound of sessions per source.
    static constexpr int kNamesPerSource = 200;

    // Registers `names` names (prefix and index) with the name service at server, from the loopback sources
    // 127.0.1.<firstSource + 1> onwards; those the service refuses or does not answer are left out.
    StrangerCrowd(const kit::SocketAddress& server, int names, const std::string& prefix, int firstSource);

    int size() const { return static_cast<int>(strangers_.size()); }
    static int sourcesFor(int names) { return (names + kNamesPerSource - 1) / kNamesPerSource; }
    // Sends a join to target from each name in turn, rate a second for seconds, through the name service;
    // the number sent.
    long flood(const std::string& target, int rate, double seconds);

private:
    struct Stranger {
        kit::Ref<kit::Socket> socket;
        kit::Ref<kit::HnsClient> client;
        std::string join;
    };

    std::vector<Stranger> strangers_;
};
