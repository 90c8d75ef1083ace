// The REST stand-in against hostile requests: deep JSON, large and slow bodies, numbers too large, and one
// user asking about another.
#include "rest/RestServer.h"
#include "support/TestCertificates.h"

#include <atomic>
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/ssl.h>
#include <thread>

namespace {

using nlohmann::json;

const std::string clientUuid = devserver::RestSettings().clientUuid;
const std::string loginPath = "/chatserver/apis/users.php?action=login";
const char* const formType = "application/x-www-form-urlencoded";

class RestLimitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto& certificates = testsupport::TestCertificates::get();
        devserver::RestSettings settings;
        settings.certificateFile = certificates.serverCertificate();
        settings.keyFile = certificates.serverKey();
        settings.requestTime = std::chrono::milliseconds(1000);
        server = std::make_unique<devserver::RestServer>(settings);
        server->accounts().seed(json::parse(R"({"users": [
            {"name": "G_1", "password": "pw", "alias": "Ann", "email": "ann@example.org"},
            {"name": "G_2", "password": "pw", "alias": "Bob", "email": "bob@example.org"}]})"));
        std::string reason;
        ASSERT_TRUE(server->start("127.0.0.1", 0, reason)) << reason;
    }

    std::unique_ptr<httplib::SSLClient> client() const {
        auto client = std::make_unique<httplib::SSLClient>("localhost", server->port());
        client->set_ca_cert_path(testsupport::TestCertificates::get().caFile().c_str());
        client->enable_server_certificate_verification(true);
        return client;
    }
    json logIn(const std::string& name, const std::string& device) const {
        const auto reply =
            client()->Post(loginPath,
                           "client_uuid=" + clientUuid + "&name=" + name + "&password=pw&session=session-" +
                               name + "&deviceToken=" + device,
                           formType);
        EXPECT_TRUE(reply);
        return reply ? json::parse(reply->body).at("data") : json();
    }
    // The server still answers an ordinary request.
    bool stillServes() const {
        const auto reply = client()->Get(("/versions/" + clientUuid).c_str());
        return reply && reply->status == 200;
    }

    std::unique_ptr<devserver::RestServer> server;
};

TEST_F(RestLimitsTest, HostileBodiesAreRefusedAndNothingIsKept) {
    auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    struct Case {
        const char* what;
        std::string body;
        std::string contentType;
        int status;
    };
    const Case cases[] = {
        {"JSON nested 60000 deep, above the size limit too", "{\"a\": " + nested(60000) + "}",
         "application/json", 413},
        {"JSON nested 30000 deep", R"({"client_uuid": "x", "name": )" + nested(30000) + "}",
         "application/json", 400},
        {"one level too deep", "{\"a\":" + nested(32) + "}", "application/json", 400},
        {"brackets inside texts do not count", "{\"a\": \"" + std::string(100, '[') + "\"}",
         "application/json", 200},
        {"a form above 64 KiB", "client_uuid=" + std::string(70 * 1024, 'x'), formType, 413},
        {"a picture may be larger",
         "--b\r\nContent-Disposition: form-data; name=\"image\"; filename=\"photo.jpg\"\r\n\r\n" +
             std::string(1024 * 1024, 'x') + "\r\n--b--\r\n",
         "multipart/form-data; boundary=b", 200},
    };
    auto http = client();
    for (const Case& row : cases) {
        const auto reply = http->Post(loginPath, row.body, row.contentType.c_str());
        ASSERT_TRUE(reply) << row.what << ": " << httplib::to_string(reply.error());
        EXPECT_EQ(reply->status, row.status) << row.what;
        EXPECT_TRUE(stillServes()) << row.what;
    }
    EXPECT_TRUE(server->requests().empty()) << "a served backend keeps no requests";
}

TEST_F(RestLimitsTest, ABodyAnnouncedAboveThePictureLimitIsRefusedBeforeItIsSent) {
    httplib::Headers headers{{"Content-Length", "1000000000"}};
    auto http = client();
    // The client sends only the announcement; the answer must come without the body.
    const auto reply = http->Post(loginPath, headers, std::string(), formType);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 413);
}

TEST_F(RestLimitsTest, PictureIdsThatAreNoPictureAre404) {
    auto http = client();
    for (const char* path :
         {"/images/99999999999999999999999.jpg", "/images/2147483648.jpg", "/images/1.jpg"}) {
        const auto reply = http->Get(path);
        ASSERT_TRUE(reply) << path;
        EXPECT_EQ(reply->status, 404) << path;
    }
}

TEST_F(RestLimitsTest, AnotherUsersInfoLeavesOutTheirEmailSessionAndDeviceToken) {
    const json ann = logIn("G_1", "ann-device");
    const json bob = logIn("G_2", "bob-device");
    auto info = [&](const json& asker, const json& about) {
        const auto reply =
            client()->Post("/chatserver/apis/users.php?action=getinfo",
                           "client_uuid=" + clientUuid + "&token=" + asker.at("token").get<std::string>() +
                               "&user_id=" + std::to_string(about.at("userinfo").at("id").get<int>()),
                           formType);
        EXPECT_TRUE(reply);
        return reply ? json::parse(reply->body).at("data") : json();
    };
    const json own = info(ann, ann);
    EXPECT_EQ(own.at("email"), "ann@example.org");
    EXPECT_EQ(own.at("device_token"), "ann-device");
    EXPECT_EQ(own.at("session_id"), "session-G_1");

    const json other = info(ann, bob);
    EXPECT_EQ(other.at("alias"), "Bob");
    for (const char* personal : {"email", "session_id", "device_token"})
        EXPECT_FALSE(other.contains(personal)) << personal;
}

// A TLS client that sends its request one byte at a time.
class SlowClient {
public:
    explicit SlowClient(int port) : context_(SSL_CTX_new(TLS_client_method())) {
        sock_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(sock_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        ssl_ = SSL_new(context_);
        SSL_set_fd(ssl_, sock_);
        connected_ = connected_ && SSL_connect(ssl_) == 1;
    }
    ~SlowClient() {
        SSL_free(ssl_);
        SSL_CTX_free(context_);
        ::close(sock_);
    }
    // Sends the request a byte every interval; false once the server has closed the connection.
    bool dribble(const std::string& request, std::chrono::milliseconds interval) {
        if (!connected_)
            return false;
        for (const char byte : request) {
            if (SSL_write(ssl_, &byte, 1) != 1)
                return false;
            std::this_thread::sleep_for(interval);
        }
        char answer = 0;
        return SSL_read(ssl_, &answer, 1) == 1;
    }

private:
    SSL_CTX* context_;
    SSL* ssl_ = nullptr;
    int sock_ = -1;
    bool connected_ = false;
};

TEST_F(RestLimitsTest, SlowClientsAreCutOffAndOthersServedMeanwhile) {
    // More slow clients than the stock server had threads; each would take 20 s to send its request.
    constexpr int kSlowClients = 12;
    const std::string request = "GET /versions/" + clientUuid + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
    std::atomic<int> cutOff{0};
    std::vector<std::thread> slow;
    for (int i = 0; i < kSlowClients; ++i)
        slow.emplace_back([&] {
            SlowClient client(server->port());
            if (!client.dribble(request, std::chrono::milliseconds(250)))
                ++cutOff;
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the slow ones are connected and sending
    EXPECT_TRUE(stillServes());
    for (std::thread& thread : slow)
        thread.join();
    EXPECT_EQ(cutOff, kSlowClients);
}

} // namespace
