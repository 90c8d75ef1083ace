#pragma once

#include "rest/AccountStore.h"
#include "rest/ApiRequest.h"
#include "rest/FriendStore.h"
#include "rest/RoomStore.h"

#include <nlohmann/json.hpp>
#include <string>

namespace devserver {

// The actions of "categories.php", "chats.php" and "pmservers.php": reads each action's parameters from a
// request and gives the "data" of a successful reply. Refusals throw ApiError, except in the hub actions
// that create or join a hub: their "data" is the JSON text of an envelope, which carries the refusal.
class RoomsApi {
public:
    // The refusal of a private room to a user it does not admit.
    static constexpr const char* privateText = "This room is private";

    RoomsApi(AccountStore& accounts, RoomStore& rooms, FriendStore& friends);

    // file is "categories", "chats" or "pmservers". Users other than the caller come without their e-mail
    // address and push token.
    nlohmann::json handle(const std::string& file, const ApiRequest& request);

private:
    nlohmann::json reply(const std::string& file, const ApiRequest& request, int userId);
    nlohmann::json chats(const ApiRequest& request, int userId);
    nlohmann::json hubs(const ApiRequest& request, int userId);
    nlohmann::json list(const ApiRequest& request, int userId) const;
    // The rooms a list by "privacy" shows the user (0 the public rooms, 1 the private rooms the user hosts or
    // is invited to, 2 the rooms the user's friends host) of the game type "chat_type" (0 all, 1 survival,
    // 2 creative).
    nlohmann::json byGameTypeAndPrivacy(const ApiRequest& request, int userId,
                                        const nlohmann::json& rooms) const;
    // Whether the user may see and enter the room: anyone a public room; a private one its host, its
    // members, the users invited to it and the host's friends.
    bool admits(int userId, int chatId) const;
    // Each throws ApiError unless the user may enter the room / is one of its users now (or its host).
    void checkAdmitted(int userId, int chatId) const;
    void checkInRoom(int userId, int chatId) const;
    // The join reply with the room's invitations, when it has any.
    nlohmann::json withInvitations(nlohmann::json reply) const;

    AccountStore& accounts_;
    RoomStore& rooms_;
    FriendStore& friends_;
};

} // namespace devserver
