#pragma once

#include "model/ModelValue.h"

#include <QString>
#include <memory>

class ChatUser;

// What the account session takes from, and hands on to, the rest of the application: the lobby controller's
// session identifier and its user, the push token and the signed-in user of the application delegate, and
// the Game Center local player's alias. The application installs one; calls come on the main thread.
class AuthenticationEnvironment {
public:
    virtual ~AuthenticationEnvironment() = default;

    // The lobby controller's session identifier (the switch's host name).
    virtual QString clientSessionID() const = 0;
    // The push token as text, empty when there is none.
    virtual QString deviceTokenForPush() const = 0;
    virtual QString localPlayerAlias() const = 0;

    // The application delegate's userLoggedIn.
    virtual void setUserLoggedIn(std::shared_ptr<ChatUser> user) = 0;
    // The lobby controller's user identifier and client name.
    virtual void setLobbyUser(const ModelValue& userId, const QString& clientName) = 0;
};
