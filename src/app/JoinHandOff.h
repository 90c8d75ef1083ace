#pragma once

#include "model/ModelRecord.h"

#include <QJsonObject>
#include <functional>

class ChatUser;

// Turns the backend's join reply (the data of joining, creating or refreshing a room: "user", "chat", "users"
// and the optional "pmserver" and "invitations") into the session's current user and room, fills in the Game
// Center aliases of the room's users, and only then publishes the user and the room on the application
// delegate and calls back. The records are built on a worker; publishing and the callback happen on the main
// thread, so a screen reads a complete room as soon as it is called back.
void handleJoinRoom(const QJsonObject& reply, std::function<void()> callback);

// Asks Game Center for the players behind the users' names and sets each user's alias to its player's alias.
// Users without a name are not looked up. The callback (may be empty) runs on the main thread once the
// aliases are set, also when Game Center fails; then the aliases stay as they were.
void fillAliasesForUsers(const RecordList<ChatUser>& users, std::function<void()> callback);
