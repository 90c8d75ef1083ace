/*
 * Tests the room form for creating, editing and closing chat rooms, driven through its widgets
 * against the devserver backend. The fixture fills the shared category cache and shows each form
 * on a fresh navigation stack above a bare lobby screen. Each test then reads the devserver's
 * recorded requests and room store to check what the form sent and what it changed. The cases
 * cover a new room's slot and category pickers and its required fields, a host who edits and then
 * closes a room that lobby peers hear about, a guest's locked form that the backend refuses, a
 * failed users request, and a form that must load the categories itself because the cache is
 * empty.
 */
#include "screens/rooms/RoomEditVC.h"

#include "LobbyScreenFixture.h"
#include "backend/CacheController.h"
#include "model/ChatRoom.h"
#include "model/ChatRoomCategory.h"
#include "model/JsonMapper.h"
#include "platform/ui/ActionSheetStringPicker.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

// Fills the process-wide category cache before each test and empties it after, so one test's
// categories never carry into the next.
class RoomEditVCTest : public LobbyScreenFixture {
protected:
    void SetUp() override {
        LobbyScreenFixture::SetUp();
        myId = me;
        alice = addHost(QStringLiteral("Alice"));
        // The cache order is Servers (id 1) then Chats (id 3), so index 1 is Chats; showForm's
        // fallback for a new room depends on this.
        auto chats = std::make_shared<ChatRoomCategory>();
        chats->id.set(3);
        chats->title.set(QStringLiteral("Chats"));
        auto servers = std::make_shared<ChatRoomCategory>();
        servers->id.set(1);
        servers->title.set(QStringLiteral("Servers"));
        CacheController::getInstance().setCategories({servers, chats});
    }

    void TearDown() override {
        CacheController::getInstance().setCategories({});
        LobbyScreenFixture::TearDown();
    }

    // The room as the backend gives it.
    static std::shared_ptr<ChatRoom> roomRecord(int room) {
        // Dumps the devserver's JSON for the room, parses it with QJsonDocument and maps it
        // through JsonMapper, so the form gets a ChatRoom shaped like one read from a backend
        // reply.
        return JsonMapper::recordFromJson<ChatRoom>(
            QJsonDocument::fromJson(QByteArray::fromStdString(server->rooms().room(room).dump())).object());
    }

    // Given a room, its category is looked up in the cache by category_id; given nullptr, the
    // cache entry at index 1 (Chats, from SetUp's order) is used. The form is returned only after
    // it has loaded.
    RoomEditVC* showForm(std::shared_ptr<ChatRoom> room) {
        // A room form stands on the lobby, which it pops back to.
        auto* lobby = new platform::Screen;
        // A new stack on each call lets a test show a second form after the first one has popped
        // itself. The popping is how tests detect a finished save or close: topScreen stops being
        // the form.
        navigation = new platform::NavigationController(lobby);
        window->setRootScreen(navigation);
        auto* form =
            qobject_cast<RoomEditVC*>(platform::Storyboard::main().instantiate(QStringLiteral("RoomEditVC")));
        form->setValue(room ? CacheController::getInstance().getRoomCategoryFromId(room->category_id())
                            : CacheController::getInstance().categories().at(1),
                       room);
        navigation->pushScreen(form, false);
        waitUntilLoaded(form);
        return form;
    }

    // Returns the most recently presented string picker, or nullptr when none is up, so a test can
    // assert that a tap opened one.
    platform::ActionSheetStringPicker* picker() {
        const auto pickers = platform::ActionSheetStringPicker::presentedIn(window.get());
        return pickers.isEmpty() ? nullptr : pickers.last();
    }

    // myId copies the fixture's signed-in user; alice is another host, who owns the room in the
    // guest test.
    int myId = 0;
    int alice = 0;
};

// The creation request always sends voice on, public and not survival, whatever the pickers chose.
TEST_F(RoomEditVCTest, ANewRoomStartsAtFourSlotsAndIsCreatedWithVoicePublicAndCreative) {
    RoomEditVC* form = showForm(nullptr);
    EXPECT_EQ(form->lblHost()->text(), QStringLiteral("hosted by Local Hero"));
    EXPECT_TRUE(form->btnCloseRoom()->isHidden());
    EXPECT_TRUE(form->btnUsers()->isHidden());
    EXPECT_EQ(form->btnSelSlots()->text(), QStringLiteral("4 [tap to change]"));

    // Slot rows run from 2 to 10 seats. Row 0 gives 2 and row 8 gives 10, so row r means r+2 seats
    // and the default 4 sits at row 2.
    form->btnSelSlots()->click();
    ASSERT_NE(picker(), nullptr);
    EXPECT_EQ(picker()->title(), QStringLiteral("select a slot"));
    EXPECT_EQ(picker()->rows().size(), 9);
    EXPECT_EQ(picker()->selectedIndex(), 2);
    picker()->selectRow(0);
    picker()->done();
    EXPECT_EQ(form->currentSlot(), 2);
    form->btnSelSlots()->click();
    picker()->selectRow(8);
    picker()->done();
    EXPECT_EQ(form->currentSlot(), 10);
    form->btnSelSlots()->click();
    picker()->cancel();
    EXPECT_EQ(form->currentSlot(), 10);

    // The picker opens on row 1 because the form was given Chats. Row 0 switches to Servers, which
    // the create request then sends as category 1.
    form->btnSelCategory()->click();
    EXPECT_EQ(picker()->title(), QStringLiteral("select a Category"));
    EXPECT_EQ(picker()->selectedIndex(), 1);
    picker()->selectRow(0);
    picker()->done();
    EXPECT_EQ(form->btnSelCategory()->text(), QStringLiteral("Servers [tap to change]"));

    // Topic and description are needed before anything is sent.
    for (const char* missing : {"Please specify room topic", "Please specify room description"}) {
        form->barBtnNewRoom()->click();
        answerAlert(QStringLiteral("Error"), QLatin1String(missing));
        form->txtRoomTopic()->setText(QStringLiteral("Big build"));
    }
    EXPECT_TRUE(requestsFor("create").empty());

    form->txtviewRoomDescription()->setPlainText(QStringLiteral("Bring blocks"));
    form->barBtnNewRoom()->click();
    // The form pops only after a successful create, so once it leaves the top the request has been
    // recorded.
    waitFor([&] { return navigation->topScreen() != form; });
    const devserver::ApiRequest create = requestsFor("create").back();
    EXPECT_EQ(create.fields.at("category"), "1");
    EXPECT_EQ(create.fields.at("slots"), "10");
    EXPECT_EQ(create.fields.at("voice_enabled"), "1");
    EXPECT_EQ(create.fields.at("public"), "1");
    EXPECT_EQ(create.fields.at("survival"), "0");
    // The devserver's history for the user should hold just the room made here; its id is added to
    // the fixture's rooms list with its host.
    const nlohmann::json mine = server->rooms().history(myId);
    ASSERT_EQ(mine.size(), 1u);
    rooms.emplace_back(myId, mine.at(0).at("id").get<int>());
}

TEST_F(RoomEditVCTest, TheHostEditsAndClosesTheRoomAfterAYes) {
    // Bob joins as the one guest, so the users button reads "1 users" once the form's users
    // request has come back; until then the button is disabled.
    const int room = addRoom(myId, 3, "Survival talk", 6, false, false);
    Player& guest = addPlayer(QStringLiteral("Bob"));
    server->rooms().join(guest.id, room, {});
    const std::shared_ptr<ChatRoom> shown = roomRecord(room);
    RoomEditVC* form = showForm(shown);
    waitFor([&] { return form->btnUsers()->isEnabled(); });
    EXPECT_EQ(form->btnUsers()->text(), QStringLiteral("1 users"));
    EXPECT_EQ(form->currentSlot(), 6);
    EXPECT_FALSE(form->btnCloseRoom()->isHidden());
    EXPECT_TRUE(form->txtRoomTopic()->isEnabled());

    // Saving keeps the form's fields and always sends voice on, public and creative.
    form->txtRoomTopic()->setText(QStringLiteral("Creative talk"));
    form->txtviewRoomDescription()->setPlainText(QStringLiteral("Builders welcome"));
    form->barBtnNewRoom()->click();
    waitFor([&] { return navigation->topScreen() != form; });
    const devserver::ApiRequest edit = requestsFor("edit").back();
    EXPECT_EQ(edit.fields.at("room_id"), std::to_string(room));
    EXPECT_EQ(edit.fields.at("voice_enabled"), "1");
    EXPECT_EQ(edit.fields.at("public"), "1");
    EXPECT_EQ(edit.fields.at("survival"), "0");
    // After the save, the record passed in is marked dirty, and its cleanObject carries the saved
    // topic in place of "Survival talk".
    EXPECT_TRUE(shown->isDirty());
    ASSERT_TRUE(shown->cleanObject());
    EXPECT_EQ(std::static_pointer_cast<ChatRoom>(shown->cleanObject())->topic(),
              QStringLiteral("Creative talk"));

    // A second form on a new stack runs the close flow, since the save popped the first form.
    form = showForm(shown);
    form->btnCloseRoom()->click();
    platform::Alert* confirm = waitForAlert();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->title(), QStringLiteral("Info"));
    EXPECT_EQ(confirm->message(), QStringLiteral("If you leave the Lobby the server will be taken offline."));
    EXPECT_EQ(confirm->buttonTitles(), (QStringList{QStringLiteral("No"), QStringLiteral("Yes")}));
    // Answering No must send nothing. qWait(0) lets queued events run first, so any asynchronous
    // close request would already be on record.
    confirm->tapButton(QStringLiteral("No"));
    QTest::qWait(0);
    EXPECT_TRUE(requestsFor("close").empty());

    // The lobby's peers hear that the room is closed.
    ChatController& lobby = ChatController::getInstance();
    // Links the host's lobby and Bob's lobby by session id and waits for Bob to be confirmed, so
    // the Close message sent on a confirmed close has a peer to reach.
    guest.lobby->setRoomHostSessionID(lobby.clientSessionID());
    lobby.setSessionIDs({guest.session()});
    lobby.startCommunication();
    waitUntilConfirmed(guest);
    form->btnCloseRoom()->click();
    waitForAlert()->tapButton(QStringLiteral("Yes"));
    waitFor([&] { return navigation->topScreen() != form; });
    // After Yes, both the backend room and the shown record have status 0, and Bob's recorder
    // receives a Close message.
    EXPECT_EQ(server->rooms().room(room).at("status"), 0);
    EXPECT_EQ(shown->status().toInt(), 0);
    waitFor([&] { return !guest.recorder->ofType(ChatController::Close).empty(); });
}

TEST_F(RoomEditVCTest, AGuestWithoutEditRightsSeesTheRoomLockedAndTheBackendRefusesTheirChanges) {
    // Alice hosts this room, so the signed-in user is only a guest. Every field is locked and
    // close is hidden, but save stays enabled.
    const int room = addRoom(alice, 3, "Alice's talk", 4);
    const std::shared_ptr<ChatRoom> shown = roomRecord(room);
    shown->host()->alias.set(QStringLiteral("Alice")); // as the join hand-off fills it in
    RoomEditVC* form = showForm(shown);
    EXPECT_EQ(form->lblHost()->text(), QStringLiteral("hosted by Alice"));
    EXPECT_TRUE(form->btnCloseRoom()->isHidden());
    EXPECT_FALSE(form->txtRoomTopic()->isEnabled());
    EXPECT_TRUE(form->txtviewRoomDescription()->isReadOnly());
    EXPECT_FALSE(form->btnSelCategory()->isEnabled());
    EXPECT_FALSE(form->btnSelSlots()->isEnabled());
    EXPECT_TRUE(form->barBtnNewRoom()->isEnabled());

    // The save button stays: the backend has the last word.
    form->txtviewRoomDescription()->setPlainText(QStringLiteral("Mine now"));
    // The backend's refusal comes back as an Error alert with its own text, and the form stays on
    // top.
    form->barBtnNewRoom()->click();
    platform::Alert* refused = waitForAlert();
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->title(), QStringLiteral("Error"));
    EXPECT_EQ(refused->message(), QStringLiteral("Only the room's host can do that"));
    refused->tapButton(QStringLiteral("OK"));
    EXPECT_EQ(navigation->topScreen(), form);

    // Nor can a guest close it.
    form->btnCloseRoom()->click();
    waitForAlert()->tapButton(QStringLiteral("Yes"));
    waitFor([&] { return !alerts().isEmpty(); });
    refused = alerts().last();
    EXPECT_EQ(refused->message(), QStringLiteral("Only the room's host can do that"));
    EXPECT_EQ(server->rooms().room(room).at("status"), 1);
}

TEST_F(RoomEditVCTest, AFailedUsersRequestLeavesTheUsersButtonLoading) {
    const int room = addRoom(myId, 3, "Talk", 4);
    // The canned failure answers every chats.php call, the users request among them. The form
    // still sent get_all_users, yet it leaves the button disabled at "Loading..." and raises no
    // alert.
    server->setCannedReply("/chatserver/apis/chats.php", 200,
                           R"({"success": false, "data": null, "error": "No users"})");
    RoomEditVC* form = showForm(roomRecord(room));
    EXPECT_FALSE(requestsFor("get_all_users").empty());
    EXPECT_EQ(form->btnUsers()->text(), QStringLiteral("Loading..."));
    EXPECT_FALSE(form->btnUsers()->isEnabled());
    EXPECT_TRUE(alerts().isEmpty());
}

TEST_F(RoomEditVCTest, AFormOpenedBeforeAnyCategoryListLoadsTheCategoriesItself) {
    // A fresh start: nothing has filled the category cache yet.
    CacheController::getInstance().setCategories({});
    const int room = addRoom(myId, 1, "World", 4);
    RoomEditVC* form = showForm(roomRecord(room));
    // The form's own request fills three categories and also writes them to the cache. The room is
    // in category 1, so the button starts with "Servers".
    waitFor([&] { return form->categories().size() == 3; });
    EXPECT_TRUE(form->btnSelCategory()->text().startsWith(QStringLiteral("Servers")))
        << form->btnSelCategory()->text().toStdString();
    EXPECT_EQ(CacheController::getInstance().categories().size(), 3);
    form->btnSelCategory()->click();
    ASSERT_NE(picker(), nullptr);
    EXPECT_EQ(picker()->rows().size(), 3);
}
