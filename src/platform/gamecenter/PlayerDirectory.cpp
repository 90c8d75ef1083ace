/*
 * Reads a JSON player list into an ordered list plus a hash from identifier to list position.
 * parse builds a local directory and moves it into the output only when every entry is valid, so a
 * failure leaves the caller's directory untouched. load wraps parse with the file read and puts
 * the path in front of the error text.
 */
#include "platform/gamecenter/PlayerDirectory.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace platform {

bool PlayerDirectory::load(const QString& path, PlayerDirectory* directory, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read the player directory %1: %2").arg(path, file.errorString());
        return false;
    }
    if (!parse(file.readAll(), directory, error)) {
        *error = QStringLiteral("The player directory %1 is not usable: %2").arg(path, *error);
        return false;
    }
    return true;
}

bool PlayerDirectory::parse(const QByteArray& json, PlayerDirectory* directory, QString* error) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = parseError.errorString();
        return false;
    }
    const QJsonValue list = document.object().value(QLatin1String("players"));
    if (!list.isArray()) {
        *error = QStringLiteral("it needs a \"players\" array");
        return false;
    }
    PlayerDirectory read;
    // An entry that is not an object becomes an empty object, so it fails the identifier check
    // below.
    for (const QJsonValue& entry : list.toArray()) {
        const QJsonObject object = entry.toObject();
        Player player{object.value(QLatin1String("playerID")).toString(),
                      object.value(QLatin1String("alias")).toString(),
                      {}};
        if (player.playerID.isEmpty() || player.alias.isEmpty()) {
            *error = QStringLiteral("every player needs a \"playerID\" and an \"alias\"");
            return false;
        }
        // A missing or non-array "friends" gives an empty array, and friend entries that are not
        // strings are skipped.
        for (const QJsonValue& friendID : object.value(QLatin1String("friends")).toArray()) {
            if (friendID.isString()) {
                player.friendIDs.append(friendID.toString());
            }
        }
        read.add(player);
    }
    *directory = std::move(read);
    return true;
}

void PlayerDirectory::add(const Player& player) {
    const auto found = index_.constFind(player.playerID);
    if (found != index_.constEnd()) {
        // A duplicate identifier replaces the earlier entry in place and keeps its position: two
        // entries with "G:1" leave one player, at the first one's index, with the second one's
        // alias.
        players_[*found] = player;
        return;
    }
    index_.insert(player.playerID, players_.size());
    players_.append(player);
}

const Player* PlayerDirectory::find(const QString& playerID) const {
    const auto found = index_.constFind(playerID);
    return found == index_.constEnd() ? nullptr : &players_[*found];
}

QList<Player> PlayerDirectory::findAll(const QStringList& playerIDs) const {
    QList<Player> found;
    for (const QString& playerID : playerIDs) {
        const Player* player = find(playerID);
        // Repeated requests are dropped by comparing whole players; because the directory holds
        // one player per identifier, asking for G:1, G:2, G:1 gives two players.
        if (player && !found.contains(*player)) {
            found.append(*player);
        }
    }
    return found;
}

} // namespace platform
