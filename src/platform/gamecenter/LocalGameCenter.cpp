/*
 * Holds the local player, the directory and any directory error behind one mutex. Installing an
 * authenticate handler queues authenticate on the main thread. authenticate calls the handler with
 * no screen once a player is set, else with the directory error, else with a sign-in screen
 * listing the directory, else with a text saying how to set a player up. Choosing on that screen
 * sets the player and authenticates again, so the handler is called a second time. Look-ups copy
 * their results under the lock and deliver them through the main thread's queue.
 */
#include "platform/gamecenter/LocalGameCenter.h"

#include "platform/gamecenter/GameCenterSignInScreen.h"

#include <QCoreApplication>

namespace platform {

namespace {

void onMainThread(std::function<void()> work) {
    // Queued on the application object, so the work runs later in the main thread's event loop
    // even when the caller is already on that thread.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

} // namespace

LocalGameCenter::LocalGameCenter(std::optional<Player> player, PlayerDirectory directory,
                                 QString directoryError)
    : player_(std::move(player)), directory_(std::move(directory)),
      directoryError_(std::move(directoryError)) {
    if (player_) {
        // A player given at start is known to the directory too, so look-ups find it.
        const Player* listed = directory_.find(player_->playerID);
        // A player given without friends takes the friends listed for the same identifier; add
        // then replaces the listed entry with this player.
        if (listed && player_->friendIDs.isEmpty()) {
            player_->friendIDs = listed->friendIDs;
        }
        directory_.add(*player_);
    }
}

Player LocalGameCenter::localPlayer() const {
    QMutexLocker lock(&mutex_);
    return player_.value_or(Player{});
}

bool LocalGameCenter::isAuthenticated() const {
    QMutexLocker lock(&mutex_);
    return player_.has_value();
}

void LocalGameCenter::setAuthenticateHandler(AuthenticateHandler handler) {
    {
        QMutexLocker lock(&mutex_);
        handler_ = std::move(handler);
    }
    onMainThread([this] { authenticate(); });
}

void LocalGameCenter::authenticate() {
    QMutexLocker lock(&mutex_);
    const AuthenticateHandler handler = handler_;
    if (!handler) {
        return;
    }
    if (player_) {
        // Each branch copies what it needs and unlocks before calling the handler, so the handler
        // may call back into this object, for example localPlayer, without deadlock.
        lock.unlock();
        handler(nullptr, QString());
    } else if (!directoryError_.isEmpty()) {
        const QString error = directoryError_;
        lock.unlock();
        handler(nullptr, error);
    } else if (!directory_.players().isEmpty()) {
        const QList<Player> players = directory_.players();
        lock.unlock();
        handler(new GameCenterSignInScreen(players, [this](const Player& player) { choose(player); }),
                QString());
    } else {
        lock.unlock();
        handler(nullptr,
                QStringLiteral("No Game Center player is set up: start Veltrano with --player ID --alias "
                               "NAME, or with --players FILE to choose from a list of players"));
    }
}

void LocalGameCenter::choose(const Player& player) {
    {
        QMutexLocker lock(&mutex_);
        player_ = player;
    }
    authenticate();
}

void LocalGameCenter::loadPlayers(const QStringList& identifiers, PlayersCompletion completion) {
    QList<Player> players;
    {
        QMutexLocker lock(&mutex_);
        players = directory_.findAll(identifiers);
    }
    onMainThread([completion, players] { completion(players, QString()); });
}

void LocalGameCenter::loadFriends(PlayersCompletion completion) {
    if (!isAuthenticated()) {
        onMainThread([completion] { completion({}, QStringLiteral("The local player is not signed in")); });
        return;
    }
    loadPlayers(localPlayer().friendIDs, std::move(completion));
}

} // namespace platform
