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

    nlohmann::json handle(const ApiRequest& request);

private:
    AccountStore& accounts_;
    FriendStore& friends_;
};

} // namespace devserver
