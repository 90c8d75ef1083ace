#pragma once

#include "rest/AccountStore.h"
#include "rest/RoomStore.h"

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>

namespace devserver {

// Friendships and room invitations of the stand-in backend, in memory. Only the receiver of a friend request
// answers it and only the invited user accepts or declines an invitation. Refusals throw ApiError with the
// text the client shows. Safe to use from the server's worker threads.
class FriendStore {
public:
    // Friendship states as the friend entries carry them.
    static constexpr int requested = 1;
    static constexpr int accepted = 2;

    FriendStore(AccountStore& accounts, RoomStore& rooms);

    // Adds the friendships and invitations of a seed whose users and rooms are there already:
    // {"friends": [[account name, account name]], "invitations": [{"from", "to": account names, "topic": of a
    // room that "from" hosts}]}. Throws ApiError on a malformed seed.
    void seed(const nlohmann::json& seed);

    // The user's friend entries in one state: {"info", "status", "invite_status", "social_source"}.
    nlohmann::json friends(int userId, int status) const;
    std::set<int> friendIds(int userId) const;
    // Removes the friendship either way; gives the remaining friends.
    nlohmann::json remove(int userId, int friendId);
    // Friend requests the user received and has not answered.
    nlohmann::json requests(int userId) const;
    nlohmann::json respond(int userId, int friendId, bool accept);
    // Asks each account for friendship: a user identifier, or a social account {"id", "name", "image_url"}
    // of the network source linked to a user. Accounts of nobody here come back as "not-joined" entries
    // beside the user's friends.
    nlohmann::json add(int userId, int source, const nlohmann::json& socials);

    // The user's friends with the state of their invitation to the room (-1 none, 0 new, 1 accepted,
    // 2 declined).
    nlohmann::json inviteFriends(int userId, int chatId) const;
    // Only the host invites into a private room; into a public one its members may too.
    void invite(int fromId, int chatId, const std::vector<int>& toIds);
    // The rooms the user is invited to and did not decline.
    std::set<int> invitedRoomIds(int userId) const;
    nlohmann::json answerInvitation(int userId, int invitationId, bool accept);
    // New invitations to the user, as {"id", "user_from", "user_to", "chat_room", "status"}.
    nlohmann::json invitations(int userId) const;
    nlohmann::json invitationsToRoom(int chatId) const;
    // {"invitations", "requests"}: the numbers of new ones.
    nlohmann::json newCounts(int userId) const;

private:
    struct Invitation {
        int id = 0;
        int fromId = 0;
        int toId = 0;
        int chatId = 0;
        int status = 0; // 0 new, 1 accepted, 2 declined
    };

    nlohmann::json friendEntry(int friendId, int status) const;
    nlohmann::json invitationJson(const Invitation& invitation) const;
    nlohmann::json roomOrNull(int chatId) const;
    nlohmann::json friendsLocked(int userId, int status) const;

    AccountStore& accounts_;
    RoomStore& rooms_;
    mutable std::mutex mutex_;
    std::map<std::pair<int, int>, int> friendships_; // (who asked, who was asked) -> state
    std::map<int, Invitation> invitations_;
    int nextInvitationId_ = 1;
};

} // namespace devserver
