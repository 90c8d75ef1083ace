#pragma once

#include <nlohmann/json.hpp>

namespace devserver {

// The reply with the e-mail address and push token ("email", "device_token") of every user in it left out but
// the caller's own; a user is any object with an "id" and either of them, however deep in the reply.
nlohmann::json withoutOthersPersonalData(nlohmann::json reply, int callerId);

} // namespace devserver
