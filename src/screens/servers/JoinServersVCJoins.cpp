// JoinServersVC: loading the list of servers and joining one of them.
#include "app/AppDelegate.h"
#include "app/ScreenHelpers.h"
#include "backend/AuthenticationManager.h"
#include "backend/ChatAPIHandler.h"
#include "backend/Utils.h"
#include "model/ChatPMServer.h"
#include "model/ChatRoom.h"
#include "model/JsonMapper.h"
#include "platform/ui/Segue.h"
#include "platform/ui/TableView.h"
#include "screens/common/RoomLists.h"
#include "screens/lobby/EditRoomVC.h"
#include "screens/servers/JoinServersVC.h"
#include "vpn/MCPECommsHandler.h"

#include <QPointer>

namespace {

// The backend's category of user-hosted game servers.
constexpr int kUserServerCategory = 1;

// The backend's game type of a list: 0 all, 1 survival, 2 creative.
qint64 gameTypeOf(bool isSurvival, bool isCreative) {
    // Survival takes precedence over creative. Creative alone gives 2, and neither flag gives 0.
    return isSurvival ? 1 : isCreative ? 2 : 0;
}

// The backend's privacy of a list: 0 public, 1 private, 2 the friends' servers.
qint64 privacyOf(bool isPrivate, bool isFriends) {
    // Friends takes precedence over private. Neither flag gives 0, public.
    return isFriends ? 2 : isPrivate ? 1 : 0;
}

// The rooms of the game type (survival 1, creative 0); every room for any other game type.
RecordList<ChatRoom> roomsOfGameType(const RecordList<ChatRoom>& rooms, qint64 gameType) {
    // Game type 0, or any other value, returns every room unchanged.
    if (gameType != 1 && gameType != 2) {
        return rooms;
    }
    // The room's survival field is 1 for survival and 0 for creative. For example, game type 2
    // gives 0, so only rooms whose survival is 0 are kept.
    const qint64 survival = gameType == 1 ? 1 : 0;
    RecordList<ChatRoom> kept;
    for (const std::shared_ptr<ChatRoom>& room : rooms) {
        if (room->survival().toInt() == survival) {
            kept.append(room);
        }
    }
    return kept;
}

} // namespace

void JoinServersVC::refreshView() {
    // Only the latest load's list is shown: a tab tapped meanwhile makes the earlier one out of date.
    const quint64 load = ++latestLoad_;
    // Every value other than userServer, hostedServer and an empty value included, loads
    // PocketMine servers.
    if (serverType_ != userServer) {
        loadPMServers(load);
        return;
    }
    QPointer<JoinServersVC> self(this);
    // User servers are filtered by game type and privacy on the backend. PocketMine servers are
    // filtered on the device.
    loadRoomList(this, kUserServerCategory, false, gameTypeOf(isSurvival_, isCreative_),
                 privacyOf(isPrivate_, isFriends_), [self, load](RecordList<ChatRoom> rooms) {
                     if (load != self->latestLoad_) {
                         return;
                     }
                     self->showRooms(std::move(rooms));
                 });
}

void JoinServersVC::loadPMServers(quint64 load) {
    // Both completions below remove this loading view.
    showLoadingView(this);
    QPointer<JoinServersVC> self(this);
    ChatAPIHandler::sharedAPIClient().getPMServers(
        [self, load](const QJsonValue& data) {
            // If the screen is gone, the reply is ignored.
            if (!self) {
                return;
            }
            // The loading view is removed even for a stale reply; only showing the list depends on
            // the counter.
            removeLoadingView(self);
            if (load != self->latestLoad_) {
                return;
            }
            // A tab tap always starts a newer load. If this reply is still the latest, the flags
            // read here are therefore the ones it was requested with.
            const auto rooms = JsonMapper::recordsFromData<ChatRoom>(Utils::getDataFromObject(data));
            RecordList<ChatRoom> kept =
                roomsOfGameType(rooms, gameTypeOf(self->isSurvival_, self->isCreative_));
            // A PocketMine room's hub is named after the user who opens it.
            const AppDelegate* delegate = getAppDelegate();
            // Without an app delegate, each room's host is set to null.
            const std::shared_ptr<ChatUser> user = delegate ? delegate->userLoggedIn() : nullptr;
            for (const std::shared_ptr<ChatRoom>& room : kept) {
                // Rooms are shared pointers, so the host set here is carried by the rooms that
                // showRooms stores.
                room->host.set(user);
            }
            self->showRooms(std::move(kept));
        },
        // The list stays as it was, without a word.
        [self](const BackendError&) {
            if (self) {
                removeLoadingView(self);
            }
        });
}

void JoinServersVC::didSelectRow(platform::TableView&, const platform::IndexPath& indexPath) {
    // Without sign-in, an alert is shown and nothing is joined.
    if (!AuthenticationManager::sharedInstance().isAuthenticated()) {
        showAlert(
            this, QStringLiteral("Error"),
            QStringLiteral("Unable to join to the host. You should be logged in to Game Center. Otherwise "
                           "you won't be able to join to hosts."),
            QStringLiteral("OK"));
        return;
    }
    // The row indexes shownRooms, so during a search it picks from the results, matching
    // numberOfRows.
    const ChatRoom& room = *shownRooms().at(indexPath.row);
    // Every variant other than hostedServer joins as a user server.
    if (serverType_ == hostedServer) {
        joinPMServer(room);
    } else {
        joinUserServer(room);
    }
}

void JoinServersVC::joinHub(const QString& segue, const HubRequest& request) {
    QPointer<JoinServersVC> self(this);
    joinThroughHandOff(
        this,
        [self, request](ChatAPIHandler::SuccessCB onSuccess, ChatAPIHandler::ErrorCB onError) {
            // The user id is read first; the hub request then receives the same completions that
            // joinThroughHandOff supplied.
            readSignedInUserId(self, [=](const QVariant& userId) { request(userId, onSuccess, onError); });
        },
        [self, segue] {
            // The comms mode becomes joining before the segue, so the next screen starts in that
            // mode.
            MCPECommsHandler::sharedInstance().setMode(MCPECommsHandler::joining);
            self->performSegue(segue, self);
        });
}

void JoinServersVC::joinUserServer(const ChatRoom& room) {
    // The hub id and chat id are copied into the request, so it holds no reference to the room,
    // which a later reload can replace.
    const QString hubId = room.hub_id();
    const QVariant chatId = room.id().json().toVariant();
    joinHub(QStringLiteral("joinRoom"), [=](const QVariant& userId, ChatAPIHandler::SuccessCB onSuccess,
                                            ChatAPIHandler::ErrorCB onError) {
        // The request also sends whether the device is on Wi-Fi and its phone type.
        ChatAPIHandler::sharedAPIClient().joinHub(hubId, userId, chatId, Utils::connectedViaWifi(),
                                                  Utils::getPhoneType(), std::move(onSuccess),
                                                  std::move(onError));
    });
}

void JoinServersVC::joinPMServer(const ChatRoom& room) {
    // The Wi-Fi check comes before any request, so without Wi-Fi only the alert appears.
    if (!Utils::connectedViaWifi()) {
        showAlert(this, QStringLiteral("Error"),
                  QStringLiteral("Sorry, Pocketmine servers are only supported over WIFI connections."),
                  QStringLiteral("OK"));
        return;
    }
    const std::shared_ptr<ChatPMServer> server = room.pm_server();
    const QString hubId = room.hub_id();
    const QVariant pmId = room.id().json().toVariant();
    // A room without PocketMine server data still sends the request, with an empty address and
    // port 0.
    const QString address = server ? server->hostip() : QString();
    const quint64 port = server ? server->hostport().toULongLong() : 0;
    joinHub(
        QStringLiteral("joinHostedServer"),
        [=](const QVariant& userId, ChatAPIHandler::SuccessCB onSuccess, ChatAPIHandler::ErrorCB onError) {
            ChatAPIHandler::sharedAPIClient().createPMHub(hubId, userId, pmId, address, port,
                                                          std::move(onSuccess), std::move(onError));
        });
}

void JoinServersVC::prepareForSegue(const platform::Segue& segue, QObject* sender) {
    platform::Screen::prepareForSegue(segue, sender);
    // The loading view is removed for every segue from this screen.
    removeLoadingView(this);
    // Only the PocketMine segue hands over a room: the app delegate's current chat room, or null
    // without a delegate.
    if (segue.identifier == QLatin1String("joinHostedServer")) {
        if (auto* inRoom = qobject_cast<EditRoomVC*>(segue.destination)) {
            AppDelegate* delegate = getAppDelegate();
            inRoom->setValue(delegate ? delegate->currentChatRoom() : nullptr);
        }
    }
}
