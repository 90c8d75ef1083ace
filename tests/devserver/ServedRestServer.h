#pragma once

#include "rest/RestServer.h"
#include "support/TestCertificates.h"

#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <memory>

// The REST stand-in served over HTTPS on a free port of 127.0.0.1 from the example seed, and clients that
// verify it against the test CA.
inline std::unique_ptr<devserver::RestServer> servedExampleBackend() {
    const auto& certificates = testsupport::TestCertificates::get();
    devserver::RestSettings settings;
    settings.certificateFile = certificates.serverCertificate();
    settings.keyFile = certificates.serverKey();
    auto server = std::make_unique<devserver::RestServer>(settings);
    std::ifstream seed(DEVSERVER_SEED);
    server->seed(nlohmann::json::parse(seed));
    std::string reason;
    EXPECT_TRUE(server->start("127.0.0.1", 0, reason)) << reason;
    return server;
}

// Follows no redirects: the tests read where each one points.
inline std::unique_ptr<httplib::SSLClient> verifiedClient(int port) {
    auto client = std::make_unique<httplib::SSLClient>("localhost", port);
    client->set_ca_cert_path(testsupport::TestCertificates::get().caFile().c_str());
    client->enable_server_certificate_verification(true);
    client->set_follow_location(false);
    return client;
}
