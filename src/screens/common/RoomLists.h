#pragma once

#include "backend/ChatAPIHandler.h"
#include "model/ModelRecord.h"

#include <QMargins>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class ChatRoom;
class QObject;

namespace platform {
class Screen;
}

// What the room lists share: loading a list, joining one of its rooms, searching it by topic and naming a
// room's host.

// Space between the texts of a list's row and the row's edges.
inline constexpr QMargins kRowContentMargins(15, 6, 15, 6);

// The host's alias, or its name while it has no alias; empty for a room without a host.
QString hostDisplayName(const ChatRoom& room);

// The rooms whose topic contains the text, compared without regard to case, in list order.
RecordList<ChatRoom> roomsMatchingTopic(const RecordList<ChatRoom>& rooms, const QString& text);

// A room list request of the REST client, started with the completions it must call.
using RoomListRequest =
    std::function<void(ChatAPIHandler::SuccessCB onSuccess, ChatAPIHandler::ErrorCB onError)>;

// Runs the request behind the screen's loading view, fills in the hosts' Game Center aliases and hands the
// rooms to onLoaded; a failure shows the "Error" alert and calls nothing. Nothing is called once the screen
// is gone.
void loadRooms(platform::Screen* screen, const RoomListRequest& request,
               std::function<void(RecordList<ChatRoom>)> onLoaded);

// Loads a room list of the backend's room lists as loadRooms does.
void loadRoomList(platform::Screen* screen, const QVariant& categoryId, bool willGetOffline, qint64 gameType,
                  qint64 privacy, std::function<void(RecordList<ChatRoom>)> onLoaded);

// Reads the signed-in account's user identifier ("USER_ID" of the credentials; null when there is none) off
// the main thread and hands it to then on the main thread while the context lives.
void readSignedInUserId(QObject* context, std::function<void(const QVariant& userId)> then);

// A join request of the REST client, started with the completions it must call.
using JoinRequest = std::function<void(ChatAPIHandler::SuccessCB onSuccess, ChatAPIHandler::ErrorCB onError)>;

// Runs the join request behind the screen's loading view and hands its reply to the join hand-off; once the
// room is the session's current room, the loading view goes and onJoined runs. A failure removes the loading
// view and shows the "ERROR" alert; nothing else changes. Nothing is called once the screen is gone.
void joinThroughHandOff(platform::Screen* screen, const JoinRequest& request, std::function<void()> onJoined);

// Joins the room (a chat or a room of the categories) and performs the screen's segue "joinRoom".
void joinListedRoom(platform::Screen* screen, const ChatRoom& room);
