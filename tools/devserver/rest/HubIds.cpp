/*
 * Derives hub identifiers for chats and PocketMine server rooms by hashing a "|"-joined key with
 * MD5 behind the host name and an underscore.
 */
#include "rest/HubIds.h"

#include <openssl/evp.h>

namespace devserver {

namespace {

std::string hubIdOf(const std::string& hostName, const std::string& key) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // MD5 gives 16 bytes, so the loop writes 32 hex digits, the high half of each byte first: 0x3a
    // gives "3a".
    EVP_Digest(key.data(), key.size(), digest, &length, EVP_md5(), nullptr);
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string hubId = hostName + '_';
    for (unsigned int index = 0; index < length; ++index) {
        hubId += hexDigits[digest[index] >> 4];
        hubId += hexDigits[digest[index] & 0xf];
    }
    return hubId;
}

// A value of the server's row as the client formats it into a key.
std::string keyPart(const nlohmann::json& row, const char* key) {
    const nlohmann::json& value = row.contains(key) ? row.at(key) : nlohmann::json();
    if (value.is_string())
        return value.get<std::string>();
    // A number keeps its JSON text, so 42 gives "42"; a missing key, null, boolean or any other
    // value reads "(null)".
    return value.is_number() ? value.dump() : "(null)";
}

} // namespace

std::string chatHubId(int chatId, const std::string& hostName, const std::string& topic) {
    return hubIdOf(hostName, std::to_string(chatId) + '|' + hostName + '|' + topic);
}

std::string pocketMineHubId(const nlohmann::json& server, const std::string& hostName) {
    return hubIdOf(hostName, keyPart(server, "id") + '|' + keyPart(server, "hostname") + '|' + hostName);
}

} // namespace devserver
