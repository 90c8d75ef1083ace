#pragma once

#include "p2p/HnsDefaults.h"
#include "p2p/P2PSwitch.h"

#include <cstdint>
#include <string>

namespace testsupport {

// The service "GS" at a development name service, with the keys the development server uses by default.
inline kit::P2PSwitchServiceParam devNameServiceParam(const std::string& serverHost, std::uint32_t port) {
    kit::P2PSwitchServiceParam param;
    param.name = "GS";
    param.serverHost = serverHost;
    param.serverPort = port;
    param.serverKey = kit::HnsDefaults::serviceRsaKey();
    param.key = std::string(kit::HnsDefaults::kServiceKey);
    return param;
}

} // namespace testsupport
