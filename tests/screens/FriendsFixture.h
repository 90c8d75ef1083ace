#pragma once

#include "OwnAccountSession.h"
#include "ScreensFixture.h"
#include "rest/FriendStore.h"

#include <nlohmann/json.hpp>

// Screens of the signed-in user's friends: the screens read an account session of the test's own, signed in
// by signIn() as a fresh account whose friendships the devserver's store makes directly.
class FriendsFixture : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        session = std::make_unique<OwnAccountSession>(keychainStore);
    }

    void TearDown() override {
        ScreensFixture::TearDown();
        session.reset();
    }

    void signIn() {
        const std::string name = freshName();
        session->signUp(name);
        me = server->accounts().userIdByName(name);
    }

    // Makes the user a friend of the signed-in user; gives the user.
    int befriend(int user) {
        server->friends().add(me, 0, nlohmann::json::array({user}));
        server->friends().respond(user, me, true);
        return user;
    }

    std::unique_ptr<OwnAccountSession> session;
    int me = 0;
};
