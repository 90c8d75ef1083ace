#pragma once

#include "backend/AuthenticationEnvironment.h"

class ChatController;

// The account session's view of the running application: the session identifier and user of the lobby
// controller, the push token and signed-in user of the application delegate, and the Game Center player's
// alias.
class AppAuthenticationEnvironment : public AuthenticationEnvironment {
public:
    explicit AppAuthenticationEnvironment(ChatController& lobby);

    QString clientSessionID() const override;
    QString deviceTokenForPush() const override;
    QString localPlayerAlias() const override;
    void setUserLoggedIn(std::shared_ptr<ChatUser> user) override;
    void setLobbyUser(const ModelValue& userId, const QString& clientName) override;

private:
    ChatController& lobby_;
};
