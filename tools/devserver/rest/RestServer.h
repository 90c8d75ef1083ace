#pragma once

#include "rest/AccountStore.h"
#include "rest/ApiRequest.h"
#include "rest/FriendStore.h"
#include "rest/RoomStore.h"
#include "rest/SocialNetworks.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace httplib {
struct Response;
} // namespace httplib

namespace devserver {

class DeadlineSslServer;

struct RestSettings {
    std::string certificateFile;                                     // PEM chain of the server certificate
    std::string keyFile;                                             // PEM private key
    std::string clientUuid = "3f6c2a9e-8b41-4d7a-9c55-e21b07d4a6f3"; // the one client identifier served
    std::set<std::string> outdatedClients;                           // identifiers answered with HTTP 410
    std::string backendAddress; // "backendAddress" of the look-up; empty: the address and port served on
    std::string vpnAddress = "203.0.113.20";
    // Keeps every look-up and operation request read, bodies included, for tests to see (requests()); a
    // served backend keeps none.
    bool keepRequests = false;
    // The time a connection has for its TLS handshake and for sending each request.
    std::chrono::milliseconds requestTime{10000};
};

// The stand-in of the backend's REST service over HTTPS: the address look-up below "/versions" and the
// operations below "/chatserver/apis" in the success/data/error envelope, on in-memory stores. It serves on a
// thread pool of its own until stopped. Bodies above a limit (kMaxPictureBody for multipart uploads of
// pictures, kMaxBody for the rest) are refused with 413 before they are read.
class RestServer {
public:
    static constexpr std::size_t kMaxPictureBody = 4 * 1024 * 1024;
    static constexpr std::size_t kMaxBody = 64 * 1024;

    explicit RestServer(RestSettings settings);
    ~RestServer();

    // Binds and starts serving; port 0 picks a free port. False (with the reason) when the certificate or key
    // cannot be loaded or the address cannot be bound.
    bool start(const std::string& address, int port, std::string& reason);
    int port() const { return port_; }
    // Stops serving and ends every connection, also one a client holds open; returns once the serving has
    // ended.
    void stop();

    AccountStore& accounts() { return accounts_; }
    RoomStore& rooms() { return rooms_; }
    FriendStore& friends() { return friends_; }
    SocialNetworks& socialNetworks() { return social_; }
    // Seeds the accounts first, then the categories, PocketMine servers, rooms and the social networks'
    // accounts (see the stores). Throws ApiError on a malformed seed.
    void seed(const nlohmann::json& seed);

    // The look-up and operation requests read so far, oldest first, when the settings keep them.
    std::vector<ApiRequest> requests() const;
    void clearRequests();

    // From now on answers every request to the path ("/versions/<id>", "/chatserver/apis/users.php") with
    // this status and body (an operation request is still read and kept); for tests of unusual replies.
    void setCannedReply(const std::string& path, int status, const std::string& body);
    // From now on answers every request to the path with a body that never ends (see sendEndlessBody).
    void setEndlessReply(const std::string& path);
    // Ends the canned and the endless replies.
    void clearCannedReplies();

    // From now on keeps every reply to the path back, once made, until releaseReplies(); for tests that need
    // a reply to land after something else has happened. Stopping releases them too.
    void holdReplies(const std::string& path);
    // How many replies are being kept back now.
    int heldReplies() const;
    // Sends the replies kept back and holds no more.
    void releaseReplies();

private:
    struct CannedReply {
        int status;
        std::string body;
    };

    void installRoutes();
    void keep(const ApiRequest& request);
    bool answerCanned(const std::string& path, httplib::Response& response) const;
    void waitWhileHeld(const std::string& path);
    std::string publicBase() const;

    RestSettings settings_;
    std::unique_ptr<DeadlineSslServer> server_;
    int port_ = 0;
    std::string address_;
    AccountStore accounts_;
    RoomStore rooms_{accounts_};
    FriendStore friends_{accounts_, rooms_};
    SocialNetworks social_;
    mutable std::mutex mutex_;
    std::vector<ApiRequest> requests_;
    std::map<std::string, CannedReply> canned_;
    std::set<std::string> endless_;
    std::optional<std::string> heldPath_;
    int held_ = 0;
    std::condition_variable released_;
};

} // namespace devserver
