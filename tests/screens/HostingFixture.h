#pragma once

#include "ScreensFixture.h"
#include "backend/AuthenticationManager.h"
#include "model/ChatUser.h"

// Screens of a signed-in host: the account session signs up a fresh player (so the credentials live in a
// private Secret Service and the shared REST client carries its token), and the session's user is that
// account.
class HostingFixture : public ScreensFixture {
protected:
    // Signs a fresh player up through the account session; gives its user identifier.
    int signInSession();

    std::shared_ptr<ChatUser> me;
};
