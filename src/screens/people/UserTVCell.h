#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>

class ChatUser;
class QLabel;
class QPushButton;

namespace platform {
class RemoteImageView;
}

// A row of a room's users: picture, name, the first rating and whether the user is still in the room.
class UserTVCell : public platform::TableViewCell {
    Q_OBJECT

public:
    static const QString reuseIdentifier; // "UserTVCell"

    UserTVCell();

    void setValue(std::shared_ptr<ChatUser> user);
    // The status button does nothing.
    void onBtnBannedTapped() {}

    platform::RemoteImageView* imgUser() const { return imgUser_; }
    QLabel* lblUserName() const { return lblUserName_; }
    QLabel* lblStars() const { return lblStars_; }
    QPushButton* btnBanned() const { return btnBanned_; }

private:
    platform::RemoteImageView* imgUser_;
    QLabel* lblUserName_;
    QLabel* lblStars_;
    QPushButton* btnBanned_;
};
