// The senders' pictures in the lobby's rows: the table sets every row on show again on each arriving text,
// and a picture on its way keeps its one download through them all.

#include "LobbyScreenFixture.h"
#include "platform/ui/RemoteImageView.h"
#include "support/StallingServer.h"

namespace {

using LobbyPicturesTest = LobbyScreenFixture;

TEST_F(LobbyPicturesTest, ASendersPictureOnItsWayIsDownloadedOnceWhileTextsArrive) {
    // The picture never finishes arriving, so every text lands while it is on its way.
    testsupport::StallingServer pictures("Content-Length: 100000\r\n", "\xFF\xD8");
    Player& alice = addPlayer(QStringLiteral("Alice"));
    const QString address = QString::fromStdString(server->accounts().setPicture(
        alice.id, "", QStringLiteral("http://127.0.0.1:%1").arg(pictures.serverPort()).toStdString()));
    ChatVC* chat = openSettledLobby(hostedRoom(alice.id, 3, "Talk"), alice);

    platform::TableView* table = chat->tvMessages();
    const auto lastRow = [&] {
        return static_cast<MessageTVCell*>(table->cellForRow({0, table->numberOfRows(0) - 1}));
    };
    for (int text = 0; text < 20; ++text) {
        const QString line = QStringLiteral("text %1").arg(text);
        alice.lobby->sendMessage(line);
        waitFor([&] { return lastRow() && lastRow()->txtMessage()->text() == line; });
    }
    MessageTVCell* last = lastRow();
    EXPECT_EQ(last->imgSender()->imageUrl(), QUrl(address));
    EXPECT_TRUE(last->imgSender()->isLoading());
    EXPECT_EQ(pictures.requests, 1);
    EXPECT_EQ(pictures.closedByClient, 0);
}

} // namespace
