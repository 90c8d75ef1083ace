#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace devserver {

// The hub identifiers the application derives for a room: "<host name>_<MD5 of a key>" in 32 lower-case
// hexadecimal digits. The key of a chat is "<room id>|<host name>|<topic>"; of a PocketMine server's room
// "<server id>|<server host name>|<host name>", so one host's rooms of a server share it. A key part the
// client lacks reads "(null)", as the client writes it.
std::string chatHubId(int chatId, const std::string& hostName, const std::string& topic);
std::string pocketMineHubId(const nlohmann::json& server, const std::string& hostName);

} // namespace devserver
