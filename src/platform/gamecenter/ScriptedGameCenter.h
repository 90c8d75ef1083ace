#pragma once

#include "platform/gamecenter/GameCenter.h"
#include "platform/gamecenter/PlayerDirectory.h"

#include <QMutex>

namespace platform {

// A game network for tests. The test chooses the local player, the known players and a look-up failure, calls
// the authentication handler when it likes, and reads which identifiers were asked for. Completions run on
// the main thread, as on the real one.
class ScriptedGameCenter : public GameCenter {
public:
    void setLocalPlayer(const Player& player, bool authenticated);
    void addPlayer(const Player& player);
    // Every look-up from now on fails with this text (empty: succeeds again).
    void setLoadError(const QString& error);
    // Calls the installed handler as the platform would.
    void callAuthenticateHandler(Screen* signInScreen, const QString& error);
    bool hasAuthenticateHandler() const;
    // The identifier lists of every look-up so far, in order.
    QList<QStringList> requestedIdentifiers() const;

    Player localPlayer() const override;
    bool isAuthenticated() const override;
    void setAuthenticateHandler(AuthenticateHandler handler) override;
    void loadPlayers(const QStringList& identifiers, PlayersCompletion completion) override;
    void loadFriends(PlayersCompletion completion) override;

private:
    mutable QMutex mutex_;
    Player local_;
    bool authenticated_ = false;
    PlayerDirectory players_;
    QString loadError_;
    AuthenticateHandler handler_;
    QList<QStringList> requests_;
};

} // namespace platform
