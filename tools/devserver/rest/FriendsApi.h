#pragma once

#include "rest/AccountStore.h"
#include "rest/ApiRequest.h"
#include "rest/FriendStore.h"

#include <nlohmann/json.hpp>

namespace devserver {

// The actions of "friends.php": reads each action's parameters from a request and gives the "data" of a
// successful reply. Refusals throw ApiError.
class FriendsApi {
public:
    FriendsApi(AccountStore& accounts, FriendStore& friends);

    // Users other than the caller come without their e-mail address and push token.
    nlohmann::json handle(const ApiRequest& request);

private:
    nlohmann::json reply(const ApiRequest& request, int userId);

    AccountStore& accounts_;
    FriendStore& friends_;
};

} // namespace devserver
