/*
 * Lists the users banned from a room, or from all of the signed-in user's rooms, and lifts a ban
 * when one is tapped. Loading runs in order: refreshView asks the backend, processFriendsList maps
 * the reply and fills in aliases, and only then does currentUsers_ change and the grid reload. The
 * grid's data-source methods read currentUsers_ alone, so they always match the grid's last
 * reload. A tap sends a permission change back to the room the ban came from, then runs
 * refreshView again so the lifted user drops out of the list.
 */
#include "screens/people/BanListVC.h"

#include "app/JoinHandOff.h"
#include "app/ScreenHelpers.h"
#include "backend/AuthenticationManager.h"
#include "backend/CacheController.h"
#include "backend/ChatAPIHandler.h"
#include "backend/Utils.h"
#include "model/ChatRoom.h"
#include "model/ChatUser.h"
#include "model/ChatUserPermission.h"
#include "model/JsonMapper.h"
#include "platform/ui/ImageStore.h"
#include "screens/common/FriendCell.h"

#include <QPointer>
#include <QVBoxLayout>

const QString BanListVC::storyboardID = QStringLiteral("BanListVC");
const QString BanListVC::cellIdentifier = QStringLiteral("BanUserCell");

namespace {
// The level a lifted ban returns the user to.
constexpr qint32 kUnbannedPermissionType = 1;
// The room sent for a ban record that names none.
constexpr qint64 kNoRoom = -1;
} // namespace

void BanListVC::setRoom(std::shared_ptr<ChatRoom> room, std::shared_ptr<ChatUser> user) {
    currentRoom_ = std::move(room);
    currentUser_ = std::move(user);
}

void BanListVC::viewDidLoad() {
    setTitle(QStringLiteral("Ban List"));
    platform::ImageStore::setBackgroundPattern(this, QStringLiteral("subtlenet2.png"));
    cvUsers_ = new platform::CollectionView(this);
    cvUsers_->registerCell(cellIdentifier, [] { return new FriendCell(cellIdentifier); });
    cvUsers_->setDataSource(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cvUsers_);
}

void BanListVC::viewWillAppear(bool animated) {
    platform::Screen::viewWillAppear(animated);
    refreshView();
}

void BanListVC::refreshView() {
    if (!AuthenticationManager::sharedInstance().isAuthenticated()) {
        showAlert(this, QStringLiteral("Error"),
                  QStringLiteral("Unable to retrieve ban list. You should be logged in to Game Center."),
                  QStringLiteral("OK"));
        return;
    }
    showLoadingView(this);
    // A null id, sent when either the room or the signed-in user is missing, asks for the bans
    // across all of the user's rooms rather than one room's.
    const QVariant chatId = currentRoom_ && currentUser_ ? currentRoom_->id().json().toVariant() : QVariant();
    // The request can finish after the screen is gone; the guarded pointer turns to null then, and
    // each callback checks it before touching the screen.
    QPointer<BanListVC> self(this);
    ChatAPIHandler::sharedAPIClient().getBannedUsersInChat(
        chatId,
        [self](const QJsonValue& data) {
            if (self) {
                removeLoadingView(self);
                self->processFriendsList(data);
            }
        },
        [self](const BackendError&) {
            if (!self) {
                return;
            }
            // The grid empties with the list, in the same turn: it asks for tiles at any scroll or resize,
            // with the count of its last reload.
            self->currentUsers_.clear();
            self->cvUsers_->reloadData();
            removeLoadingView(self);
        });
}

void BanListVC::processFriendsList(const QJsonValue& data) {
    // The reply's users stay apart from the users on show until their aliases are in; the grid and a tap on
    // it keep to the users of its last reload meanwhile.
    const RecordList<ChatUser> users = JsonMapper::recordsFromData<ChatUser>(Utils::getDataFromObject(data));
    QPointer<BanListVC> self(this);
    fillAliasesForUsers(users, [self, users] {
        if (self) {
            self->currentUsers_ = users;
            self->cvUsers_->reloadData();
        }
    });
}

int BanListVC::numberOfItems(platform::CollectionView&) {
    return static_cast<int>(currentUsers_.size());
}

platform::CollectionViewCell* BanListVC::cellForItem(platform::CollectionView& view, int item) {
    // The cast holds because viewDidLoad registers cellIdentifier with a factory that makes
    // FriendCell objects.
    auto* cell = static_cast<FriendCell*>(view.dequeueReusableCell(cellIdentifier));
    cell->setUserValue(currentUsers_.at(item));
    return cell;
}

void BanListVC::didSelectItem(platform::CollectionView&, int item) {
    // The grid can report a tap at a stale index, so any row outside the current list is ignored.
    if (item < 0 || item >= currentUsers_.size()) {
        return;
    }
    const std::shared_ptr<ChatUser> user = currentUsers_.at(item);
    // The level a lifted ban returns the user to has to be in the cache already; without it
    // nothing is sent and the failure alert shows.
    const std::shared_ptr<ChatUserPermission> lifted =
        CacheController::getInstance().getPermissionFromType(kUnbannedPermissionType);
    QPointer<BanListVC> self(this);
    const auto failed = [self] {
        if (self) {
            showAlert(self, QStringLiteral("ERROR"), QStringLiteral("Failed to un-ban the user"),
                      QStringLiteral("OK"));
        }
    };
    if (!lifted) {
        failed(); // no level to lift the ban to is known
        return;
    }
    showLoadingView(this);
    // A ban record with no room gets kNoRoom, so the request still carries a room value; this
    // changes the cached user record itself, not a copy.
    if (user->permission_chat_id().isEmpty()) {
        user->permission_chat_id.set(ModelValue(kNoRoom));
    }
    ChatAPIHandler::sharedAPIClient().setUserPermission(
        user->id().json().toVariant(), user->permission_chat_id().json().toVariant(),
        lifted->id().json().toVariant(),
        [self](const QJsonValue&) {
            if (self) {
                self->refreshView();
                removeLoadingView(self);
            }
        },
        [self, failed](const BackendError&) {
            if (self) {
                removeLoadingView(self);
            }
            // The alert is shown after the loading view is removed; failed() checks the screen
            // itself, so it is also called when the screen is gone.
            failed();
        });
}
