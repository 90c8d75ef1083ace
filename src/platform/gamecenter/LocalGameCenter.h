#pragma once

#include "platform/gamecenter/GameCenter.h"
#include "platform/gamecenter/PlayerDirectory.h"

#include <QMutex>
#include <optional>

namespace platform {

// The game network of this machine: the local player is the one given at start (--player ID --alias NAME) or
// the one chosen on a sign-in screen that lists a player directory (--players FILE). Other players are looked
// up in that directory.
class LocalGameCenter : public GameCenter {
public:
    // directoryError, when not empty, is what went wrong reading the directory; authentication reports it.
    LocalGameCenter(std::optional<Player> player, PlayerDirectory directory, QString directoryError);

    Player localPlayer() const override;
    bool isAuthenticated() const override;
    void setAuthenticateHandler(AuthenticateHandler handler) override;
    void loadPlayers(const QStringList& identifiers, PlayersCompletion completion) override;
    void loadFriends(PlayersCompletion completion) override;

private:
    void authenticate();
    void choose(const Player& player);

    mutable QMutex mutex_;
    std::optional<Player> player_;
    PlayerDirectory directory_;
    QString directoryError_;
    AuthenticateHandler handler_;
};

} // namespace platform
