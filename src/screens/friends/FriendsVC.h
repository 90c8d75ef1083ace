#pragma once

#include "model/ModelRecord.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Screen.h"
#include "screens/common/PopoverVCDelegate.h"
#include "screens/friends/FriendPickerDelegate.h"

#include <QJsonValue>
#include <QPointer>

class ChatUser;
class ChatUserFriend;
class FriendsImport;
class QPushButton;

// The "Friends" screen: a grid of the signed-in user's friends, loaded from the backend on every appearance.
// A tap on a tile opens the user actions popover, where the user rates the friend or removes the friendship.
// Given a picker delegate before its view loads, the screen is also a friend picker: the grid allows multiple
// selection and the selected friends go to the delegate each time the screen goes away.
class FriendsVC : public platform::Screen,
                  public platform::CollectionViewDataSource,
                  public PopoverVCDelegate,
                  public FriendPicker {
    Q_OBJECT

public:
    static const QString storyboardID;   // "FriendsVC"
    static const QString cellIdentifier; // "FriendCell"

    void setPickerDelegate(FriendPickerDelegate* delegate) override;
    // Loads the friends list; not signed in, it says so and loads nothing.
    void refreshView();
    // Resolves the display names of a friends-list reply's friends; once they are known, those friends
    // become current and the grid shows them.
    void processFriendsList(const QJsonValue& data);
    // The add button: the "PICK FRIENDS FROM" sheet of the social networks' imports.
    void addFriends();

    void onRatingSet(int rating) override;
    void onKickUser() override {}
    void onBanUser() override {}
    // "Remove": ends the friendship with the friend of the popover.
    void onAction() override;

    int numberOfItems(platform::CollectionView& view) override;
    platform::CollectionViewCell* cellForItem(platform::CollectionView& view, int item) override;
    void didSelectItem(platform::CollectionView& view, int item) override;

    platform::CollectionView* cvFriends() const { return cvFriends_; }
    QPushButton* barBtnAddFriends() const { return barBtnAddFriends_; }
    FriendsImport* friendsImport() const { return import_; }
    // The friends the grid shows.
    const RecordList<ChatUserFriend>& currentFriends() const { return currentFriends_; }
    std::shared_ptr<ChatUser> currentUser() const { return currentUser_; }
    bool isPicker() const { return pickerDelegate_ != nullptr; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    // Step two of the names: Game Center aliases for friends without an account whose name is a player id;
    // then the friends become current.
    void resolvePlayerAliases(const RecordList<ChatUserFriend>& friends, const QStringList& playerIds);
    // True when the room's invitations name the friend as invited by a user of that room.
    static bool isInvitedToCurrentRoom(const ChatUserFriend& entry);
    void sendPickedFriends();

    platform::CollectionView* cvFriends_ = nullptr;
    QPushButton* barBtnAddFriends_ = nullptr;
    FriendsImport* import_ = nullptr;
    FriendPickerDelegate* pickerDelegate_ = nullptr;
    QPointer<QObject> pickerDelegateObject_;
    bool pickerIsObject_ = false;
    RecordList<ChatUserFriend> currentFriends_;
    std::shared_ptr<ChatUser> currentUser_;
};
