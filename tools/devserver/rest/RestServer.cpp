#include "rest/RestServer.h"

#include "rest/ApiError.h"
#include "rest/DeadlineSslServer.h"
#include "rest/EndlessReply.h"
#include "rest/FriendsApi.h"
#include "rest/RoomsApi.h"
#include "rest/UsersApi.h"

#include <charconv>
#include <csignal>
#include <httplib.h>
#include <limits>

namespace devserver {

namespace {

using nlohmann::json;

const char* const jsonType = "application/json";

void reply(httplib::Response& response, const json& envelope) {
    response.set_content(envelope.dump(), jsonType);
}

// Both envelopes carry all three keys; whichever of "data" and "error" is unused is null.
json success(const json& data) {
    return json{{"success", true}, {"data", data}, {"error", nullptr}};
}

json failure(const std::string& error) {
    return json{{"success", false}, {"data", nullptr}, {"error", error}};
}

// Pictures come as multipart uploads; every other request is a small form or JSON object.
std::size_t bodyLimit(const httplib::Request& request) {
    // rfind from position 0 can only match at the start, so this is a prefix test:
    // "multipart/form-data; boundary=x" gets kMaxPictureBody, "application/json" gets kMaxBody.
    return request.get_header_value("Content-Type").rfind("multipart/form-data", 0) == 0
               ? RestServer::kMaxPictureBody
               : RestServer::kMaxBody;
}

// The body length a request announces; 0 when it announces none (a chunked body).
std::size_t announcedLength(const httplib::Request& request) {
    const std::string text = request.get_header_value("Content-Length");
    std::size_t length = 0;
    // A missing header is an empty string, which from_chars rejects, so it gives 0; "12abc" gives
    // 0 too, since the digits must fill the whole text.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    // A length too large for size_t reads as the largest value, so the pre-routing check refuses
    // it instead of taking it as no length.
    if (error == std::errc::result_out_of_range)
        return std::numeric_limits<std::size_t>::max();
    return error == std::errc() && end == text.data() + text.size() ? length : 0;
}

void refuseTooLarge(httplib::Response& response) {
    response.status = 413;
    // Asks for the connection to end after the 413, since the body behind it may be left unread.
    response.set_header("Connection", "close");
}

} // namespace

RestServer::RestServer(RestSettings settings) : settings_(std::move(settings)) {}

RestServer::~RestServer() {
    stop();
}

std::string RestServer::publicBase() const {
    const std::string host =
        settings_.backendAddress.empty()
            ? (address_.find(':') != std::string::npos ? "[" + address_ + "]" : address_) + ":" +
                  std::to_string(port_)
            : settings_.backendAddress;
    return "https://" + host;
}

bool RestServer::start(const std::string& address, int port, std::string& reason) {
    server_ = std::make_unique<DeadlineSslServer>(settings_.certificateFile.c_str(),
                                                  settings_.keyFile.c_str(), settings_.requestTime);
    if (!server_->is_valid()) {
        reason =
            "cannot load the certificate " + settings_.certificateFile + " or the key " + settings_.keyFile;
        return false;
    }
    address_ = address;
    // port_ ends up as the bound port or as a value the check below takes as failure.
    port_ =
        port == 0 ? server_->bind_to_any_port(address) : (server_->bind_to_port(address, port) ? port : -1);
    if (port_ <= 0) {
        reason = "cannot bind " + address + ":" + std::to_string(port);
        return false;
    }
    installRoutes();
    // TLS writes go straight to the socket: a client that hangs up mid-reply must not end the hosting
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    server_->startServing();
    return true;
}

void RestServer::stop() {
    // Held replies are released first, since a handler blocked in waitWhileHeld would otherwise
    // keep the serving from ending.
    releaseReplies();
    if (server_)
        server_->stopServing();
}

void RestServer::seed(const json& seed) {
    // Order matters: rooms refer to accounts, and friendships and invitations need their users and
    // rooms already present.
    accounts_.seed(seed);
    rooms_.seed(seed);
    friends_.seed(seed);
    social_.seed(seed);
}

std::vector<ApiRequest> RestServer::requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

void RestServer::clearRequests() {
    const std::lock_guard lock(mutex_);
    requests_.clear();
}

void RestServer::setCannedReply(const std::string& path, int status, const std::string& body) {
    const std::lock_guard lock(mutex_);
    canned_[path] = CannedReply{status, body};
}

void RestServer::setEndlessReply(const std::string& path) {
    const std::lock_guard lock(mutex_);
    endless_.insert(path);
}

void RestServer::clearCannedReplies() {
    const std::lock_guard lock(mutex_);
    canned_.clear();
    endless_.clear();
}

void RestServer::holdReplies(const std::string& path) {
    const std::lock_guard lock(mutex_);
    heldPath_ = path;
}

int RestServer::heldReplies() const {
    const std::lock_guard lock(mutex_);
    return held_;
}

void RestServer::releaseReplies() {
    {
        const std::lock_guard lock(mutex_);
        // The path is cleared under the lock and the waiters woken after it is dropped; their
        // predicate then sees no held path.
        heldPath_.reset();
    }
    released_.notify_all();
}

void RestServer::waitWhileHeld(const std::string& path) {
    std::unique_lock lock(mutex_);
    // Only a request to exactly the held path waits; "/a" does not hold "/a/b".
    if (heldPath_ != path)
        return;
    // held_ counts the waiters for heldReplies; it rises before the wait and falls after it, both
    // under the lock the wait reacquires.
    ++held_;
    released_.wait(lock, [&] { return heldPath_ != path; });
    --held_;
}

void RestServer::keep(const ApiRequest& request) {
    // The flag is read without the lock, since the settings are not changed after construction.
    if (!settings_.keepRequests)
        return;
    const std::lock_guard lock(mutex_);
    requests_.push_back(request);
}

bool RestServer::answerCanned(const std::string& path, httplib::Response& response) const {
    const std::lock_guard lock(mutex_);
    // An endless reply for a path wins over a canned one for the same path.
    if (endless_.count(path)) {
        sendEndlessBody(response);
        return true;
    }
    const auto canned = canned_.find(path);
    if (canned == canned_.end())
        return false;
    response.status = canned->second.status;
    response.set_content(canned->second.body, jsonType);
    return true;
}

void RestServer::installRoutes() {
    // A body announced above the largest limit is refused before any of it is read; the others are read up to
    // that limit and checked against their own in the handler, so that their senders get the answer.
    server_->set_payload_max_length(kMaxPictureBody);
    server_->set_pre_routing_handler([](const httplib::Request& request, httplib::Response& response) {
        // Example: a Content-Length of 5 MiB is answered 413 here; a 100 KiB form passes here and
        // is refused by bodyLimit in its handler.
        if (announcedLength(request) <= kMaxPictureBody)
            return httplib::Server::HandlerResponse::Unhandled;
        refuseTooLarge(response);
        return httplib::Server::HandlerResponse::Handled;
    });

    server_->Get(R"(/versions/([^/]+))",
                 [this](const httplib::Request& request, httplib::Response& response) {
                     std::string reason;
                     // A look-up is kept only when it parses; it is answered either way.
                     if (const std::optional<ApiRequest> parsed = ApiRequest::parse(request, reason))
                         keep(*parsed);
                     // Canned replies come before the client checks, so a test can answer any
                     // identifier.
                     if (answerCanned(request.path, response))
                         return;
                     const std::string client = request.matches[1];
                     // An outdated identifier gets 410 even when it equals clientUuid, since this
                     // check comes first.
                     if (settings_.outdatedClients.count(client)) {
                         response.status = 410;
                         return;
                     }
                     if (client != settings_.clientUuid) {
                         response.status = 404;
                         return;
                     }
                     const std::string base = publicBase();
                     reply(response, json{{"backendAddress", base.substr(std::string("https://").size())},
                                          {"vpnAddress", settings_.vpnAddress}});
                 });

    server_->Get(R"(/images/(\d+)-(\d+)\.jpg)", [this](const httplib::Request& request,
                                                       httplib::Response& response) {
        const auto number = [&request](int match) -> std::optional<int> {
            const std::string digits = request.matches[match];
            int value = 0;
            // \d+ allows any number of digits, so a value beyond int, such as 99999999999, is out
            // of range and the picture is answered 404.
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            if (error != std::errc() || end != digits.data() + digits.size())
                return std::nullopt;
            return value;
        };
        const std::optional<int> userId = number(1);
        const std::optional<int> pictureNumber = number(2);
        const std::optional<std::string> picture =
            userId && pictureNumber ? accounts_.picture(*userId, *pictureNumber) : std::nullopt;
        if (!picture) {
            response.status = 404;
            return;
        }
        response.set_content(*picture, "image/jpeg");
    });

    // A help page of the local backend, for the help screen of local runs (VELTRANO_HELP_PAGE_URL).
    server_->Get("/help", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            "<html><body><h2>Veltrano help</h2><p>Host a world or a chat from the servers menu, "
            "or join one from the lists. Open the side menu with its bar button or Ctrl+M."
            "</p></body></html>",
            "text/html");
    });

    social_.installRoutes(*server_);
    // The post-routing handler runs once a route has made its reply and before it is written,
    // which is where a held reply waits; it applies to every path, look-ups and the social
    // networks' routes included.
    server_->set_post_routing_handler(
        [this](const httplib::Request& request, httplib::Response&) { waitWhileHeld(request.path); });

    server_->Post(R"(/chatserver/apis/([a-z]+)\.php)",
                  [this](const httplib::Request& request, httplib::Response& response) {
                      // Bodies were read up to kMaxPictureBody; here each is held to its own
                      // type's limit, so a 100 KiB form body gets 413.
                      if (request.body.size() > bodyLimit(request))
                          return refuseTooLarge(response);
                      std::string reason;
                      const std::optional<ApiRequest> parsed = ApiRequest::parse(request, reason);
                      if (!parsed) {
                          // An unreadable request gets a plain-text 400, not the envelope.
                          response.status = 400;
                          response.set_content("Cannot read the request: " + reason, "text/plain");
                          return;
                      }
                      keep(*parsed);
                      if (answerCanned(request.path, response))
                          return;
                      try {
                          // A wrong client identifier is an ApiError, so it comes back in the
                          // failure envelope like any refusal.
                          if (parsed->field("client_uuid") != settings_.clientUuid)
                              throw ApiError("Unknown client");
                          const std::string file = request.matches[1];
                          if (file == "users") {
                              // Each request builds a fresh API object over the shared stores;
                              // only the stores keep state between requests.
                              UsersApi users(accounts_, rooms_, social_, publicBase());
                              return reply(response, success(users.handle(*parsed)));
                          }
                          if (file == "categories" || file == "chats" || file == "pmservers") {
                              RoomsApi rooms(accounts_, rooms_, friends_);
                              return reply(response, success(rooms.handle(file, *parsed)));
                          }
                          if (file == "friends") {
                              FriendsApi friends(accounts_, friends_);
                              return reply(response, success(friends.handle(*parsed)));
                          }
                          // A file name outside the three groups gets 404 with no body.
                          response.status = 404;
                      } catch (const ApiError& error) {
                          reply(response, failure(error.what()));
                      }
                  });
}

} // namespace devserver
