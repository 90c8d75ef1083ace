/*
 * Turns a player identifier into an account name by replacing every colon with an underscore.
 */
#include "backend/NormalizedPlayerID.h"

QString normalizedPlayerID(const QString& playerID) {
    QString name = playerID;
    return name.replace(u':', u'_');
}
