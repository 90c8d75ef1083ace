/*
 * Builds a lobby join message as indented JSON text. The sender's name fills both fromName and
 * fromId, and the message text repeats the user id.
 */
#include "LobbyJoin.h"

#include <QJsonDocument>
#include <QJsonObject>

QByteArray lobbyJoin(int messageType, const QString& sender, int userId) {
    const QJsonObject join{{"messageType", messageType},
                           {"fromName", sender},
                           {"fromId", sender},
                           {"userId", userId},
                           {"to", "All"},
                           {"message", QStringLiteral("A new user %1 joined").arg(userId)},
                           {"isComingMsg", false}};
    return QJsonDocument(join).toJson();
}
