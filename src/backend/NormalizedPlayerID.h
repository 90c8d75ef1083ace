#pragma once

#include <QString>

// The account name of a Game Center player: the player identifier with every ":" replaced by "_".
QString normalizedPlayerID(const QString& playerID);
