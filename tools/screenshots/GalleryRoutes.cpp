// ScreenGallery: how each screen is reached, the way a user reaches it. The side menu puts a screen in the
// home container's centre; every other screen is pushed from the screen before it, by its button, its row
// or its segue, so it carries the title, the data and the Back button a user sees.

#include "GalleryCast.h"
#include "GalleryWaits.h"
#include "ScreenGallery.h"
#include "app/AppDelegate.h"
#include "app/HomeVC.h"
#include "model/ChatRoomCategory.h"
#include "model/ChatUser.h"
#include "platform/ui/Alert.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "screens/account/LoginVC.h"
#include "screens/account/SignupVC.h"
#include "screens/common/PopoverVC.h"
#include "screens/friends/FriendsChatVC.h"
#include "screens/friends/FriendsVC.h"
#include "screens/friends/ListPeopleViewController.h"
#include "screens/lobby/ChatVC.h"
#include "screens/lobby/EditRoomVC.h"
#include "screens/people/InviteFriendsVC.h"
#include "screens/people/UserDetailVC.h"
#include "screens/people/UsersListVC.h"
#include "screens/rooms/RoomCategoryVC.h"
#include "screens/rooms/RoomEditVC.h"
#include "screens/rooms/RoomListVC.h"
#include "screens/servers/AddRoomVC.h"
#include "screens/servers/JoinRoomsVC.h"
#include "screens/servers/JoinServersVC.h"
#include "screens/servers/MyRoomsListVC.h"
#include "screens/servers/ServersVC.h"

#include <QAbstractButton>
#include <QPushButton>

using gallery::settle;
using platform::Screen;

namespace {

// The side menu's entries that lead to the screens below.
const QString kChatsEntry = QStringLiteral("ChatsVC");
const QString kMyChatsEntry = QStringLiteral("MyChatsVC");
const QString kMyFriendsEntry = QStringLiteral("MyFriendsVC");

Screen* topOf(const Screen* screen) {
    platform::NavigationController* navigation = screen ? screen->navigationController() : nullptr;
    return navigation ? navigation->topScreen() : nullptr;
}

// The screen the side menu's entry puts in the centre, loaded.
template <typename Kind> Kind* fromTheMenu(HomeVC* home, const QString& entry) {
    auto* screen = qobject_cast<Kind*>(home->setCenterPanelWithStoryBoardID(entry));
    if (screen)
        settle(home->window());
    return screen;
}

// The screen a tap on one of the servers menu's buttons pushes, loaded.
Screen* fromTheServersMenu(HomeVC* home, QPushButton* (ServersVC::*button)() const) {
    auto* servers = fromTheMenu<ServersVC>(home, ServersVC::storyboardID);
    if (!servers)
        return nullptr;
    (servers->*button)()->click();
    settle(home->window());
    return topOf(servers);
}

// The rooms of the category the gallery's chat is in, as "Chats" lists them.
RoomListVC* roomsOfTheCategory(HomeVC* home, int categoryId) {
    auto* categories = fromTheMenu<RoomCategoryVC>(home, kChatsEntry);
    if (!categories)
        return nullptr;
    const RecordList<ChatRoomCategory>& listed = categories->categories();
    for (qsizetype row = 0; row < listed.size(); ++row) {
        if (listed.at(row)->id().toInt() != categoryId)
            continue;
        categories->tvCategories()->selectRow({0, static_cast<int>(row)});
        settle(home->window());
        return qobject_cast<RoomListVC*>(topOf(categories));
    }
    return nullptr;
}

// The position of the first user in the list who is not the signed-in player; -1 when there is none.
int firstOtherUser(const RecordList<ChatUser>& users) {
    const AppDelegate* app = getAppDelegate();
    const std::shared_ptr<ChatUser> player = app ? app->userLoggedIn() : nullptr;
    for (qsizetype index = 0; index < users.size(); ++index) {
        if (!player || !users.at(index)->isEqualToUser(*player))
            return static_cast<int>(index);
    }
    return -1;
}

} // namespace

Screen* ScreenGallery::open(const QString& identifier, HomeVC* home) {
    QWidget* window = home->window();
    if (identifier == HomeVC::sidePanelID) {
        home->showLeftPanel(false);
        return home->leftPanel();
    }
    // The sign-up form is reached from the log-in form.
    if (identifier == SignupVC::storyboardID) {
        auto* logIn = fromTheMenu<LoginVC>(home, LoginVC::storyboardID);
        if (!logIn)
            return nullptr;
        logIn->onBtnSignupTapped();
        return topOf(logIn);
    }
    // "Servers" leads to the lists to join and the saved servers to host.
    if (identifier == JoinServersVC::storyboardID)
        return fromTheServersMenu(home, &ServersVC::btnUserServer);
    if (identifier == JoinRoomsVC::storyboardID)
        return fromTheServersMenu(home, &ServersVC::btnJoinChat);
    if (identifier == MyRoomsListVC::storyboardID)
        return fromTheServersMenu(home, &ServersVC::btnHostUserServer);
    // A new chat is made from "My Chats"; its friends to invite are picked from the friends. (The friends
    // as a tab of "My Friends" are that entry's picture.)
    if (identifier == AddRoomVC::storyboardID || identifier == FriendsVC::storyboardID) {
        auto* ownChats = fromTheMenu<MyRoomsListVC>(home, kMyChatsEntry);
        if (!ownChats)
            return nullptr;
        ownChats->newRoom();
        auto* form = qobject_cast<AddRoomVC*>(topOf(ownChats));
        if (!form || identifier == AddRoomVC::storyboardID)
            return form;
        settle(window);
        form->onButtonInvite();
        return topOf(ownChats);
    }
    // "Chats" lists the categories, a category its rooms, and the rooms' list has the new room form.
    if (identifier == RoomListVC::storyboardID || identifier == RoomEditVC::storyboardID) {
        RoomListVC* rooms = roomsOfTheCategory(home, gallery::kChatCategory);
        if (!rooms || identifier == RoomListVC::storyboardID)
            return rooms;
        rooms->newRoom();
        return topOf(rooms);
    }
    // "My Friends" holds the friends and their rooms as tabs; the Google+ people are picked from the friends.
    if (identifier == FriendsChatVC::storyboardID || identifier == ListPeopleViewController::storyboardID) {
        auto* tabs = fromTheMenu<platform::TabBarController>(home, kMyFriendsEntry);
        if (!tabs)
            return nullptr;
        tabs->setSelectedIndex(identifier == FriendsChatVC::storyboardID ? 1 : 0);
        settle(window);
        auto* navigation = qobject_cast<platform::NavigationController*>(tabs->selectedScreen());
        Screen* tab = navigation ? navigation->topScreen() : tabs->selectedScreen();
        if (identifier != ListPeopleViewController::storyboardID)
            return tab;
        return pickGooglePlusPeople(qobject_cast<FriendsVC*>(tab));
    }
    // The room's screens as the user reaches them, from the lobby of the room: its settings with the user
    // actions of a tile, and from its name the room form with the users' button, the users, one user, and
    // inviting friends.
    const QStringList fromTheLobby{ChatVC::storyboardID,       EditRoomVC::storyboardID,
                                   PopoverVC::storyboardID,    UsersListVC::storyboardID,
                                   UserDetailVC::storyboardID, InviteFriendsVC::storyboardID};
    if (!fromTheLobby.contains(identifier))
        return home->setCenterPanelWithStoryBoardID(identifier);
    auto* lobby = fromTheMenu<ChatVC>(home, ChatVC::storyboardID);
    if (!lobby)
        return nullptr;
    if (identifier == ChatVC::storyboardID) {
        talk(lobby);
        return lobby;
    }
    if (identifier == EditRoomVC::storyboardID || identifier == PopoverVC::storyboardID) {
        lobby->barBtnEditRoom()->click();
        auto* settings = qobject_cast<EditRoomVC*>(topOf(lobby));
        if (!settings || identifier == EditRoomVC::storyboardID)
            return settings;
        settle(window);
        const int tile = firstOtherUser(settings->currentUsers());
        if (tile < 0)
            return nullptr;
        settings->colUsers()->tapItem(tile);
        settle(window);
        return window->findChild<PopoverVC*>();
    }
    // The room's name in the bar opens its room form, whose users button lists the room's users.
    auto* title = qobject_cast<QAbstractButton*>(lobby->navigationItem()->titleView());
    if (!title)
        return nullptr;
    title->click();
    auto* form = qobject_cast<RoomEditVC*>(topOf(lobby));
    if (!form)
        return nullptr;
    settle(window);
    form->btnUsers()->click();
    auto* users = qobject_cast<UsersListVC*>(topOf(lobby));
    if (!users || identifier == UsersListVC::storyboardID)
        return users;
    settle(window);
    if (identifier == UserDetailVC::storyboardID) {
        const int row = firstOtherUser(users->currentUsers());
        if (row < 0)
            return nullptr;
        users->tvUsers()->selectRow({0, row});
        return topOf(lobby);
    }
    users->inviteBarBtn()->click();
    return topOf(lobby);
}

Screen* ScreenGallery::pickGooglePlusPeople(FriendsVC* friends) {
    if (!friends)
        return nullptr;
    // The add button's sheet offers Google+, whose import signs in through the browser, links the account and
    // pushes the people's list.
    friends->barBtnAddFriends()->click();
    const QList<platform::Alert*> shown = platform::Alert::presentedIn(friends->window());
    if (shown.isEmpty() || !shown.last()->tapButton(QStringLiteral("Google+")))
        return nullptr;
    ListPeopleViewController* people = nullptr;
    gallery::waitUntil(
        [&] {
            people = qobject_cast<ListPeopleViewController*>(topOf(friends));
            return people != nullptr;
        },
        gallery::kSignInLimit);
    if (people)
        gallery::waitUntil([&] { return people->status() != QLatin1String("Loading people..."); },
                           gallery::kLoadLimit);
    return people;
}
