/*
 * Keeps friendships and room invitations in memory, over the users of an AccountStore and the
 * rooms of a RoomStore. friendships_ maps an ordered pair (asker, asked) to requested or accepted;
 * invitations_ maps an id to an Invitation whose status is 0 while unanswered, 1 once accepted and
 * 2 once declined. One mutex guards both maps, and several methods call into the account and room
 * stores while holding it. The user and room checks in add and invite run before the lock is
 * taken, so a refusal there changes nothing.
 */
#include "rest/FriendStore.h"

#include "rest/ApiError.h"

namespace devserver {

using nlohmann::json;

// Keeps references, so both stores must outlive this one.
FriendStore::FriendStore(AccountStore& accounts, RoomStore& rooms) : accounts_(accounts), rooms_(rooms) {}

// Missing "friends" or "invitations" count as empty; the names must belong to existing accounts,
// or userIdByName refuses them. Seeded friendships are accepted outright.
void FriendStore::seed(const json& seed) {
    const json friendships = seed.value("friends", json::array());
    const json invitations = seed.value("invitations", json::array());
    if (!friendships.is_array() || !invitations.is_array())
        throw ApiError("\"friends\" and \"invitations\" must be arrays");
    const auto userNamed = [this](const json& name) {
        if (!name.is_string())
            throw ApiError("friends and invitations name users by their account name");
        return accounts_.userIdByName(name.get<std::string>());
    };
    for (const json& pair : friendships) {
        if (!pair.is_array() || pair.size() != 2)
            throw ApiError("every friendship is a pair of account names");
        const int first = userNamed(pair.at(0));
        const int second = userNamed(pair.at(1));
        const std::lock_guard lock(mutex_);
        friendships_[{first, second}] = accepted;
    }
    for (const json& row : invitations) {
        if (!row.is_object() || !row.contains("topic") || !row.at("topic").is_string())
            throw ApiError("every invitation needs \"from\", \"to\" and the \"topic\" of a room");
        // A missing "from" or "to" becomes null, which userNamed refuses as not a string.
        const int fromId = userNamed(row.value("from", json()));
        const int toId = userNamed(row.value("to", json()));
        RoomStore::ListFilter hosted;
        hosted.hostId = fromId;
        std::optional<int> chatId;
        for (const json& room : rooms_.rooms(hosted)) {
            // Topics compare as JSON values; when the sender hosts several rooms with this topic,
            // the last one listed wins.
            if (room.at("topic") == row.at("topic"))
                chatId = room.at("id").get<int>();
        }
        if (!chatId)
            throw ApiError("an invitation names a room its sender does not host");
        // Goes through invite, so a seeded invitation is held to the same permission rules as a
        // client's.
        invite(fromId, *chatId, {toId});
    }
}

// invite_status starts at -1, no invitation; inviteFriends overwrites it for a given room.
json FriendStore::friendEntry(int friendId, int status) const {
    const json info = accounts_.userInfo(friendId);
    return json{{"info", info},     {"name", info.at("alias")}, {"image_url", info.at("image_url")},
                {"status", status}, {"invite_status", -1},      {"social_source", 0}};
}

// The caller holds mutex_. A pair counts in either direction, and the entry describes the other
// user.
json FriendStore::friendsLocked(int userId, int status) const {
    json list = json::array();
    for (const auto& [pair, state] : friendships_) {
        if (state != status || (pair.first != userId && pair.second != userId))
            continue;
        list.push_back(friendEntry(pair.first == userId ? pair.second : pair.first, state));
    }
    return list;
}

json FriendStore::friends(int userId, int status) const {
    const std::lock_guard lock(mutex_);
    return friendsLocked(userId, status);
}

// Accepted friendships only; the set merges a friend linked in both directions.
std::set<int> FriendStore::friendIds(int userId) const {
    const std::lock_guard lock(mutex_);
    std::set<int> ids;
    for (const auto& [pair, state] : friendships_) {
        if (state == accepted && (pair.first == userId || pair.second == userId))
            ids.insert(pair.first == userId ? pair.second : pair.first);
    }
    return ids;
}

// Erases both directions whatever their state, so it also drops a pending request; a pair that
// does not exist is no error.
json FriendStore::remove(int userId, int friendId) {
    const std::lock_guard lock(mutex_);
    friendships_.erase({userId, friendId});
    friendships_.erase({friendId, userId});
    return friendsLocked(userId, accepted);
}

// Only requests made to this user, not those it made.
json FriendStore::requests(int userId) const {
    const std::lock_guard lock(mutex_);
    json list = json::array();
    for (const auto& [pair, state] : friendships_) {
        if (state == requested && pair.second == userId)
            list.push_back(friendEntry(pair.first, state));
    }
    return list;
}

// The request must run from friendId to userId. Declining erases it, so either user may ask again
// later; accepting keeps the pair's direction.
json FriendStore::respond(int userId, int friendId, bool accept) {
    const std::lock_guard lock(mutex_);
    const auto request = friendships_.find({friendId, userId});
    if (request == friendships_.end() || request->second != requested)
        throw ApiError("There is no friend request from this user");
    if (accept)
        request->second = accepted;
    else
        friendships_.erase(request);
    return friendsLocked(userId, accepted);
}

// An element names a user by an integer id, by a text of digits, or by an object whose string "id"
// is an account on the social network source. Objects without a linked user come back as
// not-joined entries; any other unknown user is refused before a request is stored. Asking oneself
// is skipped, and a pair that exists in either direction is left as it is, so a request from the
// other user is not accepted here.
json FriendStore::add(int userId, int source, const json& socials) {
    if (!socials.is_array())
        throw ApiError("Parameter socials is not an array");
    json notJoined = json::array();
    std::vector<int> asked;
    for (const json& account : socials) {
        std::optional<int> friendId;
        if (account.is_number_integer())
            friendId = account.get<int>();
        else if (account.is_string() && !account.get<std::string>().empty() &&
                 account.get<std::string>().find_first_not_of("0123456789") == std::string::npos)
            friendId = std::stoi(account.get<std::string>());
        else if (account.is_object() && account.contains("id") && account.at("id").is_string())
            friendId = accounts_.userWithSocial(source, account.at("id").get<std::string>());
        else
            throw ApiError("Every social account needs an \"id\"");
        if (!friendId && account.is_object()) {
            notJoined.push_back({{"mode", "not-joined"},
                                 {"name", account.value("name", "")},
                                 {"image_url", account.value("image_url", "")},
                                 {"social_source", source},
                                 {"invite_status", -1}});
            continue;
        }
        accounts_.userInfo(*friendId); // refuses unknown users
        if (*friendId != userId)
            asked.push_back(*friendId);
    }
    const std::lock_guard lock(mutex_);
    for (int friendId : asked) {
        if (!friendships_.count({userId, friendId}) && !friendships_.count({friendId, userId}))
            friendships_[{userId, friendId}] = requested;
    }
    // New requests are not accepted yet, so the list holds only existing friends, followed by the
    // not-joined accounts.
    json list = friendsLocked(userId, accepted);
    list.insert(list.end(), notJoined.begin(), notJoined.end());
    return list;
}

// Each accepted friend's invite_status takes the status of an invitation of theirs to this room;
// with several such invitations the last one visited sets it.
json FriendStore::inviteFriends(int userId, int chatId) const {
    rooms_.room(chatId); // refuses unknown rooms
    json list = friends(userId, accepted);
    const std::lock_guard lock(mutex_);
    for (json& entry : list) {
        const int friendId = entry.at("info").at("id");
        for (const auto& [id, invitation] : invitations_) {
            if (invitation.chatId == chatId && invitation.toId == friendId)
                entry["invite_status"] = invitation.status;
        }
    }
    return list;
}

// Checks the room, the sender's right and every invitee before locking, so either all invitations
// are made or none. Each call creates new ones with status 0, even for a user already invited.
void FriendStore::invite(int fromId, int chatId, const std::vector<int>& toIds) {
    rooms_.room(chatId);
    // Into a private room only its host invites; into a public one its host and members.
    const bool mayInvite =
        rooms_.isPublic(chatId) ? rooms_.isMember(chatId, fromId) : rooms_.hostsRoom(fromId, chatId);
    if (!mayInvite)
        throw ApiError(rooms_.isPublic(chatId) ? "You are not in this room"
                                               : "Only the room's host can invite to it");
    for (int toId : toIds)
        accounts_.userInfo(toId);
    const std::lock_guard lock(mutex_);
    for (int toId : toIds) {
        Invitation& created = invitations_[nextInvitationId_];
        created = Invitation{nextInvitationId_++, fromId, toId, chatId, 0};
    }
}

// Rooms with an invitation still unanswered or accepted; declined ones (status 2) are left out.
std::set<int> FriendStore::invitedRoomIds(int userId) const {
    const std::lock_guard lock(mutex_);
    std::set<int> rooms;
    for (const auto& [id, invitation] : invitations_) {
        if (invitation.toId == userId && invitation.status != 2)
            rooms.insert(invitation.chatId);
    }
    return rooms;
}

// An answer can be changed later: accepting after declining sets status 1 again.
json FriendStore::answerInvitation(int userId, int invitationId, bool accept) {
    const std::lock_guard lock(mutex_);
    const auto found = invitations_.find(invitationId);
    if (found == invitations_.end())
        throw ApiError("Unknown invitation");
    if (found->second.toId != userId)
        throw ApiError("Only the invited user can answer this invitation");
    found->second.status = accept ? 1 : 2;
    return invitationJson(found->second);
}

json FriendStore::roomOrNull(int chatId) const {
    try {
        return rooms_.room(chatId);
    } catch (const ApiError&) {
        return nullptr; // deleted since the invitation was sent
    }
}

json FriendStore::invitationJson(const Invitation& invitation) const {
    return json{{"id", invitation.id},
                {"user_from", accounts_.userInfo(invitation.fromId)},
                {"user_to", accounts_.userInfo(invitation.toId)},
                {"chat_room", roomOrNull(invitation.chatId)},
                {"status", invitation.status}};
}

// Unanswered invitations only, whereas invitationsToRoom lists every status.
json FriendStore::invitations(int userId) const {
    const std::lock_guard lock(mutex_);
    json list = json::array();
    for (const auto& [id, invitation] : invitations_) {
        if (invitation.toId == userId && invitation.status == 0)
            list.push_back(invitationJson(invitation));
    }
    return list;
}

json FriendStore::invitationsToRoom(int chatId) const {
    const std::lock_guard lock(mutex_);
    json list = json::array();
    for (const auto& [id, invitation] : invitations_) {
        if (invitation.chatId == chatId)
            list.push_back(invitationJson(invitation));
    }
    return list;
}

// Counts the same things requests and invitations list: friend requests made to this user and
// invitations still unanswered.
json FriendStore::newCounts(int userId) const {
    const std::lock_guard lock(mutex_);
    const auto newInvitations =
        std::count_if(invitations_.begin(), invitations_.end(), [&](const auto& entry) {
            return entry.second.toId == userId && entry.second.status == 0;
        });
    const auto newRequests = std::count_if(friendships_.begin(), friendships_.end(), [&](const auto& entry) {
        return entry.first.second == userId && entry.second == requested;
    });
    return json{{"invitations", newInvitations}, {"requests", newRequests}};
}

} // namespace devserver
