#pragma once

#include "AccountSession.h"
#include "ScreensFixture.h"
#include "rest/FriendStore.h"

#include <nlohmann/json.hpp>

// Screens of the signed-in user's friends: the account session is signed in as a fresh account whose
// friendships the devserver's store makes directly.
class FriendsFixture : public ScreensFixture {
protected:
    void signIn() {
        const std::string name = freshName();
        signUpAccountSession(name);
        me = server->accounts().userIdByName(name);
    }

    // Makes the user a friend of the signed-in user; gives the user.
    int befriend(int user) {
        server->friends().add(me, 0, nlohmann::json::array({user}));
        server->friends().respond(user, me, true);
        return user;
    }

    int me = 0;
};
