/*
 * Drives the list of the signed-in user's saved rooms. Each test adds rooms on the local backend
 * and shows the list with a viewType. "hostUserServer" lists servers (category 1) and "hostChat"
 * lists chats (category 3). The test then taps rows, swipe buttons or the plus button and checks
 * the requests the backend recorded, the screens pushed and the alerts shown. showList returns
 * only after the first load, so row and requestsFor see loaded data. MCPECommsHandler is one
 * shared instance, so tests that change its mode set it back to idle before they end. A second
 * fixture swaps in a session that never signed in.
 */
#include "screens/servers/MyRoomsListVC.h"

#include "HostingFixture.h"
#include "OwnAccountSession.h"
#include "model/ChatRoom.h"
#include "model/ChatUserFriend.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/TableView.h"
#include "screens/servers/AddRoomVC.h"
#include "screens/servers/MyRoomTVCell.h"
#include "vpn/MCPECommsHandler.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <map>

class MyRoomsListVCTest : public HostingFixture {
protected:
    void SetUp() override {
        HostingFixture::SetUp();
        // myId is the account the session signed in as; rooms are added under it and the list's
        // "user_id" field is checked against it.
        myId = signInSession();
    }

    // The viewType is set through show's setup callback, so the list's first request already uses
    // it.
    MyRoomsListVC* showList(const QString& viewType) {
        auto* list = show<MyRoomsListVC>(QStringLiteral("MyRoomsListVC"), [&](MyRoomsListVC& screen) {
            screen.setProperty("viewType", viewType);
        });
        waitUntilLoaded(list);
        return list;
    }

    MyRoomTVCell* row(MyRoomsListVC* list, int index) {
        // Section 0, row index; the cast relies on every row of this table being a MyRoomTVCell.
        return static_cast<MyRoomTVCell*>(list->tvRooms()->cellForRow({0, index}));
    }

    // A swipe to the left over the row, as a finger would make it.
    void swipeLeft(QWidget* cell) {
        // Press at x 200 and release at x 100 at the same height: a 100-pixel leftward drag with
        // no moves in between.
        QTest::mousePress(cell, Qt::LeftButton, {}, QPoint(200, 20));
        QTest::mouseRelease(cell, Qt::LeftButton, {}, QPoint(100, 20));
    }

    // The contrast ratio (1 to 21) of the banner's text colour against the commonest colour of the banner
    // as drawn.
    static double bannerTextContrast(MyRoomsListVC* list) {
        // Every pixel of the grabbed banner is counted by colour; the most frequent colour is
        // taken as the background, since text covers fewer pixels.
        const QImage banner = list->viewTopBar()->grab().toImage();
        std::map<QRgb, int> counts;
        for (int y = 0; y < banner.height(); ++y)
            for (int x = 0; x < banner.width(); ++x)
                ++counts[banner.pixel(x, y)];
        // On a tie max_element keeps the first, which is the lowest QRgb because std::map is
        // ordered by key.
        const QRgb background =
            std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                return a.second < b.second;
            })->first;
        const auto luminance = [](const QColor& colour) {
            const auto linear = [](double c) {
                // Turns a 0-to-1 channel into linear light: 0.5 gives ((0.5 + 0.055) / 1.055)^2.4,
                // about 0.214, while values at or below 0.03928 are divided by 12.92.
                return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
                   0.0722 * linear(colour.blueF());
        };
        const double text = luminance(list->txtDescription()->palette().color(QPalette::WindowText));
        const double behind = luminance(QColor(background));
        // Lighter plus 0.05 over darker plus 0.05: black on white gives 1.05 / 0.05 = 21, and
        // equal colours give 1.
        return (std::max(text, behind) + 0.05) / (std::min(text, behind) + 0.05);
    }

    int myId = 0;
};

TEST_F(MyRoomsListVCTest, EachKindListsTheUsersSavedRoomsOfItsCategory) {
    // One room per category, so each kind shows exactly one row only if it filters by category.
    addRoom(myId, 1, "My world", 4, true, false);
    addRoom(myId, 3, "My talk", 4);
    struct Case {
        const char* viewType;
        const char* title;
        const char* category;
        const char* topic;
    } cases[] = {{"hostUserServer", "Host Server", "1", "My world"},
                 {"hostChat", "Host Chat", "3", "My talk"}};
    for (const Case& kind : cases) {
        SCOPED_TRACE(kind.viewType);
        MyRoomsListVC* list = showList(QString::fromLatin1(kind.viewType));
        EXPECT_EQ(list->title(), QString::fromLatin1(kind.title));
        EXPECT_GE(bannerTextContrast(list), 4.5) << "the banner's text is readable";
        // The last "list" request is the one this showing made.
        const devserver::ApiRequest request = requestsFor("list").back();
        EXPECT_EQ(request.fields.at("cat_id"), kind.category);
        EXPECT_EQ(request.fields.at("type"), "my_chat");
        EXPECT_EQ(request.fields.at("user_id"), std::to_string(myId));
        // ASSERT rather than EXPECT, so row(list, 0) is never read on an empty table.
        ASSERT_EQ(list->tvRooms()->numberOfRows(0), 1);
        EXPECT_EQ(row(list, 0)->lblTopic()->text(), QString::fromLatin1(kind.topic));
        // Enabled while signed in; the signed-out test checks the opposite.
        EXPECT_TRUE(list->barBtnNewRoom()->isEnabled());
    }
    // The server: survival off, private, voice on.
    MyRoomsListVC* servers = showList(QStringLiteral("hostUserServer"));
    // Each image view of the server's row is pinned by the file name the list puts in it.
    EXPECT_EQ(row(servers, 0)->imgVoiceEnabled()->imageName(), QStringLiteral("icon_creative.png"));
    EXPECT_EQ(row(servers, 0)->imgPrivateEnabled()->imageName(), QStringLiteral("icon_private_on.png"));
    EXPECT_EQ(row(servers, 0)->imgModeEnabled()->imageName(), QStringLiteral("icon_voice_on.png"));
}

TEST_F(MyRoomsListVCTest, HostingASavedServerOpensItsHubAndTheLobbyInHostingMode) {
    const int world = addRoom(myId, 1, "My world", 4);
    // Closed first, so the status of 1 checked at the end shows that hosting reopened it.
    server->rooms().close(myId, world);
    // Starting from idle makes the switch to hosting the list's doing.
    MCPECommsHandler::sharedInstance().setMode(MCPECommsHandler::idle);
    MyRoomsListVC* list = showList(QStringLiteral("hostUserServer"));

    // A hub the backend refuses says why and leaves the list on show.
    // The hub operations carry their envelope as text.
    server->setCannedReply(
        "/chatserver/apis/chats.php", 200,
        R"({"success": true, "data": "{\"success\": false, \"error\": \"No hub for you\"}"})");
    // The canned reply makes the hub call fail; the alert shows the "error" text of the nested
    // envelope.
    list->tvRooms()->selectRow({0, 0});
    answerAlert(QStringLiteral("ERROR"), QStringLiteral("No hub for you"));
    waitUntilLoaded(list);
    EXPECT_EQ(navigation->topScreen(), list);
    EXPECT_EQ(MCPECommsHandler::sharedInstance().mode(), MCPECommsHandler::idle);
    // Without clearing, the second tap would get the same refusal.
    server->clearCannedReplies();

    list->tvRooms()->selectRow({0, 0});
    // Waits for the push rather than for a fixed time.
    waitFor([&] { return navigation->topScreen() != list; });
    const devserver::ApiRequest hub = requestsFor("createHub").back();
    EXPECT_EQ(hub.fields.at("chat_id"), std::to_string(world));
    EXPECT_EQ(navigation->topScreen()->storyboardIdentifier(), QStringLiteral("ChatVC"));
    EXPECT_EQ(MCPECommsHandler::sharedInstance().mode(), MCPECommsHandler::hosting);
    ASSERT_TRUE(delegate->currentChatRoom());
    EXPECT_EQ(delegate->currentChatRoom()->id().toInt(), world);
    // The saved room is open again on the backend.
    EXPECT_EQ(server->rooms().room(world).at("status"), 1);
    // The mode lives in a shared instance, so it goes back to idle for the tests that follow.
    MCPECommsHandler::sharedInstance().setMode(MCPECommsHandler::idle);
}

TEST_F(MyRoomsListVCTest, HostingASavedChatJoinsItWithoutTouchingTheMode) {
    const int talk = addRoom(myId, 3, "My talk", 4);
    // Joining, not idle, so an unchanged mode shows that chats leave it alone.
    MCPECommsHandler::sharedInstance().setMode(MCPECommsHandler::joining);
    MyRoomsListVC* list = showList(QStringLiteral("hostChat"));

    list->tvRooms()->selectRow({0, 0});
    waitFor([&] { return navigation->topScreen() != list; });
    EXPECT_EQ(requestsFor("join").back().fields.at("chat_id"), std::to_string(talk));
    // Chats go through "join" only; no hub is created for them.
    EXPECT_TRUE(requestsFor("createHub").empty());
    EXPECT_EQ(MCPECommsHandler::sharedInstance().mode(), MCPECommsHandler::joining);
    MCPECommsHandler::sharedInstance().setMode(MCPECommsHandler::idle);
}

TEST_F(MyRoomsListVCTest, SwipeButtonsEditOrDeleteTheRowsRoom) {
    addRoom(myId, 3, "Keep", 4);
    const int doomed = addRoom(myId, 3, "Doomed", 4);
    rooms.pop_back(); // deleted below
    MyRoomsListVC* list = showList(QStringLiteral("hostChat"));
    ASSERT_EQ(list->tvRooms()->numberOfRows(0), 2);

    MyRoomTVCell* second = row(list, 1);
    // The buttons stay hidden until the swipe.
    EXPECT_FALSE(second->isUtilityButtonsShown());
    swipeLeft(second);
    ASSERT_TRUE(second->isUtilityButtonsShown());
    // Edit comes first and Delete second, which the indexes 0 and 1 below rely on.
    ASSERT_EQ(second->rightUtilityButtons().size(), 2);
    EXPECT_EQ(second->rightUtilityButtons()[0]->text(), QStringLiteral("Edit"));
    EXPECT_EQ(second->rightUtilityButtons()[1]->text(), QStringLiteral("Delete"));

    second->rightUtilityButtons()[0]->click();
    auto* form = qobject_cast<AddRoomVC*>(navigation->topScreen());
    ASSERT_NE(form, nullptr);
    // The form carries the swiped row's room, the second one.
    EXPECT_EQ(form->currentRoom()->id().toInt(), doomed);
    EXPECT_EQ(form->title(), QStringLiteral("Edit Chat"));
    navigation->popScreen(false);
    // The list is waited on again after the form is popped, before the next swipe.
    waitUntilLoaded(list);

    swipeLeft(row(list, 1));
    row(list, 1)->rightUtilityButtons()[1]->click();
    // First waits for the delete request, then for the list's load, so the row count reflects the
    // deletion.
    waitFor([&] { return !requestsFor("delete").empty(); });
    waitUntilLoaded(list);
    EXPECT_EQ(requestsFor("delete").back().fields.at("chat_id"), std::to_string(doomed));
    EXPECT_EQ(list->tvRooms()->numberOfRows(0), 1);
    // A successful delete shows no alert.
    EXPECT_TRUE(alerts().isEmpty());

    // Another user's room cannot be deleted: the backend refuses and the list says so in its own words.
    server->setCannedReply(
        "/chatserver/apis/chats.php", 200,
        R"({"success": false, "data": null, "error": "Only the room's host can do that"})");
    // Only "Keep" is left; the alert shows the list's fixed message, not the backend's error text.
    swipeLeft(row(list, 0));
    row(list, 0)->rightUtilityButtons()[1]->click();
    platform::Alert* alert = waitForAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), QStringLiteral("ERROR"));
    EXPECT_EQ(alert->message(), QStringLiteral("Failed to delete the chat"));
}

TEST_F(MyRoomsListVCTest, ThePlusButtonOpensAnEmptyServerFormThatCreatesTheServer) {
    MyRoomsListVC* list = showList(QStringLiteral("hostUserServer"));
    list->barBtnNewRoom()->click();
    auto* form = qobject_cast<AddRoomVC*>(navigation->topScreen());
    ASSERT_NE(form, nullptr);
    // A null room makes this a new-room form, and the hostUserServer kind makes it a server form.
    EXPECT_EQ(form->currentRoom(), nullptr);
    EXPECT_TRUE(form->isServerAdd());
    EXPECT_EQ(form->title(), QStringLiteral("Add Server"));
    EXPECT_EQ(form->mTextTitle()->placeholderText(), QStringLiteral("Server Title"));
    EXPECT_FALSE(form->viewServerControlPanel()->isHidden());
    // Servers show the 150-high control panel; the chat form in the editing test hides it at
    // height 0.
    EXPECT_EQ(form->controllerPanelHeight(), 150);
    // A new server starts creative; the survival button turns that off below.
    EXPECT_TRUE(form->creative());

    // Validation sends nothing; white space is text.
    form->barBtnDone()->click();
    // The topic is checked before the description: an empty form reports the topic, and with a
    // title set the description comes next.
    EXPECT_EQ(waitForAlert()->message(), QStringLiteral("Please specify room topic"));
    alerts().last()->tapButton(QStringLiteral("OK"));
    form->mTextTitle()->setText(QStringLiteral("Castle"));
    form->barBtnDone()->click();
    EXPECT_EQ(waitForAlert()->message(), QStringLiteral("Please specify room description"));
    alerts().last()->tapButton(QStringLiteral("OK"));
    // Neither failed check reached the backend.
    EXPECT_TRUE(requestsFor("create").empty());

    // A single space passes the description check.
    form->mTextDescription()->setPlainText(QStringLiteral(" "));
    // A reply that makes no room keeps the form.
    server->setCannedReply("/chatserver/apis/chats.php", 200,
                           R"({"success": true, "data": true, "error": null})");
    // The canned reply succeeds, but its data is not a room, so the form reports an error and
    // stays.
    form->barBtnDone()->click();
    answerAlert(QStringLiteral("Error"), QStringLiteral("Couldn't create a new room"));
    waitUntilLoaded(form);
    EXPECT_EQ(navigation->topScreen(), form);
    server->clearCannedReplies();
    // Survival turns creative off and swaps the button's background image.
    form->btnSurvival()->click();
    EXPECT_FALSE(form->creative());
    EXPECT_EQ(form->btnSurvival()->property("backgroundImage"), QStringLiteral("bg_btn_survival_on.png"));
    form->mSwitchPrivate()->setChecked(true);
    form->mSwitchVoice()->setChecked(true);
    form->barBtnDone()->click();
    waitFor([&] { return navigation->topScreen() == list; });
    const devserver::ApiRequest create = requestsFor("create").back();
    // The expected fields come from what the form set: category 1 for a server, 4 slots, survival
    // 1 from the button, public 0 from the private switch, and voice 1.
    EXPECT_EQ(create.fields.at("category"), "1");
    EXPECT_EQ(create.fields.at("slots"), "4");
    EXPECT_EQ(create.fields.at("survival"), "1");
    EXPECT_EQ(create.fields.at("public"), "0");
    EXPECT_EQ(create.fields.at("voice_enabled"), "1");
    waitUntilLoaded(list);
    ASSERT_EQ(list->tvRooms()->numberOfRows(0), 1);
    EXPECT_EQ(row(list, 0)->lblTopic()->text(), QStringLiteral("Castle"));
    // Saved, not hosted: offline in every list until its host opens it.
    EXPECT_EQ(list->chatRooms().first()->status().toInt(), 0);
    // Appends the room made here, with its owner, to rooms, the same list the swipe test pops its
    // deleted room from.
    rooms.emplace_back(myId, list->chatRooms().first()->id().toInt());
}

// A session of its own that never signed in: the process's session stays signed in after the tests that
// signed it in.
class MyRoomsListVCSignedOutTest : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        // A fresh session over the fixture's in-memory keychain replaces the shared one while this
        // fixture runs.
        session = std::make_unique<OwnAccountSession>(keychainStore);
    }
    void TearDown() override {
        // The session goes first, clearing the shared instance, before the base fixture tears
        // down.
        session.reset();
        ScreensFixture::TearDown();
    }

    std::unique_ptr<OwnAccountSession> session;
};

TEST_F(MyRoomsListVCSignedOutTest, WithoutAnAccountNothingIsAskedAndNothingCanBeCreated) {
    // A signed-in session here would make every check below meaningless.
    ASSERT_FALSE(AuthenticationManager::sharedInstance().isAuthenticated());
    auto* list = show<MyRoomsListVC>(QStringLiteral("MyRoomsListVC"), [](MyRoomsListVC& screen) {
        screen.setViewType(QStringLiteral("hostChat"));
    });
    // The error appears on opening, without any tap.
    platform::Alert* alert = waitForAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), QStringLiteral("Error"));
    EXPECT_EQ(alert->message(),
              QStringLiteral(
                  "Unable to retrieve your servers list. You should be logged in to Game Center. Otherwise "
                  "you won't be able to host servers."));
    EXPECT_FALSE(list->barBtnNewRoom()->isEnabled());
    EXPECT_EQ(list->txtDescription()->text(), QStringLiteral("Please login to Game Center."));
    // While signed out, no list request is sent.
    EXPECT_TRUE(requestsFor("list").empty());
}

TEST_F(MyRoomsListVCTest, EditingASavedChatKeepsEarlierPicksAndMarksTheRoomDirty) {
    // The room is saved as not private, which the unchecked switch below confirms.
    const int talk = addRoom(myId, 3, "Old talk", 4, false, true);
    // Alice is a backend account whose id the invite must carry.
    const int alice = addHost(QStringLiteral("Alice"));
    MyRoomsListVC* list = showList(QStringLiteral("hostChat"));
    // Kept from before the edit, so the same object can be checked for the dirty mark afterwards.
    const std::shared_ptr<ChatRoom> saved = list->chatRooms().first();
    // Set to TRUE so that reading FALSE shows the edit form wrote it on opening.
    platform::UserDefaults::standard().setValue(QStringLiteral("MyInvitions"), QStringLiteral("TRUE"));
    swipeLeft(row(list, 0));
    row(list, 0)->rightUtilityButtons()[0]->click();
    auto* form = qobject_cast<AddRoomVC*>(navigation->topScreen());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(platform::UserDefaults::standard().string(QStringLiteral("MyInvitions")),
              QStringLiteral("FALSE"));
    // Chats hide the server panel and give it no height.
    EXPECT_TRUE(form->viewServerControlPanel()->isHidden());
    EXPECT_EQ(form->controllerPanelHeight(), 0);
    EXPECT_EQ(form->mTextTitle()->text(), QStringLiteral("Old talk"));
    EXPECT_FALSE(form->mSwitchPrivate()->isChecked());
    // The friends picker pushed over the form goes back with "Done".
    navigation->pushScreen(new platform::Screen, false);
    // The chevron and spaces are stripped, so only the back button's title is compared.
    EXPECT_EQ(navigation->navigationBar()->backButton()->text().remove(QStringLiteral("‹")).trimmed(),
              QStringLiteral("Done"));
    navigation->popScreen(false);

    auto friendWithAccount = std::make_shared<ChatUserFriend>();
    friendWithAccount->info.set(std::make_shared<ChatUser>());
    friendWithAccount->info()->id.set(alice);
    // A friend with account info holding alice's id is accepted.
    form->friendPicked({friendWithAccount});
    auto outsider = std::make_shared<ChatUserFriend>();
    outsider->name.set(QStringLiteral("Fb friend"));
    // A friend with no account info triggers the alert that none of the picked users are on the
    // app.
    form->friendPicked({outsider});
    platform::Alert* none = waitForAlert();
    EXPECT_EQ(none->message(), QStringLiteral("None of users are joining the app"));
    none->tapButton(QStringLiteral("OK"));
    // An empty pick changes nothing; the one earlier friend stays invited.
    form->friendPicked({});
    ASSERT_TRUE(form->invitedFriends());
    EXPECT_EQ(form->invitedFriends()->size(), 1);

    form->mTextDescription()->setPlainText(QStringLiteral("Now private"));
    form->mSwitchPrivate()->setChecked(true);
    form->barBtnDone()->click();
    waitFor([&] { return navigation->topScreen() == list; });
    const devserver::ApiRequest edit = requestsFor("edit").back();
    EXPECT_EQ(edit.fields.at("room_id"), std::to_string(talk));
    EXPECT_EQ(edit.fields.at("category"), "3");
    EXPECT_EQ(edit.fields.at("public"), "0");
    // The invited ids are sent as a JSON array of id strings.
    EXPECT_EQ(edit.fields.at("invited_user_ids"), nlohmann::json({std::to_string(alice)}).dump());
    // Editing marks the listed room dirty and keeps, in cleanObject, a copy with the new
    // description.
    EXPECT_TRUE(saved->isDirty());
    ASSERT_TRUE(saved->cleanObject());
    EXPECT_EQ(std::static_pointer_cast<ChatRoom>(saved->cleanObject())->desc(),
              QStringLiteral("Now private"));
}
