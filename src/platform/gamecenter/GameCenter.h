#pragma once

#include "platform/gamecenter/Player.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

namespace platform {

class Screen;

// The game network's view of the local player and the others. Completions run on the main thread; the calls
// may come from any thread.
class GameCenter {
public:
    // Called with a sign-in screen to present, with an error text, or with neither (then the local player is
    // authenticated or still not); it may be called again later, for example once the user has signed in.
    using AuthenticateHandler = std::function<void(Screen* signInScreen, const QString& error)>;
    // The players found (in no promised order) or an error text.
    using PlayersCompletion = std::function<void(const QList<Player>& players, const QString& error)>;

    // The process's game network, as installed at start.
    static GameCenter& shared();
    static void setShared(std::shared_ptr<GameCenter> gameCenter);

    virtual ~GameCenter() = default;

    virtual Player localPlayer() const = 0;
    virtual bool isAuthenticated() const = 0;
    // Installing the handler starts the authentication of the local player.
    virtual void setAuthenticateHandler(AuthenticateHandler handler) = 0;
    virtual void loadPlayers(const QStringList& identifiers, PlayersCompletion completion) = 0;
    virtual void loadFriends(PlayersCompletion completion) = 0;
};

} // namespace platform
