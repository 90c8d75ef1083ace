// Log Out while in a room: the room is left first, as the lobby's Back > Leave leaves it, with the session of
// the user who was in it, and nothing of it stays for whoever signs in next.

#include "LobbyScreenFixture.h"
#include "app/HomeVC.h"
#include "backend/ChatAPIHandler.h"
#include "screens/lobby/LobbyPresence.h"
#include "screens/menu/SidePanelVC.h"

#include <QPushButton>

namespace {

using LogOutInARoomTest = LobbyScreenFixture;

TEST_F(LogOutInARoomTest, LogOutLeavesTheRoomFirstAndTheOtherPlayerSeesTheUserGo) {
    window->show();
    Player& other = addPlayer(QStringLiteral("Alice"));
    const int room = hostedRoom(other.id, 3, "Talk");
    openSettledLobby(room, other);
    ASSERT_TRUE(server->rooms().isInRoom(room, me));
    const std::size_t leaves = requestsFor("leave").size();
    const std::size_t logOuts = requestsFor("logout").size();

    auto* menu = qobject_cast<SidePanelVC*>(platform::Storyboard::main().instantiate(HomeVC::sidePanelID));
    ASSERT_NE(menu, nullptr);
    menu->loadViewIfNeeded();
    menu->btnLogout()->click();
    waitFor([&] { return requestsFor("logout").size() == logOuts + 1; });
    // The log-out's reply taken: the session is gone.
    waitFor([] { return ChatAPIHandler::sharedAPIClient().userToken().isEmpty(); });

    // The backend took the leave, so it came while the session still stood.
    const auto leaveRequests = requestsFor("leave");
    ASSERT_EQ(leaveRequests.size(), leaves + 1);
    EXPECT_EQ(leaveRequests.back().fields.at("chat_id"), std::to_string(room));
    EXPECT_FALSE(server->rooms().isInRoom(room, me));
    waitFor([&] { return !other.recorder->ofType(ChatController::Leave).empty(); });
    EXPECT_FALSE(LobbyPresence::shared().isInRoom());
    EXPECT_FALSE(delegate->currentChatRoom());
    EXPECT_FALSE(ChatController::getInstance().communicationStarted());
    delete menu;
}

} // namespace
