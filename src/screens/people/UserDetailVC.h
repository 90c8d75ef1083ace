#pragma once

#include "model/ModelRecord.h"
#include "platform/ui/Screen.h"

class ChatRatingMetaInfo;
class ChatRatingValue;
class ChatUser;
class ChatUserPermission;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace platform {
class RemoteImageView;
}

// One user: picture, name, presence, mean rating, the rating the signed-in user gave (changed with a slider
// that sends on release) and the user's permission in the current room, which the room's host may change;
// the changed user's lobby then hears of it.
class UserDetailVC : public platform::Screen {
    Q_OBJECT

public:
    static const QString storyboardID; // "UserDetailVC"
    // The slider moves in tenths of a rating step; what is sent is the whole step below.
    static constexpr int sliderStepsPerValue = 10;

    // The user to show; set before the screen is shown (without one it shows the signed-in user).
    void setValue(std::shared_ptr<ChatUser> user);

    void refreshView(bool animated);
    void updateStatus();
    void updatePermission();
    void updateTotalRatings();
    void updateRatings();
    // The slider was let go at that value (in rating units, with fractions).
    void onRatingChanged(double value);
    void onBtnUserPermissionTapped();
    void changeUserPermissionTo(const std::shared_ptr<ChatUserPermission>& permission);
    // Presence is shown only.
    void onBtnStatusTapped() {}

    std::shared_ptr<ChatUser> currentUser() const { return currentUser_; }
    const RecordList<ChatRatingValue>& myRatings() const { return myRatings_; }
    std::shared_ptr<ChatRatingMetaInfo> curRateMeta() const { return curRateMeta_; }
    platform::RemoteImageView* imgUser() const { return imgUser_; }
    QLineEdit* txtUserName() const { return txtUserName_; }
    QPushButton* btnUserStatus() const { return btnUserStatus_; }
    QPushButton* btnUserPermission() const { return btnUserPermission_; }
    QLabel* lblAveRatings() const { return lblAveRatings_; }
    QLabel* lblRatings() const { return lblRatings_; }
    QSlider* sliderRating() const { return sliderRating_; }
    QLabel* lblRating() const { return lblRating_; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void buildViews();
    bool signedInUserHostsCurrentRoom() const;

    std::shared_ptr<ChatUser> currentUser_;
    RecordList<ChatRatingValue> myRatings_;
    std::shared_ptr<ChatRatingMetaInfo> curRateMeta_;
    platform::RemoteImageView* imgUser_ = nullptr;
    QLineEdit* txtUserName_ = nullptr;
    QPushButton* btnUserStatus_ = nullptr;
    QPushButton* btnUserPermission_ = nullptr;
    QLabel* lblAveRatings_ = nullptr;
    QLabel* lblRatings_ = nullptr;
    QSlider* sliderRating_ = nullptr;
    QLabel* lblRating_ = nullptr;
};
