#pragma once

#include <QByteArray>

// The backend's reply to a room list request: that many open rooms, each with its host and that many users
// in it; every third room is a game server.
QByteArray roomListReply(int roomCount, int usersPerRoom);
