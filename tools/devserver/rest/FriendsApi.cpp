/*
 * Maps each "friends.php" action onto a FriendStore call for the user the request's token names.
 * handle resolves the caller, reply picks the action by its exact, case-sensitive name and reads
 * that action's parameters, and the store's result is then stripped of other users' e-mail
 * addresses and push tokens. An unknown action ends in an ApiError.
 */
#include "rest/FriendsApi.h"

#include "rest/ApiError.h"
#include "rest/PersonalData.h"

namespace devserver {

using nlohmann::json;

FriendsApi::FriendsApi(AccountStore& accounts, FriendStore& friends)
    : accounts_(accounts), friends_(friends) {}

json FriendsApi::handle(const ApiRequest& request) {
    // The token is resolved before the action is looked at, so every action, an unknown one
    // included, needs a "token".
    const int userId = accounts_.userForToken(request.required("token"));
    return withoutOthersPersonalData(reply(request, userId), userId);
}

json FriendsApi::reply(const ApiRequest& request, int userId) {
    const std::string& action = request.action;
    if (action == "get")
        return friends_.friends(userId, request.number("status"));
    if (action == "remove")
        return friends_.remove(userId, request.number("friend_id"));
    if (action == "getrequests")
        return friends_.requests(userId);
    if (action == "respond")
        return friends_.respond(userId, request.number("friend_id"), request.flag("accept"));
    if (action == "getinvitefriends")
        return friends_.inviteFriends(userId, request.number("chat_room_id"));
    if (action == "sendinvite") {
        const int chatId = request.number("chat_room_id");
        const std::vector<int> invited = request.numbers("user_to_ids");
        // An empty list is refused here, before the store is reached.
        if (invited.empty())
            throw ApiError("Missing parameter user_to_ids");
        friends_.invite(userId, chatId, invited);
        // Sending invitations gives no data of its own, so the reply's "data" is just true.
        return true;
    }
    if (action == "acceptinvite")
        return friends_.answerInvitation(userId, request.number("invite_id"), true);
    if (action == "declineinvite")
        return friends_.answerInvitation(userId, request.number("invite_id"), false);
    if (action == "getInvitations")
        return friends_.invitations(userId);
    if (action == "newRequests")
        return friends_.newCounts(userId);
    if (action == "add") {
        // With exceptions off, malformed text becomes nlohmann's discarded value instead of
        // throwing, and add receives that value.
        const json socials = json::parse(request.required("socials"), nullptr, false);
        return friends_.add(userId, request.number("source"), socials);
    }
    throw ApiError("Unknown action " + action);
}

} // namespace devserver
