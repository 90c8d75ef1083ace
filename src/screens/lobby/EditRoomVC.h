#pragma once

#include "model/ModelRecord.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/Screen.h"
#include "screens/common/PopoverVCDelegate.h"
#include "screens/friends/FriendPickerDelegate.h"
#include "vpn/VPNManagerDelegate.h"

#include <QPointer>
#include <memory>

class ChatRoom;
class ChatUser;
class QCheckBox;
class QLabel;
class QPushButton;
class VPNManager;

// One screen in two roles, chosen by the room it shows. For a PocketMine room it is the whole stay: the
// server's name and description and the room's users, with the VPN to the server itself, and leaving the
// room on the backend when it goes. For any other room it is the lobby's settings: topic, description, host,
// private and voice switches saved with "Done". In both, another user's tile opens the user actions popover
// (rate, befriend and, for the host, kick and ban), and the host gets invite and ban-list buttons.
class EditRoomVC : public platform::Screen,
                   public platform::CollectionViewDataSource,
                   public PopoverVCDelegate,
                   public FriendPickerDelegate,
                   public VPNManagerDelegate {
    Q_OBJECT

public:
    static const QString storyboardID;       // "EditRoomVC"
    static const QString userCellIdentifier; // "ChatUserCell"

    EditRoomVC();
    ~EditRoomVC() override;

    // The room to show; without one the screen shows the session's current room.
    void setValue(std::shared_ptr<ChatRoom> room) { currentRoom_ = std::move(room); }

    void onClickDone();
    void onBtnInviteTapped();
    void onBtnBanListTapped();

    int numberOfItems(platform::CollectionView& view) override;
    platform::CollectionViewCell* cellForItem(platform::CollectionView& view, int item) override;
    void didSelectItem(platform::CollectionView& view, int item) override;

    void onRatingSet(int rating) override;
    void onKickUser() override;
    void onBanUser() override;
    void onAction() override;
    void friendPicked(const RecordList<ChatUserFriend>& friends) override;
    void connected() override;
    void disconnected() override;

    std::shared_ptr<ChatRoom> currentRoom() const { return currentRoom_; }
    const RecordList<ChatUser>& currentUsers() const { return currentUsers_; }
    std::shared_ptr<ChatUser> currentUser() const { return currentUser_; }
    platform::PopoverController* currentPopover() const { return currentPopover_; }
    VPNManager* vpnManager() const { return vpnManager_.get(); }
    QPushButton* barBtnDone() const { return barBtnDone_; }
    QLabel* lblTitle() const { return lblTitle_; }
    QLabel* lblDescription() const { return lblDescription_; }
    QLabel* lblBottom() const { return lblBottom_; }
    platform::CollectionView* colUsers() const { return colUsers_; }
    QCheckBox* switchPrivate() const { return switchPrivate_; }
    QCheckBox* switchVoice() const { return switchVoice_; }
    QPushButton* btnInvite() const { return btnInvite_; }
    QPushButton* btnBanList() const { return btnBanList_; }
    QWidget* viewControllerPanel() const { return viewControllerPanel_; }
    int controllerPanelHeight() const { return controllerPanelHeight_; }
    int controllerPanelTop() const { return controllerPanelTop_; }

protected:
    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;
    void prepareForSegue(const platform::Segue& segue, QObject* sender) override;

private:
    void buildView();
    void hideControllerPanel();
    bool signedInUserHosts() const;
    // Takes the user off the grid, and closes the popover when it is theirs.
    void removeUser(const std::shared_ptr<ChatUser>& user);
    void showUserActions(const std::shared_ptr<ChatUser>& user, QWidget* anchor);
    // The PocketMine role.
    void establishVPNConnection();
    void configureVPN(const QString& serverAddress);
    void leavePocketMineRoom();
    void showVPNError(const QString& format, const QString& error);

    std::shared_ptr<ChatRoom> currentRoom_;
    RecordList<ChatUser> currentUsers_;
    std::shared_ptr<ChatUser> currentUser_;
    QPointer<platform::PopoverController> currentPopover_;
    std::unique_ptr<VPNManager> vpnManager_;
    QPushButton* barBtnDone_ = nullptr;
    QLabel* lblTitle_ = nullptr;
    QLabel* lblDescription_ = nullptr;
    QLabel* lblBottom_ = nullptr;
    platform::CollectionView* colUsers_ = nullptr;
    QCheckBox* switchPrivate_ = nullptr;
    QCheckBox* switchVoice_ = nullptr;
    QPushButton* btnInvite_ = nullptr;
    QPushButton* btnBanList_ = nullptr;
    QWidget* viewControllerPanel_ = nullptr;
    int controllerPanelHeight_ = 44;
    int controllerPanelTop_ = 8;
};
