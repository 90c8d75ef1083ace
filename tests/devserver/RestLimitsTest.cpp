// The REST stand-in against hostile requests: deep JSON, large and slow bodies, numbers too large, one user
// asking about another, and clients holding connections open while it stops.
#include "rest/RestServer.h"
#include "support/TestCertificates.h"

#include <atomic>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/ssl.h>
#include <optional>
#include <thread>

namespace {

using nlohmann::json;

// Taken from default settings, the same defaults the server below is built from, so every request
// carries the client uuid that server was configured with.
const std::string clientUuid = devserver::RestSettings().clientUuid;
const std::string loginPath = "/chatserver/apis/users.php?action=login";
const char* const formType = "application/x-www-form-urlencoded";

// Each test gets a fresh server with two seeded accounts, listening over TLS with the test
// certificates on a port the system picks.
class RestLimitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto& certificates = testsupport::TestCertificates::get();
        devserver::RestSettings settings;
        settings.certificateFile = certificates.serverCertificate();
        settings.keyFile = certificates.serverKey();
        // One second for a request. The slow-client test depends on it: a client sending a byte
        // every 250 ms needs far longer than this for its request, so the server has to cut it
        // off.
        settings.requestTime = std::chrono::milliseconds(1000);
        server = std::make_unique<devserver::RestServer>(settings);
        // Both accounts have the password "pw" that logIn sends. The e-mail addresses are the ones
        // the info test expects to see only in a user's own entry.
        server->accounts().seed(json::parse(R"({"users": [
            {"name": "G_1", "password": "pw", "alias": "Ann", "email": "ann@example.org"},
            {"name": "G_2", "password": "pw", "alias": "Bob", "email": "bob@example.org"}]})"));
        std::string reason;
        // Port 0 lets the system choose a free port. Only after start does port() report that
        // port, so client() is usable only from this point.
        ASSERT_TRUE(server->start("127.0.0.1", 0, reason)) << reason;
    }

    // Each call opens a new connection that verifies the server against the test CA. A broken
    // certificate setup then fails the test instead of slipping through.
    std::unique_ptr<httplib::SSLClient> client() const {
        auto client = std::make_unique<httplib::SSLClient>("localhost", server->port());
        client->set_ca_cert_path(testsupport::TestCertificates::get().caFile().c_str());
        client->enable_server_certificate_verification(true);
        return client;
    }
    // Logs in with a form body. The session sent is "session-" plus the name, which the list test
    // later compares session_id against. If there is no reply, the failure is recorded and a null
    // json is returned, so the caller's next .at throws.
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
        // A cheap request on a connection of its own. It succeeds only if the server still accepts
        // and answers after whatever came before.
        const auto reply = client()->Get(("/versions/" + clientUuid).c_str());
        return reply && reply->status == 200;
    }

    std::unique_ptr<devserver::RestServer> server;
};

TEST_F(RestLimitsTest, HostileBodiesAreRefusedAndNothingIsKept) {
    // Builds depth nested empty arrays, for example nested(2) is "[[]]". Its length is twice the
    // depth.
    auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    struct Case {
        const char* what;
        std::string body;
        std::string contentType;
        int status;
    };
    // Cases run in order on one connection. At 60000 deep the body is over 120 KB, so the size
    // limit answers 413 before any parsing. At 30000 deep the body fits the size limit and the
    // nesting is refused with 400. Around 32 arrays, the outer object adds one level, which gives
    // 33 levels. A string full of brackets adds no depth. A 70 KiB form breaks the 64 KiB form
    // limit, while a 1 MiB multipart picture passes.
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
        // Without a reply there is no status to check, so the case stops here and prints httplib's
        // error.
        ASSERT_TRUE(reply) << row.what << ": " << httplib::to_string(reply.error());
        EXPECT_EQ(reply->status, row.status) << row.what;
        // Asked after every case, so a body that leaves the server stuck or crashed is blamed on
        // that case by name.
        EXPECT_TRUE(stillServes()) << row.what;
    }
    EXPECT_TRUE(server->requests().empty()) << "a served backend keeps no requests";
}

TEST_F(RestLimitsTest, ABodyAnnouncedAboveThePictureLimitIsRefusedBeforeItIsSent) {
    // Announces a gigabyte body but sends none. The 413 has to come from the header alone, because
    // no body ever arrives to be read.
    httplib::Headers headers{{"Content-Length", "1000000000"}};
    auto http = client();
    // The client sends only the announcement; the answer must come without the body.
    const auto reply = http->Post(loginPath, headers, std::string(), formType);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 413);
}

TEST_F(RestLimitsTest, PictureIdsThatAreNoPictureAre404) {
    auto http = client();
    // Each path is a kind of id that does not name a picture. The first number is above the 64-bit
    // range, 2147483648 is one past the largest 32-bit int, 1-1 is well formed but names no
    // picture, the second number overflows, and the last path has no dash. Every one must answer
    // 404.
    for (const char* path : {"/images/99999999999999999999999-1.jpg", "/images/2147483648-1.jpg",
                             "/images/1-1.jpg", "/images/1-99999999999999999999.jpg", "/images/1.jpg"}) {
        const auto reply = http->Get(path);
        ASSERT_TRUE(reply) << path;
        EXPECT_EQ(reply->status, 404) << path;
    }
}

TEST_F(RestLimitsTest, AnotherUsersInfoLeavesOutTheirEmailSessionAndDeviceToken) {
    // The two device tokens are distinct, so a leaked field can be traced to the account it
    // belongs to.
    const json ann = logIn("G_1", "ann-device");
    const json bob = logIn("G_2", "bob-device");
    // Asks, with the asker's token, about the other user's id. Returns the data object of the
    // reply, or null json when there is no reply.
    auto info = [&](const json& asker, const json& about) {
        const auto reply =
            client()->Post("/chatserver/apis/users.php?action=getinfo",
                           "client_uuid=" + clientUuid + "&token=" + asker.at("token").get<std::string>() +
                               "&user_id=" + std::to_string(about.at("userinfo").at("id").get<int>()),
                           formType);
        EXPECT_TRUE(reply);
        return reply ? json::parse(reply->body).at("data") : json();
    };
    // A user's own info keeps all three fields. That shows the fields are removed per asker, not
    // from every answer.
    const json own = info(ann, ann);
    EXPECT_EQ(own.at("email"), "ann@example.org");
    EXPECT_EQ(own.at("device_token"), "ann-device");
    EXPECT_EQ(own.at("session_id"), "session-G_1");

    const json other = info(ann, bob);
    EXPECT_EQ(other.at("alias"), "Bob");
    for (const char* personal : {"email", "session_id", "device_token"})
        EXPECT_FALSE(other.contains(personal)) << personal;
}

// Users in lists (a room's users, a room's host, friends, invitations, bans) are other users too: the lists
// keep what the lobby and the screens show of them and leave out their e-mail address and push token.
TEST_F(RestLimitsTest, ListsLeaveOutOtherUsersEmailAndDeviceToken) {
    // Both rooms are hosted by G_1. Talk gets both users, and Quiet gets Bob's ban, so each list
    // case below has someone other than the caller to show.
    server->rooms().seed(json::parse(R"({
        "categories": [{"id": 1, "title": "Chat", "desc": "", "parent_cat_id": 0}],
        "rooms": [{"host": "G_1", "category_id": 1, "topic": "Talk", "desc": "", "slots": 4, "public": true,
                   "survival": false, "voice_enabled": true},
                  {"host": "G_1", "category_id": 1, "topic": "Quiet", "desc": "", "slots": 4, "public": true,
                   "survival": false, "voice_enabled": true}]})"));
    // One friendship and one invitation, so the friends lists and Bob's invitations name Ann.
    server->friends().seed(json::parse(
        R"({"friends": [["G_1", "G_2"]], "invitations": [{"from": "G_1", "to": "G_2", "topic": "Talk"}]})"));
    const json ann = logIn("G_1", "ann-device");
    const json bob = logIn("G_2", "bob-device");
    const int annId = ann.at("userinfo").at("id"), bobId = bob.at("userinfo").at("id");
    const json rooms = server->rooms().rooms({});
    // The first room is taken as Talk and the second as Quiet, following the order of the seed.
    const int talk = rooms.at(0).at("id"), quiet = rooms.at(1).at("id");
    server->rooms().join(annId, talk, {});
    server->rooms().join(bobId, talk, {});
    server->accounts().setPermission(bobId, quiet, 1); // banned

    struct Case {
        const char* path;
        // A reference to ann or bob, which outlive the cases array.
        const json& caller;
        std::string parameters;
        bool roomUsers; // the lobby reaches other users by their session
    };
    const std::string talkId = std::to_string(talk);
    // Each caller is chosen so that the reply lists the other user. For example, Bob asking about
    // Talk sees Ann, and Ann asking for Quiet's bans sees Bob.
    const Case cases[] = {
        {"chats.php?action=get", bob, "&chat_id=" + talkId, true},
        {"chats.php?action=get_all_users", bob, "&chat_id=" + talkId, true},
        {"chats.php?action=list", bob, "&type=my_chat&user_id=" + std::to_string(annId), false},
        {"friends.php?action=get", bob, "&status=2", false},
        {"friends.php?action=getinvitefriends", ann, "&chat_room_id=" + talkId, false},
        {"friends.php?action=getInvitations", bob, "", false},
        {"users.php?action=getbanned", ann, "&chat_id=" + std::to_string(quiet), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto reply = client()->Post(
            "/chatserver/apis/" + std::string(c.path),
            "client_uuid=" + clientUuid + "&token=" + c.caller.at("token").get<std::string>() + c.parameters,
            formType);
        ASSERT_TRUE(reply);
        const json body = json::parse(reply->body);
        ASSERT_EQ(body.at("success"), true) << body.dump();
        const int callerId = c.caller.at("userinfo").at("id");
        int others = 0;
        // Walks the whole reply. Any object holding "alias" is taken as a user entry, wherever it
        // is nested. It is a std::function so the lambda can call itself.
        std::function<void(const json&)> check = [&](const json& value) {
            if (value.is_object() && value.contains("alias")) {
                if (value.at("id") == callerId) {
                    EXPECT_TRUE(value.contains("email")) << "the caller's own entry keeps the e-mail address";
                } else {
                    ++others;
                    EXPECT_FALSE(value.contains("email")) << value.dump();
                    EXPECT_FALSE(value.contains("device_token")) << value.dump();
                    EXPECT_TRUE(value.contains("name") && value.contains("image_url") &&
                                value.contains("ratings"));
                    if (c.roomUsers) {
                        EXPECT_EQ(value.at("session_id"), "session-" + value.at("name").get<std::string>());
                    }
                }
            }
            // is_structured holds for objects and arrays. Iterating a json object yields its
            // values, so users inside nested objects are reached too.
            if (value.is_structured())
                for (const json& element : value)
                    check(element);
        };
        check(body.at("data"));
        // Guards against a pass with nothing checked, which would happen if the reply listed no
        // other user.
        EXPECT_GT(others, 0) << "the reply lists another user: " << body.dump();
    }
}

// A TLS client that sends its request one byte at a time.
class SlowClient {
public:
    // Opens a raw TCP connection to loopback and does a TLS handshake. A failed connect or
    // handshake leaves connected_ false, and dribble then returns false at once.
    explicit SlowClient(int port) : context_(SSL_CTX_new(TLS_client_method())) {
        sock_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(sock_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        ssl_ = SSL_new(context_);
        SSL_set_fd(ssl_, sock_);
        // SSL_connect returns 1 only when the handshake completed.
        connected_ = connected_ && SSL_connect(ssl_) == 1;
    }
    // Frees the SSL object before the context it was made from, then closes the socket.
    ~SlowClient() {
        SSL_free(ssl_);
        SSL_CTX_free(context_);
        ::close(sock_);
    }
    // Sends the request a byte every interval; false once the server has closed the connection.
    bool dribble(const std::string& request, std::chrono::milliseconds interval) {
        if (!connected_)
            return false;
        // One SSL_write per byte, so the server keeps receiving data but never a complete request
        // within its time.
        for (const char byte : request) {
            if (SSL_write(ssl_, &byte, 1) != 1)
                return false;
            std::this_thread::sleep_for(interval);
        }
        // One byte read back means the server answered. A closed connection makes SSL_read fail,
        // and the function returns false.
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
    // Atomic because all twelve threads may increment it at once.
    std::atomic<int> cutOff{0};
    std::vector<std::thread> slow;
    // Threads capture by reference. request, cutOff and the server outlive them, because every
    // thread is joined before the test ends.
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
    // Every slow client must have been cut off, and none served after its long dribble.
    EXPECT_EQ(cutOff, kSlowClients);
}

// Runs the call on a thread of its own; a call that has not returned within the limit ends the test program,
// since whatever it waits on never ends.
void returnsWithin(std::chrono::seconds limit, const std::function<void()>& call, const std::string& what) {
    // The promise is shared because the detached thread may still run after this function gives
    // up. Shared ownership keeps the promise alive for its set_value.
    auto done = std::make_shared<std::promise<void>>();
    std::thread([call, done] {
        call();
        done->set_value();
    }).detach();
    if (done->get_future().wait_for(limit) != std::future_status::ready) {
        ADD_FAILURE() << what << " did not return within " << limit.count() << " s";
        // _Exit ends the process without unwinding. Returning instead would destroy locals that
        // the still-running call refers to, such as the server it is stopping.
        std::_Exit(1);
    }
}

// Stopping ends the serving at once: right after the start, before the serving thread may have begun to
// accept, and while a client holds a connection open far within its time.
TEST(RestServerStopTest, StopReturnsAtOnceWhateverTheServingIsDoing) {
    const auto& certificates = testsupport::TestCertificates::get();
    devserver::RestSettings settings;
    settings.certificateFile = certificates.serverCertificate();
    settings.keyFile = certificates.serverKey();
    // Five minutes, so the holding client is far within its time and stop cannot rely on a request
    // timing out.
    settings.requestTime = std::chrono::minutes(5);
    // Forty rounds make it likely that some stop lands before the serving thread has begun to
    // accept.
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        devserver::RestServer server(settings);
        std::string reason;
        ASSERT_TRUE(server.start("127.0.0.1", 0, reason)) << reason;
        std::optional<SlowClient> holding;
        // Every fourth round, 0, 4, 8 and so on, holds an idle handshaken connection while stop
        // runs.
        if (round % 4 == 0)
            holding.emplace(server.port()); // connected and handshaken, sending nothing
        // The lambda captures server by reference. That works because returnsWithin either waits
        // for the call or ends the process.
        returnsWithin(
            std::chrono::seconds(20), [&] { server.stop(); }, "stop");
    }
}

} // namespace
