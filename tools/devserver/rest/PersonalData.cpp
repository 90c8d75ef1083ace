/*
 * Strips other users' e-mail addresses and push tokens from a reply in one recursive walk.
 */
#include "rest/PersonalData.h"

namespace devserver {

namespace {

using nlohmann::json;

void leaveOutOthers(json& value, int callerId) {
    if (value.is_object()) {
        const auto id = value.find("id");
        // An "id" other than the caller's integer, a string one included, loses both fields;
        // objects without "id" keep theirs.
        if (id != value.end() && !(id->is_number_integer() && id->get<int>() == callerId)) {
            value.erase("email");
            value.erase("device_token");
        }
    }
    if (value.is_structured())
        for (json& element : value)
            leaveOutOthers(element, callerId);
}

} // namespace

json withoutOthersPersonalData(json reply, int callerId) {
    leaveOutOthers(reply, callerId);
    return reply;
}

} // namespace devserver
