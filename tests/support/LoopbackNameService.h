#pragma once

#include "nameservice/NameServiceServer.h"

#include <memory>
#include <string>

namespace testsupport {

// The development name service on an ephemeral port of 127.0.0.1; null with the reason when it cannot start.
inline std::unique_ptr<devserver::NameServiceServer> startLoopbackNameService(std::string& error) {
    devserver::NameServiceConfig config;
    config.listen = {kit::SocketAddress(kit::IPAddress::loopbackIPv4(), 0)};
    return devserver::NameServiceServer::start(config, error);
}

} // namespace testsupport
