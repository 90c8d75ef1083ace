/*
 * Signs a fresh player up through the shared account session and waits for its reply, whatever it
 * says. It then looks up the account's identifier on the devserver by name and makes that user the
 * delegate's signed-in user.
 */
#include "HostingFixture.h"

// Last: it takes Qt's "signals" keyword away.
#include "support/SecretServiceSession.h"

int HostingFixture::signInSession() {
    EXPECT_EQ(testsupport::SecretServiceSession::start(), "");
    const std::string name = freshName();
    bool answered = false;
    AuthenticationManager::sharedInstance().signupUser(
        QString::fromStdString(name), QStringLiteral("Local Hero"), [&](const auto&) { answered = true; });
    waitFor([&] { return answered; });
    const int id = server->accounts().userIdByName(name);
    me = std::make_shared<ChatUser>();
    me->id.set(id);
    me->name.set(QString::fromStdString(name));
    me->alias.set(QStringLiteral("Local Hero"));
    delegate->setUserLoggedIn(me);
    return id;
}
