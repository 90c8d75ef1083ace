#pragma once

#include "platform/ui/Screen.h"
#include "screens/friends/FriendPickerDelegate.h"

#include <QVariantList>
#include <memory>
#include <optional>

class ChatRoom;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace platform {
class ImageView;
}

// The form that creates or edits one of the user's saved servers or chats: topic, description, private,
// voice, survival or creative, and friends to invite picked in the friends screen.
class AddRoomVC : public platform::Screen, public FriendPickerDelegate {
    Q_OBJECT

public:
    static const QString storyboardID; // "AddRoomVC"
    // The height of the game-mode panel of a server.
    static constexpr int kServerControlPanelHeight = 150;

    // The room to edit, or none for a new one; set before the screen is shown.
    void setRoom(std::shared_ptr<ChatRoom> room) { currentRoom_ = std::move(room); }
    // True for a server, false for a chat; set before the screen is shown.
    void setHostType(bool isServerAdd) { isServerAdd_ = isServerAdd; }

    void onClickDone();
    void onBtnType(QObject* sender);
    void onButtonInvite();
    void updateButtons();
    void showServerControlPanel(bool shown);
    void friendPicked(const RecordList<ChatUserFriend>& friends) override;

    std::shared_ptr<ChatRoom> currentRoom() const { return currentRoom_; }
    bool isServerAdd() const { return isServerAdd_; }
    bool creative() const { return creative_; }
    const std::optional<QVariantList>& invitedFriends() const { return invitedFriends_; }
    QPushButton* barBtnDone() const { return barBtnDone_; }
    QLineEdit* mTextTitle() const { return mTextTitle_; }
    QPlainTextEdit* mTextDescription() const { return mTextDescription_; }
    QCheckBox* mSwitchPrivate() const { return mSwitchPrivate_; }
    QCheckBox* mSwitchVoice() const { return mSwitchVoice_; }
    QPushButton* mButtonInvite() const { return mButtonInvite_; }
    QPushButton* btnCreative() const { return btnCreative_; }
    QPushButton* btnSurvival() const { return btnSurvival_; }
    platform::ImageView* imgSurvival() const { return imgSurvival_; }
    platform::ImageView* imgCreative() const { return imgCreative_; }
    QLabel* lblCreative() const { return lblCreative_; }
    QLabel* lblSurvival() const { return lblSurvival_; }
    QLabel* lblPermission() const { return lblPermission_; }
    QWidget* viewServerControlPanel() const { return viewServerControlPanel_; }
    int controllerPanelHeight() const { return controllerPanelHeight_; }

protected:
    void viewDidLoad() override;
    void prepareForSegue(const platform::Segue& segue, QObject* sender) override;

private:
    QPushButton* gameModeButton(const QString& title, platform::ImageView*& image, QLabel*& label);
    void createRoom();
    void editRoom();
    void close();

    std::shared_ptr<ChatRoom> currentRoom_;
    bool isServerAdd_ = false;
    bool creative_ = true;
    std::optional<QVariantList> invitedFriends_;
    QPushButton* barBtnDone_ = nullptr;
    QLineEdit* mTextTitle_ = nullptr;
    QPlainTextEdit* mTextDescription_ = nullptr;
    QCheckBox* mSwitchPrivate_ = nullptr;
    QCheckBox* mSwitchVoice_ = nullptr;
    QPushButton* mButtonInvite_ = nullptr;
    QPushButton* btnCreative_ = nullptr;
    QPushButton* btnSurvival_ = nullptr;
    platform::ImageView* imgSurvival_ = nullptr;
    platform::ImageView* imgCreative_ = nullptr;
    QLabel* lblCreative_ = nullptr;
    QLabel* lblSurvival_ = nullptr;
    QLabel* lblPermission_ = nullptr;
    QWidget* viewServerControlPanel_ = nullptr;
    int controllerPanelHeight_ = 0;
};
