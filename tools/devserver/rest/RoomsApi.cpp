/*
 * Serves the categories, pmservers and chats endpoints. handle resolves the token to a user, reply
 * picks the endpoint, and chats dispatches on the action; every reply then passes through
 * withoutOthersPersonalData for that user. Helpers at the top turn request fields into RoomStore
 * settings, devices and ports. Joins, room details and filtered lists are checked against room
 * privacy, membership, invitations and friendships before RoomStore acts. Hub actions answer with
 * a success/data/error envelope serialized to text, while other actions let ApiError propagate.
 */
#include "rest/RoomsApi.h"

#include "rest/ApiError.h"
#include "rest/PersonalData.h"

#include <regex>

namespace devserver {

namespace {

using nlohmann::json;

// An identifier that a list may leave out: absent or the empty text.
std::optional<int> optionalNumber(const ApiRequest& request, const std::string& name) {
    // request.number reads any field that is present and non-empty.
    if (request.field(name).empty())
        return std::nullopt;
    return request.number(name);
}

// topic and description must be present. Category existence, an empty topic and slot ranges are
// checked later by RoomStore::checkSettings.
RoomStore::Settings settingsOf(const ApiRequest& request) {
    RoomStore::Settings settings;
    settings.categoryId = request.number("category");
    settings.topic = request.required("topic");
    settings.desc = request.required("description");
    settings.places = request.number("slots");
    settings.voiceEnabled = request.flag("voice_enabled");
    settings.isPublic = request.flag("public");
    settings.survival = request.flag("survival");
    return settings;
}

RoomStore::Device deviceOf(const ApiRequest& request) {
    return RoomStore::Device{request.flag("wifi"), request.number("phone_type")};
}

// The game ports of "userPort": {"port0": "19132", ...}, each a decimal port.
std::vector<int> portsOf(const ApiRequest& request) {
    // A missing "userPort" becomes a null json, which the object check below refuses.
    const json& userPort = request.json.contains("userPort") ? request.json.at("userPort") : json();
    if (!userPort.is_object() || userPort.empty())
        throw ApiError("Parameter userPort is not an object of ports");
    std::vector<int> ports;
    // Keys must run port0 to port{n-1} for an object of n entries. {"port0": "19132", "port1":
    // "19133"} gives [19132, 19133], while {"port0": …, "port2": …} fails for lacking port1.
    for (std::size_t index = 0; index < userPort.size(); ++index) {
        const std::string key = "port" + std::to_string(index);
        if (!userPort.contains(key) || !userPort.at(key).is_string())
            throw ApiError("Parameter userPort lacks " + key);
        const int value = ApiRequest::numberFrom(userPort.at(key).get<std::string>(), "userPort");
        if (value < 1 || value > 65535)
            throw ApiError("Parameter userPort has a port out of range");
        ports.push_back(value);
    }
    return ports;
}

bool isDottedIPv4(const std::string& text) {
    static const std::regex dotted(R"((\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3}))");
    std::smatch parts;
    if (!std::regex_match(text, parts, dotted))
        return false;
    for (std::size_t part = 1; part <= 4; ++part) {
        if (std::stoi(parts[part]) > 255)
            return false;
    }
    return true;
}

} // namespace

RoomsApi::RoomsApi(AccountStore& accounts, RoomStore& rooms, FriendStore& friends)
    : accounts_(accounts), rooms_(rooms), friends_(friends) {}

json RoomsApi::handle(const std::string& file, const ApiRequest& request) {
    // The token is resolved first, so every endpoint needs a valid token before anything else is
    // read.
    const int userId = accounts_.userForToken(request.required("token"));
    return withoutOthersPersonalData(reply(file, request, userId), userId);
}

json RoomsApi::reply(const std::string& file, const ApiRequest& request, int userId) {
    if (file == "categories") {
        if (request.action != "list")
            throw ApiError("Unknown action " + request.action);
        // A missing or empty parent lists the top-level categories (0).
        return rooms_.categories(optionalNumber(request, "parent").value_or(0));
    }
    if (file == "pmservers") {
        if (request.action == "getpmservers")
            return rooms_.pmServerRooms();
        if (request.action == "get")
            return rooms_.pmServer(request.number("pm_id"));
        throw ApiError("Unknown action " + request.action);
    }
    // Any other file name falls through to chats.
    return chats(request, userId);
}

bool RoomsApi::admits(int userId, int chatId) const {
    // For an unknown room, isPublic throws "Unknown room" before privateText could be reached.
    if (rooms_.isPublic(chatId) || rooms_.isMember(chatId, userId) ||
        friends_.invitedRoomIds(userId).count(chatId))
        return true;
    // The friends tab lists the rooms friends host, private ones too.
    return friends_.friendIds(userId).count(rooms_.hostOf(chatId)) > 0;
}

void RoomsApi::checkAdmitted(int userId, int chatId) const {
    if (!admits(userId, chatId))
        throw ApiError(privateText);
}

void RoomsApi::checkInRoom(int userId, int chatId) const {
    rooms_.room(chatId); // refuses unknown rooms
    // The host counts as in the room even without entering it.
    if (!rooms_.isInRoom(chatId, userId))
        throw ApiError("You are not in this room");
}

json RoomsApi::list(const ApiRequest& request, int userId) const {
    RoomStore::ListFilter filter;
    filter.categoryId = optionalNumber(request, "cat_id");
    const std::string type = request.field("type");
    if (type == "my_chat") {
        // user_id is optional and defaults to the caller's own rooms.
        filter.hostId = optionalNumber(request, "user_id").value_or(userId);
    } else if (type == "friend_chat") {
        filter.friendIds = friends_.friendIds(userId);
        // An empty friendIds would make RoomStore::rooms list every room, so no friends means an
        // empty list.
        if (filter.friendIds.empty())
            return json::array();
    } else if (type.empty()) {
        // With no type, game type and privacy decide what is shown instead of admits.
        return byGameTypeAndPrivacy(request, userId, rooms_.rooms(filter));
    } else {
        throw ApiError("Unknown list type " + type);
    }
    json listed = json::array();
    for (const json& room : rooms_.rooms(filter)) {
        if (admits(userId, room.at("id")))
            listed.push_back(room);
    }
    return listed;
}

json RoomsApi::byGameTypeAndPrivacy(const ApiRequest& request, int userId, const json& rooms) const {
    const int gameType = request.number("chat_type");
    const int privacy = request.number("privacy");
    // chat_type 0 shows all rooms, 1 survival rooms only, and 2 non-survival rooms only.
    if (gameType < 0 || gameType > 2)
        throw ApiError("Unknown game type " + std::to_string(gameType));
    std::set<int> invitedRooms;
    std::set<int> friendIds;
    if (privacy == 1)
        invitedRooms = friends_.invitedRoomIds(userId);
    else if (privacy == 2)
        friendIds = friends_.friendIds(userId);
    else if (privacy != 0)
        throw ApiError("Unknown privacy " + std::to_string(privacy));
    json listed = json::array();
    for (const json& room : rooms) {
        const int hostId = room.at("host").at("id");
        const bool isPublic = room.at("public") == 1;
        // With privacy 0, only public rooms are shown. With 1, private rooms the caller hosts or
        // is invited to are shown. With 2, any room whose host is a friend is shown, public or
        // private.
        bool shown = isPublic;
        if (privacy == 1)
            shown = !isPublic && (hostId == userId || invitedRooms.count(room.at("id")));
        else if (privacy == 2)
            shown = friendIds.count(hostId) > 0;
        const bool survival = room.at("survival") == 1;
        // With chat_type 2, a survival room gives true == false and is dropped, while a
        // non-survival room gives false == false and is kept.
        if (shown && (gameType == 0 || survival == (gameType == 1)))
            listed.push_back(room);
    }
    return listed;
}

json RoomsApi::withInvitations(json reply) const {
    // The key is added only when the room has invitations.
    const json invitations = friends_.invitationsToRoom(reply.at("chat").at("id"));
    if (!invitations.empty())
        reply["invitations"] = invitations;
    return reply;
}

json RoomsApi::chats(const ApiRequest& request, int userId) {
    const std::string& action = request.action;
    if (action == "createHub" || action == "createPMHub" || action == "joinHub") {
        // The data is filtered before dump turns the envelope into text. Only ApiError becomes an
        // error envelope; any other exception propagates.
        try {
            return json{{"success", true},
                        {"data", withoutOthersPersonalData(hubs(request, userId), userId)},
                        {"error", nullptr}}
                .dump();
        } catch (const ApiError& error) {
            return json{{"success", false}, {"data", nullptr}, {"error", error.what()}}.dump();
        }
    }
    if (action == "list")
        return list(request, userId);
    if (action == "get_all_chats")
        return rooms_.history(userId);
    if (action == "create") {
        // The invited list is read before the room is saved, so a malformed list fails before any
        // room exists.
        const std::vector<int> invited = request.numbers("invited_user_ids");
        // Saved offline until the host joins the room or opens its hub.
        json room = rooms_.save(userId, settingsOf(request), deviceOf(request));
        friends_.invite(userId, room.at("id"), invited);
        return room;
    }
    if (action == "edit") {
        const int chatId = request.number("room_id");
        // Read before the edit, so a malformed list leaves the room unchanged.
        const std::vector<int> invited = request.numbers("invited_user_ids");
        json room = rooms_.edit(userId, chatId, settingsOf(request));
        friends_.invite(userId, chatId, invited);
        return room;
    }
    if (action == "delete") {
        rooms_.remove(userId, request.number("chat_id"));
        return true;
    }
    if (action == "close") {
        rooms_.close(userId, request.number("chat_id"));
        return true;
    }
    if (action == "set_status") {
        rooms_.setStatus(userId, request.number("chat_id"), request.number("status"), request.number("port"));
        return true;
    }
    if (action == "set_slots") {
        rooms_.setSlots(userId, request.number("chat_id"), request.number("slots"));
        return true;
    }
    if (action == "join") {
        const int chatId = request.number("chat_id");
        // Admission is checked before RoomStore::join, which would otherwise let anyone into an
        // open room.
        checkAdmitted(userId, chatId);
        return withInvitations(rooms_.join(userId, chatId, deviceOf(request)));
    }
    // A room's users, their sessions and its invitations are for the room's users only.
    if (action == "get") {
        const int chatId = request.number("chat_id");
        checkInRoom(userId, chatId);
        return withInvitations(rooms_.joinReply(userId, chatId));
    }
    if (action == "get_all_users") {
        const int chatId = request.number("chat_id");
        checkInRoom(userId, chatId);
        return json{{"users", rooms_.allUsers(chatId)}};
    }
    if (action == "joinpm")
        return rooms_.joinPMServer(userId, request.number("pmserver_id"));
    if (action == "leave") {
        rooms_.leave(userId, request.number("chat_id"));
        return true;
    }
    if (action == "leavepm") {
        rooms_.leavePMServer(userId, request.number("pmserver_id"));
        return true;
    }
    if (action == "kickuser") {
        // sID names the hub, and pID names the user to remove.
        rooms_.kick(userId, request.required("sID"), request.number("pID"));
        return true;
    }
    if (action == "userPortChange") {
        rooms_.setPorts(userId, request.required("hubName"), portsOf(request));
        return true;
    }
    throw ApiError("Unknown action " + action);
}

json RoomsApi::hubs(const ApiRequest& request, int userId) {
    // "pID" names the caller as the client knows itself; the token decides who acts.
    request.required("pID");
    const std::string hubId = request.required("sID");
    if (request.action == "createPMHub") {
        // PMIP, PMPort and userPort are only checked, never stored; pmserver_id alone picks the
        // room.
        if (!isDottedIPv4(request.required("PMIP")))
            throw ApiError("Parameter PMIP is not an IPv4 address");
        request.number("PMPort");
        if (request.required("userPort").empty())
            throw ApiError("Missing parameter userPort");
        return rooms_.createPMHub(userId, hubId, request.number("pmserver_id"));
    }
    // Called only to check the fields. The ports are dropped here, and userPortChange is what
    // records them.
    deviceOf(request);
    portsOf(request);
    const int chatId = request.number("chat_id");
    if (request.action == "createHub")
        return withInvitations(rooms_.createHub(userId, hubId, chatId, deviceOf(request)));
    // Joining through a hub needs the same admission as join; createHub relies on the host check
    // in RoomStore::createHub instead.
    checkAdmitted(userId, chatId);
    return withInvitations(rooms_.joinHub(userId, hubId, chatId));
}

} // namespace devserver
