#pragma once

#include <QByteArray>
#include <QString>

// A lobby join as a newcomer sends it, from the sender of that name and user id; messageType is the lobby's
// code of a join.
QByteArray lobbyJoin(int messageType, const QString& sender, int userId);
