/*
 * Lists a room's users and opens their details or the invite screen. setValue must come before
 * viewDidLoad, because the table loads once there from currentUsers_. didSelectRow records the
 * tapped user in selectedUser_ before performing the segue, and prepareForSegue passes that user,
 * or the room for invites, to the destination screen.
 */
#include "screens/people/UsersListVC.h"

#include "model/ChatRoom.h"
#include "model/ChatUser.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Segue.h"
#include "platform/ui/TableView.h"
#include "screens/people/InviteFriendsVC.h"
#include "screens/people/UserDetailVC.h"
#include "screens/people/UserTVCell.h"

#include <QPushButton>
#include <QVBoxLayout>

const QString UsersListVC::storyboardID = QStringLiteral("UsersListVC");

namespace {
constexpr int kRowHeight = 60;
constexpr QSize kInviteButtonSize(100, 30);
} // namespace

void UsersListVC::setValue(RecordList<ChatUser> users, std::shared_ptr<ChatRoom> room) {
    currentUsers_ = std::move(users);
    currentChatRoom_ = std::move(room);
}

void UsersListVC::viewDidLoad() {
    setTitle(QStringLiteral("Users"));
    // The button is placed as the navigation item's right item rather than in this screen's
    // layout.
    inviteBarBtn_ = new QPushButton(QStringLiteral("Invite Friends"));
    inviteBarBtn_->setFlat(true);
    inviteBarBtn_->setFixedSize(kInviteButtonSize);
    // The system blue that reads on the dark bar.
    inviteBarBtn_->setStyleSheet(QStringLiteral("color: rgb(10, 132, 255); text-align: left; padding: 0;"));
    connect(inviteBarBtn_, &QPushButton::clicked, this, [this] { onInviteButtonTapped(); });
    navigationItem()->setRightItem(inviteBarBtn_);

    tvUsers_ = new platform::TableView(this);
    tvUsers_->setRowHeight(kRowHeight);
    // The factory turns off the selection highlight for every cell it makes.
    tvUsers_->registerCell(UserTVCell::reuseIdentifier, [] {
        auto* cell = new UserTVCell;
        cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
        return cell;
    });
    tvUsers_->setDataSource(this);
    // Loads once from the users given to setValue. Changes to the room later are not shown.
    tvUsers_->reloadData();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tvUsers_);
}

void UsersListVC::onInviteButtonTapped() {
    performSegue(QStringLiteral("showFriends"), inviteBarBtn_);
}

int UsersListVC::numberOfRows(platform::TableView&, int) {
    return static_cast<int>(currentUsers_.size());
}

platform::TableViewCell* UsersListVC::cellForRow(platform::TableView& table,
                                                 const platform::IndexPath& indexPath) {
    // The static_cast holds because this identifier is registered only with the UserTVCell
    // factory.
    auto* cell = static_cast<UserTVCell*>(table.dequeueReusableCell(UserTVCell::reuseIdentifier));
    cell->setValue(currentUsers_.at(indexPath.row));
    return cell;
}

int UsersListVC::heightForHeader(platform::TableView&, int) {
    // A header one unit high keeps the section header nearly invisible.
    return 1;
}

void UsersListVC::didSelectRow(platform::TableView&, const platform::IndexPath& indexPath) {
    // Stored before the segue because prepareForSegue reads it to fill the detail screen.
    selectedUser_ = currentUsers_.at(indexPath.row);
    performSegue(QStringLiteral("showUserDetail"), nullptr);
}

// Destinations are matched by segue identifier. A destination of another type makes qobject_cast
// return null and is left as it is.
void UsersListVC::prepareForSegue(const platform::Segue& segue, QObject*) {
    if (segue.identifier == QLatin1String("showUserDetail")) {
        if (auto* detail = qobject_cast<UserDetailVC*>(segue.destination)) {
            detail->setValue(selectedUser_);
        }
    } else if (segue.identifier == QLatin1String("showFriends")) {
        if (auto* invite = qobject_cast<InviteFriendsVC*>(segue.destination)) {
            invite->setValue(currentChatRoom_);
        }
    }
}
