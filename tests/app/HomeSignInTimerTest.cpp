// The sign-in as the program runs it: nothing fires the checks by hand, the home container's own timer at its
// own interval carries the start-up from Game Center's report to a signed-in player.
#include "HomeFixture.h"
#include "model/ChatUser.h"

namespace {

using HomeSignInTimerTest = HomeFixture;

TEST_F(HomeSignInTimerTest, TheCheckTimerCarriesTheSignInToTheEnd) {
    gameCenter->setLocalPlayer({"G:5101", "Timed Hero", {}}, true);
    start(HomeServices{}.connectionCheckInterval);
    authenticateWithGameCenter();
    QPointer<QTimer> timer = home->connectionTimer();
    ASSERT_TRUE(timer);

    ASSERT_TRUE(QTest::qWaitFor([&] { return current->authentication->isAuthenticated(); }, 30000));
    EXPECT_EQ(accountActions(), std::vector<std::string>{"signup"});
    ASSERT_TRUE(delegate->userLoggedIn());
    EXPECT_EQ(delegate->userLoggedIn()->alias(), "Timed Hero");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !timer && !loadingViewShown(); }, 15000));
    EXPECT_TRUE(alerts().isEmpty());
}

} // namespace
