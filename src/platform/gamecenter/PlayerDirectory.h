#pragma once

#include "platform/gamecenter/Player.h"

#include <QHash>
#include <QList>
#include <QString>

namespace platform {

// The players a local game network knows, read from a JSON file:
// {"players": [{"playerID": "G:1001", "alias": "Steve", "friends": ["G:1002"]}, ...]}
class PlayerDirectory {
public:
    // The directory in the file, or an error text naming the file and what is wrong.
    static bool load(const QString& path, PlayerDirectory* directory, QString* error);
    static bool parse(const QByteArray& json, PlayerDirectory* directory, QString* error);

    void add(const Player& player);
    const QList<Player>& players() const { return players_; }
    const Player* find(const QString& playerID) const;
    // The listed players among the identifiers, each once, in the order first asked for.
    QList<Player> findAll(const QStringList& playerIDs) const;

private:
    QList<Player> players_;
    QHash<QString, qsizetype> index_;
};

} // namespace platform
