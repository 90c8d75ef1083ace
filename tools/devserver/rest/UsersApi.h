#pragma once

#include "rest/AccountStore.h"
#include "rest/ApiRequest.h"

#include <nlohmann/json.hpp>
#include <string>

namespace devserver {

// The actions of "users.php": reads each action's parameters from a request and gives the "data" of a
// successful reply. Refusals (missing or malformed parameters, bad tokens) throw ApiError.
class UsersApi {
public:
    // publicBase is the "https://host:port" under which pictures are served.
    UsersApi(AccountStore& accounts, std::string publicBase);

    nlohmann::json handle(const ApiRequest& request);

private:
    AccountStore& accounts_;
    const std::string publicBase_;
};

} // namespace devserver
