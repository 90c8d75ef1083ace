/*
 * Keeps the test's chosen local player, known players, look-up error, handler and request log
 * behind one mutex. Installing a handler calls nothing; the test calls it through
 * callAuthenticateHandler. Every look-up is recorded, then answered through the main thread's
 * queue with either the set error and no players, or the directory's matches.
 */
#include "platform/gamecenter/ScriptedGameCenter.h"

#include <QCoreApplication>

namespace platform {

void ScriptedGameCenter::setLocalPlayer(const Player& player, bool authenticated) {
    QMutexLocker lock(&mutex_);
    local_ = player;
    authenticated_ = authenticated;
    // The local player is also added to the directory, so its own identifier can be looked up.
    players_.add(player);
}

void ScriptedGameCenter::addPlayer(const Player& player) {
    QMutexLocker lock(&mutex_);
    players_.add(player);
}

void ScriptedGameCenter::setLoadError(const QString& error) {
    QMutexLocker lock(&mutex_);
    loadError_ = error;
}

void ScriptedGameCenter::callAuthenticateHandler(Screen* signInScreen, const QString& error) {
    AuthenticateHandler handler;
    {
        QMutexLocker lock(&mutex_);
        handler = handler_;
    }
    if (handler) {
        handler(signInScreen, error);
    }
}

bool ScriptedGameCenter::hasAuthenticateHandler() const {
    QMutexLocker lock(&mutex_);
    return static_cast<bool>(handler_);
}

QList<QStringList> ScriptedGameCenter::requestedIdentifiers() const {
    QMutexLocker lock(&mutex_);
    return requests_;
}

Player ScriptedGameCenter::localPlayer() const {
    QMutexLocker lock(&mutex_);
    return local_;
}

bool ScriptedGameCenter::isAuthenticated() const {
    QMutexLocker lock(&mutex_);
    return authenticated_;
}

void ScriptedGameCenter::setAuthenticateHandler(AuthenticateHandler handler) {
    QMutexLocker lock(&mutex_);
    handler_ = std::move(handler);
}

void ScriptedGameCenter::loadPlayers(const QStringList& identifiers, PlayersCompletion completion) {
    QList<Player> found;
    QString error;
    {
        QMutexLocker lock(&mutex_);
        requests_.append(identifiers);
        error = loadError_;
        if (error.isEmpty()) {
            found = players_.findAll(identifiers);
        }
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [completion, found, error] { completion(found, error); },
        Qt::QueuedConnection);
}

void ScriptedGameCenter::loadFriends(PlayersCompletion completion) {
    // There is no sign-in check here: an unauthenticated local player's friends are still looked
    // up, and the request is recorded.
    loadPlayers(localPlayer().friendIDs, std::move(completion));
}

} // namespace platform
