// A list whose reply never comes, or never ends, takes the usual failure path on screen: the loading view
// goes and the error alert shows.
#include "ScreensFixture.h"
#include "platform/NetworkAccess.h"
#include "screens/rooms/RoomListVC.h"

#include <chrono>
#include <functional>

using namespace std::chrono_literals;

class ReplyLimitsScreensTest : public ScreensFixture {
protected:
    void TearDown() override {
        ChatAPIHandler::sharedAPIClient().setTimeLimit(platform::NetworkAccess::kDefaultTimeLimit);
        ScreensFixture::TearDown();
    }
};

TEST_F(ReplyLimitsScreensTest, AListThatNeverArrivesWholeEndsInTheErrorAlert) {
    signInSharedClient();
    RoomListVC* rooms = show<RoomListVC>(RoomListVC::storyboardID);
    waitUntilLoaded(rooms);
    const std::string list = "/chatserver/apis/chats.php";
    const struct {
        const char* what;
        std::function<void()> arrange;
        std::chrono::milliseconds timeLimit;
    } cases[] = {
        {"never answered", [&] { server->holdReplies(list); }, 300ms},
        // Only the size limit can end this one within the wait of the test.
        {"never ending", [&] { server->setEndlessReply(list); }, 10min},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        ChatAPIHandler::sharedAPIClient().setTimeLimit(test.timeLimit);
        test.arrange();
        rooms->openCategory(nullptr);
        QCoreApplication::processEvents();
        EXPECT_EQ(platform::ProgressOverlay::shownOver(rooms).size(), 1);
        platform::Alert* alert = waitForAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), QStringLiteral("Error"));
        EXPECT_EQ(alert->message(), ChatAPIHandler::genericErrorText);
        waitUntilLoaded(rooms);
        alert->tapButton(QStringLiteral("OK"));
        server->releaseReplies();
        server->clearCannedReplies();
    }
}
