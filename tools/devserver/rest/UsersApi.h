#pragma once

#include "rest/AccountStore.h"
#include "rest/ApiRequest.h"
#include "rest/RoomStore.h"
#include "rest/SocialNetworks.h"

#include <nlohmann/json.hpp>
#include <string>

namespace devserver {

// The actions of "users.php": reads each action's parameters from a request and gives the "data" of a
// successful reply. Refusals (missing or malformed parameters, bad tokens, permissions set by anyone but the
// room's host, ratings of oneself or in a room the two do not share, social links without the network's
// token for the account) throw ApiError.
class UsersApi {
public:
    // publicBase is the "https://host:port" under which pictures are served.
    UsersApi(AccountStore& accounts, const RoomStore& rooms, const SocialNetworks& social,
             std::string publicBase);

    nlohmann::json handle(const ApiRequest& request);

private:
    AccountStore& accounts_;
    const RoomStore& rooms_;
    const SocialNetworks& social_;
    const std::string publicBase_;
};

} // namespace devserver
