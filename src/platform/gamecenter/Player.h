#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// A Game Center player: the identifier the account is derived from, and the display name.
struct Player {
    QString playerID;
    QString alias;
    QStringList friendIDs;

    bool operator==(const Player& other) const = default;
};

} // namespace platform
