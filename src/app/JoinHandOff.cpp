#include "app/JoinHandOff.h"

#include "app/AppDelegate.h"
#include "backend/NormalizedPlayerID.h"
#include "backend/Utils.h"
#include "model/ChatPMServer.h"
#include "model/ChatRoom.h"
#include "model/ChatUser.h"
#include "model/ChatUserInvitations.h"
#include "model/JsonMapper.h"
#include "platform/gamecenter/GameCenter.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

namespace {

// A reply entry as JSON data and back into records, as every record of the reply is read.
template <typename R> std::shared_ptr<R> recordFrom(const QJsonValue& entry) {
    return JsonMapper::recordFromData<R>(Utils::getDataFromObject(entry));
}

template <typename R> RecordList<R> recordsFrom(const QJsonValue& entry) {
    return JsonMapper::recordsFromData<R>(Utils::getDataFromObject(entry));
}

void onMainThread(std::function<void()> work) {
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
        work();
    } else {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
    }
}

// A reply entry that is there and not null.
bool has(const QJsonObject& reply, const char* key) {
    const QJsonValue value = reply.value(QLatin1String(key));
    return !value.isUndefined() && !value.isNull();
}

} // namespace

void handleJoinRoom(const QJsonObject& reply, std::function<void()> callback) {
    QThreadPool::globalInstance()->start([reply, callback = std::move(callback)] {
        // A reply without a "user" or "chat" object publishes none; the callback still comes.
        const std::shared_ptr<ChatUser> user = recordFrom<ChatUser>(reply.value(QLatin1String("user")));
        if (user) {
            user->alias.set(platform::GameCenter::shared().localPlayer().alias);
        }
        const std::shared_ptr<ChatRoom> room = recordFrom<ChatRoom>(reply.value(QLatin1String("chat")));
        RecordList<ChatUser> aliasList;
        if (room) {
            if (has(reply, "pmserver")) {
                room->pm_server.set(recordFrom<ChatPMServer>(reply.value(QLatin1String("pmserver"))));
            }
            room->usersInRoom.set(recordsFrom<ChatUser>(reply.value(QLatin1String("users"))));
            const QByteArray invitations =
                Utils::getDataFromObject(reply.value(QLatin1String("invitations")));
            if (!invitations.isEmpty()) {
                room->userInvitions.set(JsonMapper::recordsFromData<ChatUserInvitations>(invitations));
            }
            // The room's named users, then its host: the very records of the room, so their aliases change in
            // place.
            for (const std::shared_ptr<ChatUser>& roomUser : room->usersInRoom()) {
                if (roomUser && !roomUser->name().isEmpty()) {
                    aliasList.append(roomUser);
                }
            }
            if (const std::shared_ptr<ChatUser> host = room->host(); host && !host->name().isEmpty()) {
                aliasList.append(host);
            }
        }

        fillAliasesForUsers(aliasList, [user, room, callback] {
            if (AppDelegate* delegate = getAppDelegate()) {
                delegate->setUserLoggedIn(user);
                delegate->setCurrentChatRoom(room);
            }
            if (callback) {
                callback();
            }
        });
    });
}

void fillAliasesForUsers(const RecordList<ChatUser>& users, std::function<void()> callback) {
    QStringList identifiers;
    for (const std::shared_ptr<ChatUser>& user : users) {
        // A user without a name has no player to ask for.
        if (user && !user->name().isEmpty()) {
            identifiers.append(QString(user->name()).replace(QLatin1Char('_'), QLatin1Char(':')));
        }
    }
    platform::GameCenter::shared().loadPlayers(
        identifiers,
        [users, callback = std::move(callback)](const QList<platform::Player>& players, const QString&) {
            // Game Center answers on the main thread; the hop only guards against one that does not.
            onMainThread([users, callback, players] {
                for (const platform::Player& player : players) {
                    const QString name = normalizedPlayerID(player.playerID);
                    for (const std::shared_ptr<ChatUser>& user : users) {
                        if (user && user->name() == name) {
                            user->alias.set(player.alias);
                        }
                    }
                }
                if (callback) {
                    callback();
                }
            });
        });
}
