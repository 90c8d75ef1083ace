/*
 * Runs the room lists' shared requests and small lookups. loadRooms and joinThroughHandOff take a
 * request as a function of its two completions and show the screen's loading view. They guard
 * every completion with a QPointer, so a closed screen gets no calls. loadRoomList and
 * joinListedRoom only build such a request for one backend call. Loading waits for the hosts'
 * aliases before handing over the rooms, and joining waits for the hand-off.
 */
#include "screens/common/RoomLists.h"

#include "app/JoinHandOff.h"
#include "app/ScreenHelpers.h"
#include "backend/AuthenticationManager.h"
#include "backend/ChatAPIHandler.h"
#include "backend/Utils.h"
#include "model/ChatRoom.h"
#include "model/ChatUser.h"
#include "model/JsonMapper.h"
#include "platform/ui/Screen.h"
#include "screens/common/UserCredentials.h"

#include <QPointer>

QString hostDisplayName(const ChatRoom& room) {
    const std::shared_ptr<ChatUser> host = room.host();
    if (!host) {
        return QString();
    }
    const QString alias = host->alias();
    // This tests isNull, not isEmpty: an alias that is empty but not null is returned as an empty
    // name.
    return alias.isNull() ? host->name() : alias;
}

RecordList<ChatRoom> roomsMatchingTopic(const RecordList<ChatRoom>& rooms, const QString& text) {
    RecordList<ChatRoom> matching;
    for (const std::shared_ptr<ChatRoom>& room : rooms) {
        if (room->topic().contains(text, Qt::CaseInsensitive)) {
            // The shared pointer is appended, so the matches and the source list hold the same
            // room records.
            matching.append(room);
        }
    }
    return matching;
}

void loadRooms(platform::Screen* screen, const RoomListRequest& request,
               std::function<void(RecordList<ChatRoom>)> onLoaded) {
    showLoadingView(screen);
    QPointer<platform::Screen> self(screen);
    request(
        [self, onLoaded](const QJsonValue& data) {
            if (!self) {
                return;
            }
            const auto rooms = JsonMapper::recordsFromData<ChatRoom>(Utils::getDataFromObject(data));
            RecordList<ChatUser> hosts;
            // Rooms without a host add nothing, so hosts can be shorter than rooms.
            for (const std::shared_ptr<ChatRoom>& room : rooms) {
                if (const std::shared_ptr<ChatUser> host = room->host()) {
                    hosts.append(host);
                }
            }
            // The loading view stays up until the aliases are filled, so onLoaded gets rooms whose
            // hosts already carry them.
            fillAliasesForUsers(hosts, [self, onLoaded, rooms] {
                if (!self) {
                    return;
                }
                removeLoadingView(self);
                onLoaded(rooms);
            });
        },
        [self](const BackendError& error) {
            if (!self) {
                return;
            }
            removeLoadingView(self);
            showAlert(self, QStringLiteral("Error"), error, QStringLiteral("OK"));
        });
}

void loadRoomList(platform::Screen* screen, const QVariant& categoryId, bool willGetOffline, qint64 gameType,
                  qint64 privacy, std::function<void(RecordList<ChatRoom>)> onLoaded) {
    loadRooms(
        screen,
        [=](ChatAPIHandler::SuccessCB onSuccess, ChatAPIHandler::ErrorCB onError) {
            // The [=] capture copies the filter values into the request, so it can run without the
            // caller's variables.
            ChatAPIHandler::sharedAPIClient().getRooms(categoryId, willGetOffline, gameType, privacy,
                                                       std::move(onSuccess), std::move(onError));
        },
        std::move(onLoaded));
}

void readSignedInUserId(QObject* context, std::function<void(const QVariant& userId)> then) {
    readUserCredentials(context, [then = std::move(then)](const QVariantMap& credentials) {
        then(credentials.value(AuthenticationManager::userIdKey));
    });
}

void joinThroughHandOff(platform::Screen* screen, const JoinRequest& request,
                        std::function<void()> onJoined) {
    showLoadingView(screen);
    QPointer<platform::Screen> self(screen);
    request(
        [self, onJoined = std::move(onJoined)](const QJsonValue& data) {
            if (!self) {
                return;
            }
            // The loading view stays up through the hand-off; a reply that is not a JSON object
            // arrives as an empty object.
            handleJoinRoom(data.toObject(), [self, onJoined] {
                if (!self) {
                    return;
                }
                removeLoadingView(self);
                onJoined();
            });
        },
        [self](const BackendError& error) {
            if (!self) {
                return;
            }
            removeLoadingView(self);
            showAlert(self, QStringLiteral("ERROR"), error, QStringLiteral("OK"));
        });
}

void joinListedRoom(platform::Screen* screen, const ChatRoom& room) {
    // The id becomes a variant here and is captured by value, so the room need not outlive the
    // request.
    const QVariant chatId = room.id().json().toVariant();
    joinThroughHandOff(
        screen,
        [chatId](ChatAPIHandler::SuccessCB onSuccess, ChatAPIHandler::ErrorCB onError) {
            ChatAPIHandler::sharedAPIClient().joinRoom(chatId, Utils::connectedViaWifi(),
                                                       Utils::getPhoneType(), std::move(onSuccess),
                                                       std::move(onError));
        },
        [screen] { screen->performSegue(QStringLiteral("joinRoom"), screen); });
}
