// Quitting the program while in a room: the way the application ends (its window closed, or the application
// told to quit) leaves the room as the lobby's "Back" does, before the program is gone.

#include "LobbyScreenFixture.h"
#include "platform/NetworkAccess.h"
#include "screens/lobby/ChatVC.h"
#include "screens/lobby/LobbyPresence.h"

#include <QApplication>
#include <QTimer>

namespace {

using ChatVCQuitTest = LobbyScreenFixture;

// Long enough for a working backend on a busy machine, and well short of the time a request takes to give up,
// so that a quit that waits for the backend's answer is told from one the deadline ends.
constexpr std::chrono::milliseconds kGuard = platform::NetworkAccess::kDefaultTimeLimit / 2;

TEST_F(ChatVCQuitTest, QuittingInARoomLeavesItAndABackendThatDoesNotAnswerDoesNotHoldItUp) {
    enum class Quit { CloseWindow, QuitApplication };
    struct Case {
        const char* name;
        bool hosted;
        Quit how;
        bool backendAnswers;
        int messageType;
    };
    const Case cases[] = {
        {"a guest closes the window", false, Quit::CloseWindow, true, ChatController::Leave},
        {"the host quits the application", true, Quit::QuitApplication, true, ChatController::Close},
        {"a guest closes the window while the backend does not answer", false, Quit::CloseWindow, false,
         ChatController::Leave},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->show();
        Player& other = addPlayer(QStringLiteral("Alice"));
        const int room = hostedRoom(c.hosted ? me : other.id, 3, "Talk");
        if (c.hosted) {
            server->rooms().join(other.id, room, {});
            other.lobby->setRoomHostSessionID(ChatController::getInstance().clientSessionID());
        }
        openSettledLobby(room, other);
        const std::size_t leaves = requestsFor("leave").size();
        if (!c.backendAnswers) {
            // The wait ends at once, instead of after the seconds a user's program waits.
            LobbyPresence::shared().setQuitLeaveDeadlineMillis(0);
            server->holdReplies("/chatserver/apis/chats.php");
        }

        bool hung = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            hung = true;
            server->releaseReplies();
            QCoreApplication::exit(1);
        });
        guard.start(kGuard);
        // The peers look the room up when they hear of the leave: they are to hear of it only once the
        // backend has taken it, or they keep counting the user.
        bool heardBeforeTheBackend = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!other.recorder->ofType(c.messageType).empty() && requestsFor("leave").size() == leaves)
                heardBeforeTheBackend = true;
        });
        if (c.backendAnswers)
            watch.start(1);
        QTimer::singleShot(0, window.get(), [&] {
            if (c.how == Quit::CloseWindow)
                window->close();
            else
                QCoreApplication::quit();
        });
        QApplication::exec();
        guard.stop();
        watch.stop();
        EXPECT_FALSE(hung) << "quitting waited for the backend beyond its deadline";
        EXPECT_FALSE(heardBeforeTheBackend) << "the peer heard of the leave before the backend had it";

        if (c.backendAnswers) {
            // The backend took the leave before quitting ended: the room no longer lists the user (the host's
            // room is closed).
            const auto requests = requestsFor("leave");
            ASSERT_EQ(requests.size(), leaves + 1);
            EXPECT_EQ(requests.back().fields.at("chat_id"), std::to_string(room));
            if (c.hosted)
                EXPECT_EQ(server->rooms().room(room).at("status"), 0);
            else
                EXPECT_FALSE(server->rooms().isInRoom(room, me));
        } else {
            // The leave is on its way all the same.
            waitFor([&] { return server->heldReplies() == 1; });
            server->releaseReplies();
        }
        // The other player heard the lobby's last word: the guest's leave, the host's close.
        waitFor([&] { return !other.recorder->ofType(c.messageType).empty(); });
        EXPECT_EQ(other.recorder->ofType(ChatController::Leave).size() +
                      other.recorder->ofType(ChatController::Close).size(),
                  1u);
        EXPECT_FALSE(ChatController::getInstance().communicationStarted());
        LobbyPresence::shared().setQuitLeaveDeadlineMillis(LobbyPresence::kQuitLeaveDeadlineMillis);
    }
}

} // namespace
