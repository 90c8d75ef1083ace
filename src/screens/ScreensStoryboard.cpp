/*
 * Fills a storyboard with the app's screens and the segues between them. Each registerScreen ties
 * an identifier to a factory lambda that builds a new screen object. Each registerSegue ties a
 * source identifier and a segue name to a destination identifier. Segues are keyed by the source's
 * identifier, not its class, so one class registered under two identifiers needs its segues twice.
 * A segue may name a destination registered further down: "newRoom" names RoomEditVC before that
 * screen is registered.
 */
#include "screens/ScreensStoryboard.h"

#include "app/HomeVC.h"
#include "platform/ui/Storyboard.h"
#include "screens/account/HelpVC.h"
#include "screens/account/LoginVC.h"
#include "screens/account/MyProfileVC.h"
#include "screens/account/SignupVC.h"
#include "screens/common/PopoverVC.h"
#include "screens/friends/FriendsChatVC.h"
#include "screens/friends/FriendsTabs.h"
#include "screens/friends/FriendsVC.h"
#include "screens/friends/ListPeopleViewController.h"
#include "screens/lobby/ChatVC.h"
#include "screens/lobby/EditRoomVC.h"
#include "screens/menu/SidePanelVC.h"
#include "screens/people/BanListVC.h"
#include "screens/people/FriendRequestVC.h"
#include "screens/people/InvitationVC.h"
#include "screens/people/InviteFriendsVC.h"
#include "screens/people/UserDetailVC.h"
#include "screens/people/UsersListVC.h"
#include "screens/rooms/HistoryVC.h"
#include "screens/rooms/RoomCategoryVC.h"
#include "screens/rooms/RoomEditVC.h"
#include "screens/rooms/RoomListVC.h"
#include "screens/servers/AddRoomVC.h"
#include "screens/servers/JoinRoomsVC.h"
#include "screens/servers/JoinServersVC.h"
#include "screens/servers/MyRoomsListVC.h"
#include "screens/servers/ServersVC.h"

void registerScreens(platform::Storyboard& storyboard) {
    // The room browser: categories lead to a category's rooms, and those rooms (or the join list)
    // lead into a lobby.
    storyboard.registerScreen(RoomCategoryVC::storyboardID, [] { return new RoomCategoryVC; });
    storyboard.registerScreen(RoomListVC::storyboardID, [] { return new RoomListVC; });
    storyboard.registerScreen(JoinRoomsVC::storyboardID, [] { return new JoinRoomsVC; });
    // "segueCategoryRooms" is registered here for the RoomCategoryVC identifier only. The same
    // class under "ChatsVC" gets its own copy further down.
    storyboard.registerSegue(RoomCategoryVC::storyboardID, QStringLiteral("segueCategoryRooms"),
                             RoomListVC::storyboardID);
    // One source can have several segues. A destination can also be reached under the same segue
    // name from many sources, as "joinRoom" leads to ChatVC from six screens here.
    storyboard.registerSegue(RoomListVC::storyboardID, QStringLiteral("newRoom"), RoomEditVC::storyboardID);
    storyboard.registerSegue(RoomListVC::storyboardID, QStringLiteral("joinRoom"), ChatVC::storyboardID);
    storyboard.registerSegue(JoinRoomsVC::storyboardID, QStringLiteral("joinRoom"), ChatVC::storyboardID);

    // The servers menu. Its three segue names are the class's own constants, so the strings are
    // defined in ServersVC and the table here cannot drift from them.
    storyboard.registerScreen(ServersVC::storyboardID, [] { return new ServersVC; });
    storyboard.registerScreen(JoinServersVC::storyboardID, [] { return new JoinServersVC; });
    // This destination is the plain MyRoomsListVC factory, which leaves its view type as
    // constructed. The "MyChatsVC" identifier further down builds one set to hostChat.
    storyboard.registerSegue(ServersVC::storyboardID, ServersVC::hostChatSegue, MyRoomsListVC::storyboardID);
    storyboard.registerSegue(ServersVC::storyboardID, ServersVC::joinServerSegue,
                             JoinServersVC::storyboardID);
    storyboard.registerSegue(ServersVC::storyboardID, ServersVC::joinChatSegue, JoinRoomsVC::storyboardID);
    storyboard.registerSegue(JoinServersVC::storyboardID, QStringLiteral("joinRoom"), ChatVC::storyboardID);
    // A hosted server opens the in-room settings screen (EditRoomVC), not the lobby.
    storyboard.registerSegue(JoinServersVC::storyboardID, QStringLiteral("joinHostedServer"),
                             EditRoomVC::storyboardID);

    storyboard.registerScreen(ChatVC::storyboardID, [] { return new ChatVC; });
    // The lobby has two detail segues with two different destinations: "ChatDetailSegue" opens
    // EditRoomVC and "showRoomInfo" opens RoomEditVC.
    storyboard.registerSegue(ChatVC::storyboardID, QStringLiteral("ChatDetailSegue"),
                             EditRoomVC::storyboardID);
    storyboard.registerSegue(ChatVC::storyboardID, QStringLiteral("showRoomInfo"), RoomEditVC::storyboardID);

    // Hosting: the own rooms and their form, the room form by category, the in-room and settings screen.
    storyboard.registerScreen(MyRoomsListVC::storyboardID, [] { return new MyRoomsListVC; });
    storyboard.registerScreen(AddRoomVC::storyboardID, [] { return new AddRoomVC; });
    storyboard.registerScreen(RoomEditVC::storyboardID, [] { return new RoomEditVC; });
    storyboard.registerScreen(EditRoomVC::storyboardID, [] { return new EditRoomVC; });
    // PopoverVC is given no segue, so it can only be opened by its identifier.
    storyboard.registerScreen(PopoverVC::storyboardID, [] { return new PopoverVC; });
    storyboard.registerSegue(MyRoomsListVC::storyboardID, QStringLiteral("AddRoomSegue"),
                             AddRoomVC::storyboardID);
    storyboard.registerSegue(MyRoomsListVC::storyboardID, QStringLiteral("joinRoom"), ChatVC::storyboardID);
    // Both room forms reach the friend grid under the same segue name "inviteFriend".
    storyboard.registerSegue(AddRoomVC::storyboardID, QStringLiteral("inviteFriend"),
                             FriendsVC::storyboardID);
    storyboard.registerSegue(EditRoomVC::storyboardID, QStringLiteral("inviteFriend"),
                             FriendsVC::storyboardID);
    storyboard.registerSegue(EditRoomVC::storyboardID, QStringLiteral("banList"), BanListVC::storyboardID);
    storyboard.registerSegue(RoomEditVC::storyboardID, QStringLiteral("showUsers"),
                             UsersListVC::storyboardID);

    // A room's users, one user's details and the ban list (also opened by the side menu).
    storyboard.registerScreen(UsersListVC::storyboardID, [] { return new UsersListVC; });
    storyboard.registerScreen(UserDetailVC::storyboardID, [] { return new UserDetailVC; });
    storyboard.registerScreen(BanListVC::storyboardID, [] { return new BanListVC; });
    storyboard.registerSegue(UsersListVC::storyboardID, QStringLiteral("showUserDetail"),
                             UserDetailVC::storyboardID);
    // "showFriends" opens the invite screen, not the friend grid.
    storyboard.registerSegue(UsersListVC::storyboardID, QStringLiteral("showFriends"),
                             InviteFriendsVC::storyboardID);

    // What other users sent: room invitations (an accepted one leads into its lobby) and friend requests.
    storyboard.registerScreen(InvitationVC::storyboardID, [] { return new InvitationVC; });
    // FriendRequestVC has no outgoing segue.
    storyboard.registerScreen(FriendRequestVC::storyboardID, [] { return new FriendRequestVC; });
    storyboard.registerSegue(InvitationVC::storyboardID, QStringLiteral("joinRoom"), ChatVC::storyboardID);

    // Friends: the grid (also the friend picker of the room screens), their rooms, and inviting them.
    storyboard.registerScreen(FriendsVC::storyboardID, [] { return new FriendsVC; });
    storyboard.registerScreen(FriendsChatVC::storyboardID, [] { return new FriendsChatVC; });
    storyboard.registerScreen(InviteFriendsVC::storyboardID, [] { return new InviteFriendsVC; });
    storyboard.registerSegue(FriendsChatVC::storyboardID, QStringLiteral("joinRoom"), ChatVC::storyboardID);

    // Of the account screens, only the log-in form has a segue. Help, profile and
    // ListPeopleViewController are opened by identifier.
    storyboard.registerScreen(LoginVC::storyboardID, [] { return new LoginVC; });
    storyboard.registerScreen(SignupVC::storyboardID, [] { return new SignupVC; });
    storyboard.registerScreen(HelpVC::storyboardID, [] { return new HelpVC; });
    storyboard.registerScreen(MyProfileVC::storyboardID, [] { return new MyProfileVC; });
    storyboard.registerScreen(ListPeopleViewController::storyboardID,
                              [] { return new ListPeopleViewController; });
    storyboard.registerSegue(LoginVC::storyboardID, QStringLiteral("segueSignUp"), SignupVC::storyboardID);

    // The side menu and the screens only it opens. "Chats" browses the rooms by category, "My Chats" lists
    // the user's own chats to host.
    const QString chats = QStringLiteral("ChatsVC");
    const QString myChats = QStringLiteral("MyChatsVC");
    storyboard.registerScreen(SidePanelVC::storyboardID, [] { return new SidePanelVC; });
    // The log-out segue is registered for the home container's identifier, so the home screen
    // performs it, even though the side panel defines its name.
    storyboard.registerSegue(HomeVC::storyboardID, SidePanelVC::logoutSegueID, LoginVC::storyboardID);
    // A second identifier for RoomCategoryVC, so the menu's "Chats" entry is a screen of its own
    // with its own segue table.
    storyboard.registerScreen(chats, [] { return new RoomCategoryVC; });
    storyboard.registerSegue(chats, QStringLiteral("segueCategoryRooms"), RoomListVC::storyboardID);
    // Unlike the plain MyRoomsListVC factory, this one switches the list to hostChat before
    // handing it over.
    storyboard.registerScreen(myChats, [] {
        auto* ownChats = new MyRoomsListVC;
        ownChats->setViewType(MyRoomsListVC::hostChat);
        return ownChats;
    });
    storyboard.registerSegue(myChats, QStringLiteral("AddRoomSegue"), AddRoomVC::storyboardID);
    storyboard.registerSegue(myChats, QStringLiteral("joinRoom"), ChatVC::storyboardID);
    // The lambda holds a reference to the storyboard, so the storyboard must outlive every use of
    // this factory.
    storyboard.registerScreen(QStringLiteral("MyFriendsVC"),
                              [&storyboard] { return makeFriendsTabs(storyboard); });
    // History's rooms lead into a lobby like every other room list.
    storyboard.registerScreen(HistoryVC::storyboardID, [] { return new HistoryVC; });
    storyboard.registerSegue(HistoryVC::storyboardID, QStringLiteral("joinRoom"), ChatVC::storyboardID);
}
