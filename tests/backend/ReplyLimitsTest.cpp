// Replies of any size or speed: the REST client gives up a reply above the size limit and a request without a
// complete answer within the time limit, each through the operation's ordinary failure, and goes on working.
#include "BackendFixture.h"
#include "platform/NetworkAccess.h"

#include <chrono>
#include <string>

namespace {

using namespace std::chrono_literals;

class ReplyLimitsTest : public BackendFixture {};

TEST_F(ReplyLimitsTest, RepliesTooLargeOrTooSlowFailWithTheGenericText) {
    const std::string list = "/chatserver/apis/chats.php";
    const std::string lookUp = "/versions/" + BackendSettings::clientIdentifier().toStdString();
    const Operation getRooms = [](ChatAPIHandler& api, auto ok, auto fail) {
        api.getRooms(3, false, 2, 1, ok, fail);
    };
    const Operation getAddresses = [](ChatAPIHandler& api, auto ok, auto fail) {
        api.getBackendAddresses(ok, fail);
    };
    const std::string tooLarge(platform::NetworkAccess::kDefaultMaxReplyBytes + 1, ' ');
    // Where the size limit must end the request, the time limit is far beyond the wait of the test.
    const struct {
        const char* what;
        std::string path;
        std::function<void(const std::string& path)> arrange;
        std::chrono::milliseconds timeLimit;
        Operation operation;
    } cases[] = {
        {"a list reply announced above the size limit", list,
         [&](const std::string& path) { server->setCannedReply(path, 200, tooLarge); }, 10min, getRooms},
        {"a list reply that never ends", list, [](const std::string& path) { server->setEndlessReply(path); },
         10min, getRooms},
        {"a look-up reply that never ends", lookUp,
         [](const std::string& path) { server->setEndlessReply(path); }, 10min, getAddresses},
        {"a list request never answered", list, [](const std::string& path) { server->holdReplies(path); },
         300ms, getRooms},
        {"a look-up never answered", lookUp, [](const std::string& path) { server->holdReplies(path); },
         300ms, getAddresses},
    };
    signUp(QStringLiteral("G_limits"));
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        client->setTimeLimit(test.timeLimit);
        test.arrange(test.path);
        const Outcome failed = run(test.operation);
        EXPECT_FALSE(failed.data);
        EXPECT_EQ(failed.error, ChatAPIHandler::genericErrorText);
        EXPECT_TRUE(failed.onMainThread);

        // Nothing of the failure stays behind: the same request goes through once the backend answers.
        server->releaseReplies();
        server->clearCannedReplies();
        const Outcome answered = run(test.operation);
        EXPECT_TRUE(answered.data) << answered.error.value_or(QString()).toStdString();
    }
}

} // namespace
