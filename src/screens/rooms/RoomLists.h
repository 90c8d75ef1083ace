#pragma once

#include "model/ModelRecord.h"

#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class ChatRoom;

namespace platform {
class Screen;
}

// What the room lists share: loading a list, joining one of its rooms, searching it by topic and naming a
// room's host.

// The host's alias, or its name while it has no alias; empty for a room without a host.
QString hostDisplayName(const ChatRoom& room);

// The rooms whose topic contains the text, compared without regard to case, in list order.
RecordList<ChatRoom> roomsMatchingTopic(const RecordList<ChatRoom>& rooms, const QString& text);

// Sends a request for a list of rooms with the blocks it answers to.
using RoomListRequest = std::function<void(std::function<void(const QJsonValue& data)> onSuccess,
                                           std::function<void(const QString& error)> onError)>;

// Runs the request behind the screen's loading view, fills in the hosts' Game Center aliases and hands the
// rooms to onLoaded; a failure shows the "Error" alert and calls nothing. Nothing is called once the screen
// is gone.
void loadRooms(platform::Screen* screen, const RoomListRequest& request,
               std::function<void(RecordList<ChatRoom>)> onLoaded);

// Loads a room list of the backend's room lists as loadRooms does.
void loadRoomList(platform::Screen* screen, const QVariant& categoryId, bool willGetOffline, qint64 gameType,
                  qint64 privacy, std::function<void(RecordList<ChatRoom>)> onLoaded);

// Joins the room behind the screen's loading view, makes it the session's current room and performs the
// screen's segue "joinRoom"; a failure shows the "ERROR" alert.
void joinListedRoom(platform::Screen* screen, const ChatRoom& room);

// The end of every way into a room: the join reply becomes the session's current room, then beforeSegue
// runs (when given), the loading view goes and the screen performs "joinRoom". Nothing runs once the screen
// is gone.
void enterJoinedRoom(platform::Screen* screen, const QJsonValue& reply, std::function<void()> beforeSegue = {});
// A refused join, hub or hosting request: the loading view goes and the "ERROR" alert shows the text.
void showJoinFailure(platform::Screen* screen, const QString& error);
