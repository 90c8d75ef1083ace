/*
 * Lists the signed-in user's friends who can be invited into the current room, and sends one
 * invitation after a Yes in a confirmation alert. The room set through setValue is used for the
 * fetch, to filter out members and to send the invitation. Each time the screen appears it fetches
 * the list again. processFriendsList drops friends who are already in the room, then reloads the
 * table. After an invitation is sent, whether it succeeds or fails, the list is fetched again so
 * the invitation state of each row is up to date.
 */
#include "screens/people/InviteFriendsVC.h"

#include "app/ScreenHelpers.h"
#include "backend/ChatAPIHandler.h"
#include "model/ChatRoom.h"
#include "model/ChatUser.h"
#include "model/ChatUserFriend.h"
#include "model/JsonMapper.h"
#include "platform/ui/Alert.h"
#include "platform/ui/TableView.h"
#include "screens/people/FriendTVCell.h"

#include <QJsonArray>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

const QString InviteFriendsVC::storyboardID = QStringLiteral("InviteFriendsVC");

namespace {
constexpr int kRowHeight = 60;
constexpr int kYesButton = 1;
} // namespace

void InviteFriendsVC::setValue(std::shared_ptr<ChatRoom> room) {
    currentChatRoom_ = std::move(room);
}

void InviteFriendsVC::viewDidLoad() {
    setTitle(QStringLiteral("Invite Friends"));
    tvFriends_ = new platform::TableView(this);
    tvFriends_->setRowHeight(kRowHeight);
    tvFriends_->registerCell(FriendTVCell::reuseIdentifier, [] { return new FriendTVCell; });
    tvFriends_->setDataSource(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tvFriends_);
}

void InviteFriendsVC::viewWillAppear(bool animated) {
    platform::Screen::viewWillAppear(animated);
    // The loading view goes up on each appearance and is removed by whichever callback of
    // getInviteUsers runs.
    showLoadingView(this);
    getInviteUsers();
}

void InviteFriendsVC::getInviteUsers() {
    QPointer<InviteFriendsVC> self(this);
    ChatAPIHandler::sharedAPIClient().getInviteFriends(
        currentChatRoom_ ? currentChatRoom_->id().json().toVariant() : QVariant(),
        [self](const QJsonValue& data) {
            if (self) {
                removeLoadingView(self);
                self->processFriendsList(data);
            }
        },
        [self](const BackendError&) {
            if (self) {
                // A failed fetch leaves an empty table rather than the previous friends.
                self->currentFriends_.clear();
                removeLoadingView(self);
                self->refreshView();
            }
        });
}

void InviteFriendsVC::processFriendsList(const QJsonValue& data) {
    currentFriends_.clear();
    const RecordList<ChatUser> inRoom =
        currentChatRoom_ ? currentChatRoom_->usersInRoom() : RecordList<ChatUser>();
    for (const std::shared_ptr<ChatUserFriend>& entry :
         JsonMapper::recordsFromJson<ChatUserFriend>(data.toArray())) {
        const std::shared_ptr<ChatUser> user = entry->info();
        // A friend is dropped when its user's id matches any member's id; for example, with
        // members 4 and 7 and friends 4 and 9, only 9 stays. A friend with no user account is
        // always kept.
        const bool inTheRoom = user && std::any_of(inRoom.begin(), inRoom.end(), [&user](const auto& member) {
                                   return member && member->id().toInt() == user->id().toInt();
                               });
        if (!inTheRoom) {
            currentFriends_.append(entry);
        }
    }
    refreshView();
}

void InviteFriendsVC::refreshView() {
    tvFriends_->reloadData();
}

int InviteFriendsVC::numberOfRows(platform::TableView&, int) {
    return static_cast<int>(currentFriends_.size());
}

platform::TableViewCell* InviteFriendsVC::cellForRow(platform::TableView& table,
                                                     const platform::IndexPath& indexPath) {
    auto* cell = static_cast<FriendTVCell*>(table.dequeueReusableCell(FriendTVCell::reuseIdentifier));
    cell->setValue(currentFriends_.at(indexPath.row));
    return cell;
}

int InviteFriendsVC::heightForHeader(platform::TableView&, int) {
    // A header height of 1.
    return 1;
}

void InviteFriendsVC::didSelectRow(platform::TableView&, const platform::IndexPath& indexPath) {
    if (indexPath.row < 0 || indexPath.row >= currentFriends_.size()) {
        return;
    }
    // The friend is stored before the alert opens, and the Yes answer invites that stored friend.
    currentFriend_ = currentFriends_.at(indexPath.row);
    QPointer<InviteFriendsVC> self(this);
    auto* alert = platform::Alert::withButtons(
        QStringLiteral("Invitation"), QStringLiteral("Will you invite this friend?"), QStringLiteral("No"),
        {QStringLiteral("Yes")}, kInviteAlertTag, [self](platform::Alert& answered, int buttonIndex) {
            // Only the Yes button, index 1, of this alert's own tag sends an invitation; No and a
            // closed screen send nothing.
            if (self && answered.tag() == kInviteAlertTag && buttonIndex == kYesButton) {
                self->inviteCurrentFriend();
            }
        });
    alert->present(this, true);
}

void InviteFriendsVC::inviteCurrentFriend() {
    const std::shared_ptr<ChatUser> user = currentFriend_ ? currentFriend_->info() : nullptr;
    // A friend without an account has no user to invite: nothing is sent.
    if (!user || !currentChatRoom_) {
        return;
    }
    showLoadingView(this);
    QPointer<InviteFriendsVC> self(this);
    // Success and failure both end here: the loading view is removed and the list is fetched
    // again. No error message is shown.
    const auto reload = [self] {
        if (self) {
            removeLoadingView(self);
            self->getInviteUsers();
        }
    };
    ChatAPIHandler::sharedAPIClient().sendInvitation(
        currentChatRoom_->id().json().toVariant(), {user->id().json().toVariant()},
        [reload](const QJsonValue&) { reload(); }, [reload](const BackendError&) { reload(); });
}
