/*
 * Runs the friends grid, which also serves as a friend picker once a delegate is handed over. Each
 * appearance refreshes the list when the user is authenticated. processFriendsList names the
 * friends who have an account by their aliases, and resolvePlayerAliases then asks Game Center for
 * the names of the others. Only after that does currentFriends_ take the new list and the grid
 * reload. Tiles are drawn from currentFriends_, with a check on friends invited to the current
 * room. When the screen goes away, the selected tiles are passed to the picker delegate.
 */
#include "screens/friends/FriendsVC.h"

#include "app/AppDelegate.h"
#include "app/JoinHandOff.h"
#include "app/ScreenHelpers.h"
#include "backend/AuthenticationManager.h"
#include "backend/ChatAPIHandler.h"
#include "backend/NormalizedPlayerID.h"
#include "model/ChatRoom.h"
#include "model/ChatUser.h"
#include "model/ChatUserFriend.h"
#include "model/ChatUserInvitations.h"
#include "model/JsonMapper.h"
#include "platform/UserDefaults.h"
#include "platform/gamecenter/GameCenter.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/NavigationItem.h"
#include "screens/common/BarButtons.h"
#include "screens/common/FriendCell.h"
#include "screens/friends/FriendsImport.h"

#include <QJsonArray>
#include <QPushButton>
#include <QVBoxLayout>

const QString FriendsVC::storyboardID = QStringLiteral("FriendsVC");
const QString FriendsVC::cellIdentifier = QStringLiteral("FriendCell");

namespace {
// The friends list holds the accepted friendships.
constexpr qint64 kAcceptedFriends = 2;
} // namespace

// A delegate that is also a QObject is tracked by QPointer, so its deletion shows as null.
// pickerIsObject_ tells that case apart from a plain delegate, which is kept only as a raw
// pointer.
void FriendsVC::setPickerDelegate(FriendPickerDelegate* delegate) {
    pickerDelegate_ = delegate;
    pickerDelegateObject_ = dynamic_cast<QObject*>(delegate);
    pickerIsObject_ = pickerDelegateObject_ != nullptr;
}

void FriendsVC::viewDidLoad() {
    setTitle(QStringLiteral("Friends"));
    // The grid is transparent: the tiles lie on the screen's own background.
    platform::ImageStore::setBackgroundPattern(this, QStringLiteral("subtlenet2.png"));
    barBtnAddFriends_ = imageBarButton(QStringLiteral("icon_new.png"));
    connect(barBtnAddFriends_, &QPushButton::clicked, this, [this] { addFriends(); });
    navigationItem()->setRightItem(barBtnAddFriends_);
    // The import reuses processFriendsList, so friends added from a network reach the grid the
    // same way as a fetch does.
    import_ = new FriendsImport(this, barBtnAddFriends_,
                                [this](const QJsonValue& data) { processFriendsList(data); });

    cvFriends_ = new platform::CollectionView(this);
    cvFriends_->registerCell(cellIdentifier, [] { return new FriendCell(cellIdentifier); });
    cvFriends_->setDataSource(this);
    // Picker mode is fixed here for the life of the screen.
    cvFriends_->setAllowsMultipleSelection(isPicker());
    cvFriends_->setAllowsSelection(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cvFriends_);
}

void FriendsVC::viewWillAppear(bool animated) {
    platform::Screen::viewWillAppear(animated);
    // The add button is enabled only while the user is authenticated; refreshView shows the error
    // alert otherwise.
    barBtnAddFriends_->setEnabled(AuthenticationManager::sharedInstance().isAuthenticated());
    refreshView();
}

void FriendsVC::viewWillDisappear(bool animated) {
    platform::Screen::viewWillDisappear(animated);
    // Leaving the screen is what delivers the picked friends, even when none are selected.
    sendPickedFriends();
}

void FriendsVC::sendPickedFriends() {
    // A delegate screen that has gone away receives nothing.
    if (!pickerDelegate_ || (pickerIsObject_ && !pickerDelegateObject_)) {
        return;
    }
    RecordList<ChatUserFriend> picked;
    // Indexes past the end of currentFriends_ are skipped; for example, item 4 is skipped when
    // three friends are listed.
    for (int item : cvFriends_->indexPathsForSelectedItems()) {
        if (item < currentFriends_.size()) {
            picked.append(currentFriends_.at(item));
        }
    }
    pickerDelegate_->friendPicked(picked);
}

void FriendsVC::refreshView() {
    if (!AuthenticationManager::sharedInstance().isAuthenticated()) {
        showAlert(
            this, QStringLiteral("Error"),
            QStringLiteral("Unable to retrieve your friends list. You should be logged in to Game Center."),
            QStringLiteral("OK"));
        return;
    }
    showLoadingView(this);
    QPointer<FriendsVC> self(this);
    // Only the accepted friendships are requested.
    ChatAPIHandler::sharedAPIClient().getFriends(
        kAcceptedFriends,
        [self](const QJsonValue& data) {
            if (self) {
                // The loading view is removed before the names are resolved, so the grid keeps its
                // old tiles until resolvePlayerAliases reloads it.
                removeLoadingView(self);
                self->processFriendsList(data);
            }
        },
        [self](const BackendError&) {
            if (self) {
                // The grid empties with the list, in the same turn: it asks for tiles at any scroll or
                // resize, with the count of its last reload.
                self->currentFriends_.clear();
                self->cvFriends_->reloadData();
                removeLoadingView(self);
            }
        });
}

void FriendsVC::processFriendsList(const QJsonValue& data) {
    // The reply's friends stay apart from the friends on show until their names are known; the grid and a
    // tap on it keep to the friends of its last reload meanwhile.
    const RecordList<ChatUserFriend> friends = JsonMapper::recordsFromJson<ChatUserFriend>(data.toArray());
    RecordList<ChatUser> users;
    QStringList playerIds;
    for (const std::shared_ptr<ChatUserFriend>& entry : friends) {
        // A friend without an account whose name is set has that name looked up as a player id,
        // with each "_" turned into ":"; for example, "x_y" is looked up as "x:y".
        if (const std::shared_ptr<ChatUser> user = entry->info()) {
            users.append(user);
        } else if (!entry->name().isNull()) {
            // A friend from Game Center without an account is named by its player id in normalised form.
            playerIds.append(QString(entry->name()).replace(QLatin1Char('_'), QLatin1Char(':')));
        }
    }
    QPointer<FriendsVC> self(this);
    // friends holds shared pointers, so the names set in this callback are the ones
    // resolvePlayerAliases sees and shows.
    fillAliasesForUsers(users, [self, friends, playerIds] {
        for (const std::shared_ptr<ChatUserFriend>& entry : friends) {
            if (const std::shared_ptr<ChatUser> user = entry->info()) {
                // A friend with an account is named by its alias once the aliases are filled.
                entry->name.set(user->alias());
            }
        }
        if (self) {
            // This step runs even when playerIds is empty, because it is the step that hands the
            // list to the grid.
            self->resolvePlayerAliases(friends, playerIds);
        }
    });
}

void FriendsVC::resolvePlayerAliases(const RecordList<ChatUserFriend>& friends,
                                     const QStringList& playerIds) {
    QPointer<FriendsVC> self(this);
    platform::GameCenter::shared().loadPlayers(
        playerIds, [self, friends](const QList<platform::Player>& players, const QString&) {
            if (!self) {
                return;
            }
            for (const platform::Player& player : players) {
                // Each player's id is normalised to match the stored names, and only the first
                // friend with a matching name is renamed.
                const QString normalized = normalizedPlayerID(player.playerID);
                for (const std::shared_ptr<ChatUserFriend>& entry : friends) {
                    // A name that matches no player keeps its player-id form.
                    if (entry->name() == normalized) {
                        entry->name.set(player.alias);
                        break;
                    }
                }
            }
            // The loadPlayers error is not read; the list is shown with whatever names were
            // resolved.
            self->currentFriends_ = friends;
            self->cvFriends_->reloadData();
        });
}

int FriendsVC::numberOfItems(platform::CollectionView&) {
    return static_cast<int>(currentFriends_.size());
}

bool FriendsVC::isInvitedToCurrentRoom(const ChatUserFriend& entry) {
    const AppDelegate* app = getAppDelegate();
    const std::shared_ptr<ChatRoom> room = app ? app->currentChatRoom() : nullptr;
    const std::shared_ptr<ChatUser> user = entry.info();
    // A friend counts as invited only when there is a current room, the friend has an account, the
    // room has invitations, and the "MyInvitions" default holds "TRUE".
    if (!room || !user || room->userInvitions().isEmpty() ||
        platform::UserDefaults::standard().value(QStringLiteral("MyInvitions")).toString() !=
            QLatin1String("TRUE")) {
        return false;
    }
    for (const std::shared_ptr<ChatUserInvitations>& invitation : room->userInvitions()) {
        const std::shared_ptr<ChatUser> to = invitation->user_to();
        const std::shared_ptr<ChatUser> from = invitation->user_from();
        // Ids are compared as ints. An invitation matches when it is addressed to this friend and
        // its sender's chat_room_id is the current room's id.
        if (to && from && to->id().toInt() == user->id().toInt() &&
            from->chat_room_id().toInt() == room->id().toInt()) {
            return true;
        }
    }
    return false;
}

platform::CollectionViewCell* FriendsVC::cellForItem(platform::CollectionView& view, int item) {
    // The static cast relies on cellIdentifier having been registered to FriendCell in
    // viewDidLoad.
    auto* cell = static_cast<FriendCell*>(view.dequeueReusableCell(cellIdentifier));
    const std::shared_ptr<ChatUserFriend>& entry = currentFriends_.at(item);
    cell->setValue(entry);
    if (isInvitedToCurrentRoom(*entry)) {
        cell->showCheck();
    }
    return cell;
}
