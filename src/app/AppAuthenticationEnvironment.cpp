/*
 * Forwards each call to where the state lives and keeps none of its own, so each answer is read at
 * the moment it is asked; the lobby is held by reference and must outlive this object.
 */
#include "app/AppAuthenticationEnvironment.h"

#include "app/AppDelegate.h"
#include "lobby/ChatController.h"
#include "model/ChatUser.h"
#include "platform/gamecenter/GameCenter.h"

AppAuthenticationEnvironment::AppAuthenticationEnvironment(ChatController& lobby) : lobby_(lobby) {}

QString AppAuthenticationEnvironment::clientSessionID() const {
    return lobby_.clientSessionID();
}

QString AppAuthenticationEnvironment::deviceTokenForPush() const {
    const AppDelegate* delegate = getAppDelegate();
    // Before main installs the delegate, the token is a null QString rather than an error.
    return delegate ? delegate->deviceTokenForPush() : QString();
}

QString AppAuthenticationEnvironment::localPlayerAlias() const {
    return platform::GameCenter::shared().localPlayer().alias;
}

void AppAuthenticationEnvironment::setUserLoggedIn(std::shared_ptr<ChatUser> user) {
    // Without a delegate the user is dropped silently.
    if (AppDelegate* delegate = getAppDelegate())
        delegate->setUserLoggedIn(std::move(user));
}

void AppAuthenticationEnvironment::setLobbyUser(const ModelValue& userId, const QString& clientName) {
    lobby_.setUserId(userId);
    lobby_.setClientName(clientName);
}
