/*
 * Shared helpers for room list screens: a host's display name, a topic filter that ignores case,
 * loading a list of rooms, and joining one. Loading and joining run asynchronously. Each shows the
 * screen's loading view first, and each callback holds the screen in a QPointer so that it does
 * nothing once the screen is destroyed. A successful join goes through enterJoinedRoom and a
 * failed one through showJoinFailure; both remove the loading view.
 */
#include "screens/rooms/RoomLists.h"

#include "app/JoinHandOff.h"
#include "app/ScreenHelpers.h"
#include "backend/ChatAPIHandler.h"
#include "backend/Utils.h"
#include "model/ChatRoom.h"
#include "model/ChatUser.h"
#include "model/JsonMapper.h"
#include "platform/ui/Screen.h"

#include <QPointer>

QString hostDisplayName(const ChatRoom& room) {
    const std::shared_ptr<ChatUser> host = room.host();
    if (!host) {
        return QString();
    }
    const QString alias = host->alias();
    // Only a null alias falls back to the name; an alias that is empty but not null is returned as
    // it stands.
    return alias.isNull() ? host->name() : alias;
}

RecordList<ChatRoom> roomsMatchingTopic(const RecordList<ChatRoom>& rooms, const QString& text) {
    RecordList<ChatRoom> matching;
    for (const std::shared_ptr<ChatRoom>& room : rooms) {
        if (room->topic().contains(text, Qt::CaseInsensitive)) {
            matching.append(room);
        }
    }
    return matching;
}

void loadRooms(platform::Screen* screen, const RoomListRequest& request,
               std::function<void(RecordList<ChatRoom>)> onLoaded) {
    showLoadingView(screen);
    // Held as a QPointer so the callbacks below can tell whether the screen was destroyed while
    // the request was in flight.
    QPointer<platform::Screen> self(screen);
    request(
        [self, onLoaded](const QJsonValue& data) {
            if (!self) {
                return;
            }
            const auto rooms = JsonMapper::recordsFromData<ChatRoom>(Utils::getDataFromObject(data));
            // Only rooms that have a host add to this list, and the loading view stays up until
            // those hosts' aliases have been filled in.
            RecordList<ChatUser> hosts;
            for (const std::shared_ptr<ChatRoom>& room : rooms) {
                if (const std::shared_ptr<ChatUser> host = room->host()) {
                    hosts.append(host);
                }
            }
            // The rooms are captured by value and handed to onLoaded only after the aliases are
            // filled, so rows built from them can already show the alias.
            fillAliasesForUsers(hosts, [self, onLoaded, rooms] {
                if (!self) {
                    return;
                }
                removeLoadingView(self);
                onLoaded(rooms);
            });
        },
        [self](const QString& error) {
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
        [=](auto onSuccess, auto onError) {
            ChatAPIHandler::sharedAPIClient().getRooms(categoryId, willGetOffline, gameType, privacy,
                                                       std::move(onSuccess), std::move(onError));
        },
        std::move(onLoaded));
}

void joinListedRoom(platform::Screen* screen, const ChatRoom& room) {
    showLoadingView(screen);
    QPointer<platform::Screen> self(screen);
    ChatAPIHandler::sharedAPIClient().joinRoom(
        room.id().json().toVariant(), Utils::connectedViaWifi(), Utils::getPhoneType(),
        [self](const QJsonValue& data) { enterJoinedRoom(self, data); },
        [self](const QString& error) { showJoinFailure(self, error); });
}

void enterJoinedRoom(platform::Screen* screen, const QJsonValue& reply, std::function<void()> beforeSegue) {
    // Callers pass a QPointer, which converts to null once the screen is destroyed, so a null
    // screen ends here.
    if (!screen) {
        return;
    }
    QPointer<platform::Screen> self(screen);
    handleJoinRoom(reply.toObject(), [self, beforeSegue] {
        if (!self) {
            return;
        }
        // beforeSegue runs before the loading view is removed and the segue is performed, so
        // whatever it sets is in place before the segue.
        if (beforeSegue) {
            beforeSegue();
        }
        removeLoadingView(self);
        self->performSegue(QStringLiteral("joinRoom"), self);
    });
}

void showJoinFailure(platform::Screen* screen, const QString& error) {
    // A null screen, as a QPointer yields once its screen is destroyed, shows nothing.
    if (!screen) {
        return;
    }
    removeLoadingView(screen);
    showAlert(screen, QStringLiteral("ERROR"), error, QStringLiteral("OK"));
}
