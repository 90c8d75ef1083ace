#pragma once

#include "platform/ui/CollectionViewCell.h"

#include <memory>

class ChatUser;
class ChatUserFriend;
class QLabel;

namespace platform {
class ImageView;
class RemoteImageView;
} // namespace platform

// The round-picture tile of a user: picture, online or offline icon, name and a check mark. It shows an entry
// of the friends list (setValue), or a user of a room or of a ban list (setUserValue); without either it is
// the "Add Friends" tile. Its reuse identifier is the one the grid gives: "FriendCell", "ChatUserCell" or
// "BanUserCell".
class FriendCell : public platform::CollectionViewCell {
    Q_OBJECT

public:
    static const QString checkImage; // "icon_check_green.png"

    explicit FriendCell(const QString& reuseIdentifier);

    void setValue(std::shared_ptr<ChatUserFriend> entry);
    void setUserValue(std::shared_ptr<ChatUser> user);
    void showCheck();
    // Shows the check mark on a friends-list tile while it is selected.
    void setSelected(bool selected) override;

    std::shared_ptr<ChatUserFriend> friendEntry() const { return friend_; }
    std::shared_ptr<ChatUser> chatUser() const { return chatUser_; }

    platform::RemoteImageView* mImageFriend() const { return mImageFriend_; }
    platform::ImageView* mImageStatus() const { return mImageStatus_; }
    QLabel* mTextName() const { return mTextName_; }
    platform::ImageView* mImagePicked() const { return mImagePicked_; }

private:
    void showAddFriendTile();
    void roundPicture();

    std::shared_ptr<ChatUserFriend> friend_;
    std::shared_ptr<ChatUser> chatUser_;
    platform::RemoteImageView* mImageFriend_;
    platform::ImageView* mImageStatus_;
    QLabel* mTextName_;
    platform::ImageView* mImagePicked_;
};
