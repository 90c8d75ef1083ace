#pragma once

#include "rest/AccountStore.h"
#include "rest/ApiRequest.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class SSLServer;
struct Response;
} // namespace httplib

namespace devserver {

struct RestSettings {
    std::string certificateFile;                                     // PEM chain of the server certificate
    std::string keyFile;                                             // PEM private key
    std::string clientUuid = "3f6c2a9e-8b41-4d7a-9c55-e21b07d4a6f3"; // the one client identifier served
    std::set<std::string> outdatedClients;                           // identifiers answered with HTTP 410
    std::string backendAddress; // "backendAddress" of the look-up; empty: the address and port served on
    std::string vpnAddress = "203.0.113.20";
};

// The stand-in of the backend's REST service over HTTPS: the address look-up below "/versions" and the
// operations below "/chatserver/apis" in the success/data/error envelope, on in-memory stores. It serves on a
// thread pool of its own until stopped. Every look-up and operation request it could read is kept for tests.
class RestServer {
public:
    explicit RestServer(RestSettings settings);
    ~RestServer();

    // Binds and starts serving; port 0 picks a free port. False (with the reason) when the certificate or key
    // cannot be loaded or the address cannot be bound.
    bool start(const std::string& address, int port, std::string& reason);
    int port() const { return port_; }
    void stop();

    AccountStore& accounts() { return accounts_; }

    // The look-up and operation requests read so far, oldest first.
    std::vector<ApiRequest> requests() const;
    void clearRequests();

    // From now on answers every request to the path ("/versions/<id>", "/chatserver/apis/users.php") with
    // this status and body (an operation request is still read and kept); for tests of unusual replies.
    void setCannedReply(const std::string& path, int status, const std::string& body);
    void clearCannedReplies();

private:
    struct CannedReply {
        int status;
        std::string body;
    };

    void installRoutes();
    void keep(const ApiRequest& request);
    bool answerCanned(const std::string& path, httplib::Response& response) const;
    std::string publicBase() const;

    RestSettings settings_;
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    int port_ = 0;
    std::string address_;
    AccountStore accounts_;
    mutable std::mutex mutex_;
    std::vector<ApiRequest> requests_;
    std::map<std::string, CannedReply> canned_;
};

} // namespace devserver
