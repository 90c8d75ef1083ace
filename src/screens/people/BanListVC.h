#pragma once

#include "model/ModelRecord.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Screen.h"

class ChatRoom;
class ChatUser;

// The "Ban List": the users banned from a room, or from any of the signed-in user's rooms when it is opened
// without one (from the side menu). A tap on a user lifts the ban at once, in the room the ban was set in.
class BanListVC : public platform::Screen, public platform::CollectionViewDataSource {
    Q_OBJECT

public:
    static const QString storyboardID;   // "BanListVC"
    static const QString cellIdentifier; // "BanUserCell"

    // The room whose bans to list and the signed-in user; set before the screen is shown.
    void setRoom(std::shared_ptr<ChatRoom> room, std::shared_ptr<ChatUser> user);
    // Loads the list; without a signed-in user it says so and asks nothing.
    void refreshView();
    // Fills in the aliases of a ban-list reply's users; then they are the users the grid shows.
    void processFriendsList(const QJsonValue& data);

    const RecordList<ChatUser>& currentUsers() const { return currentUsers_; }
    platform::CollectionView* cvUsers() const { return cvUsers_; }

    int numberOfItems(platform::CollectionView& view) override;
    platform::CollectionViewCell* cellForItem(platform::CollectionView& view, int item) override;
    void didSelectItem(platform::CollectionView& view, int item) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    std::shared_ptr<ChatRoom> currentRoom_;
    std::shared_ptr<ChatUser> currentUser_;
    RecordList<ChatUser> currentUsers_;
    platform::CollectionView* cvUsers_ = nullptr;
};
