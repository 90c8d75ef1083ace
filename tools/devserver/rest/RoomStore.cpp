/*
 * Keeps rooms, categories and PocketMine server rows in memory behind one mutex, and turns each
 * change into the JSON rows the client reads. Every public method locks mutex_ once and then works
 * through private helpers such as find, enter, addRoom and roomJson, which assume the lock is
 * already held. Because std::mutex is not recursive, public methods never call one another. A room
 * starts in addRoom (open, or offline when saved) and moves through enter, reopen and closeLocked.
 * Hub identifiers are claimed by checkHubFree followed by takeHub, so at most one room holds a
 * given identifier. AccountStore is consulted while the lock is held, except in seed.
 */
#include "rest/RoomStore.h"

#include "rest/ApiError.h"
#include "rest/HubIds.h"

#include <ctime>

namespace devserver {

namespace {

using nlohmann::json;

// Dates as the client reads them: "yyyy-MM-dd'T'HH:mm:ss.SSSZ" in UTC.
std::string now() {
    // gmtime_r is the POSIX re-entrant form, so worker threads do not share the static tm of
    // gmtime.
    const std::time_t seconds = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    // The milliseconds and the offset are literal text: the seconds are already UTC, so every
    // stamp ends in .000+0000.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000+0000", &utc);
    return text;
}

// Scans the array in order and returns the first row whose "id" equals id, so a duplicated id in a
// seed hides the later rows. When nothing matches it throws ApiError with the given refusal.
const json& rowWithId(const json& table, int id, const char* refusal) {
    for (const json& row : table) {
        if (row.at("id") == id)
            return row;
    }
    throw ApiError(refusal);
}

} // namespace

RoomStore::RoomStore(AccountStore& accounts) : accounts_(accounts) {}

void RoomStore::seed(const json& seed) {
    if (!seed.is_object())
        throw ApiError("the seed must be an object");
    // A missing key counts as an empty array; a present key is taken as it stands and its type is
    // checked just below.
    const json categories = seed.value("categories", json::array());
    const json servers = seed.value("pmservers", json::array());
    const json rooms = seed.value("rooms", json::array());
    if (!categories.is_array() || !servers.is_array() || !rooms.is_array())
        throw ApiError("\"categories\", \"pmservers\" and \"rooms\" must be arrays");
    // All categories and servers are checked before any is stored, so one bad row leaves the store
    // unchanged. Rooms are added one at a time instead, so a bad room throws after the earlier
    // rooms, and every category and server, are already kept.
    for (const json& row : categories) {
        if (!row.is_object() || !row.contains("id") || !row.at("id").is_number_integer() ||
            !row.contains("title"))
            throw ApiError("every category needs a numeric \"id\" and a \"title\"");
    }
    for (const json& row : servers) {
        if (!row.is_object() || !row.contains("id") || !row.at("id").is_number_integer() ||
            !row.contains("hostip") || !row.contains("hostport"))
            throw ApiError("every PocketMine server needs a numeric \"id\", a \"hostip\" and a \"hostport\"");
    }
    {
        const std::lock_guard lock(mutex_);
        categories_.insert(categories_.end(), categories.begin(), categories.end());
        pmServers_.insert(pmServers_.end(), servers.begin(), servers.end());
    }
    for (const json& row : rooms) {
        if (!row.is_object() || !row.contains("host") || !row.at("host").is_string())
            throw ApiError("every room needs the account name of its \"host\"");
        Settings settings;
        // Defaults are category 3, empty topic and description, 10 slots, public, survival and
        // voice. A key present with the wrong type makes value() throw a json exception, which is
        // rethrown as an ApiError.
        try {
            settings.categoryId = row.value("category_id", 3);
            settings.topic = row.value("topic", "");
            settings.desc = row.value("desc", "");
            settings.places = row.value("slots", 10);
            settings.isPublic = row.value("public", true);
            settings.survival = row.value("survival", true);
            settings.voiceEnabled = row.value("voice_enabled", true);
        } catch (const json::exception& error) {
            throw ApiError(std::string("a room has a value of the wrong type: ") + error.what());
        }
        // The account lookup runs before mutex_ is taken.
        const int hostId = accounts_.userIdByName(row.at("host").get<std::string>());
        const std::lock_guard lock(mutex_);
        // checkSettings reads categories_, so it runs under the lock, and it sees the seed's own
        // categories because they were stored above. A room without "topic" keeps the empty
        // default and is refused here.
        checkSettings(settings);
        // A saved room: offline until its host opens it.
        addRoom(hostId, settings, Device{true, 1}).status = 0;
    }
}

// Callers hold mutex_; an absent id throws "Unknown room".
RoomStore::Room& RoomStore::find(int chatId) {
    const auto found = rooms_.find(chatId);
    if (found == rooms_.end())
        throw ApiError("Unknown room");
    return found->second;
}

const RoomStore::Room& RoomStore::find(int chatId) const {
    // Shares the lookup of the non-const overload, which only reads rooms_.
    return const_cast<RoomStore*>(this)->find(chatId);
}

// An unknown room is refused with "Unknown room" before the host check runs.
RoomStore::Room& RoomStore::hostedRoom(int userId, int chatId) {
    Room& found = find(chatId);
    if (found.hostId != userId)
        throw ApiError("Only the room's host can do that");
    return found;
}

RoomStore::Room& RoomStore::hubRoom(const std::string& hubId) {
    // Scans in ascending room id order. takeHub leaves one holder per identifier, so the first
    // match is the only match.
    for (auto& [id, candidate] : rooms_) {
        // The empty check keeps a blank hubId from matching the rooms that hold no hub.
        if (!hubId.empty() && candidate.hubId == hubId)
            return candidate;
    }
    throw ApiError("Unknown hub");
}

// PocketMine rooms derive their identifier from the server row and the host's name; other rooms
// use the room id, host name and topic, so editing the topic changes the input.
std::string RoomStore::ownHubId(const Room& room) const {
    const std::string hostName = accounts_.name(room.hostId);
    return room.pmServerId ? pocketMineHubId(pmServerRow(*room.pmServerId), hostName)
                           : chatHubId(room.id, hostName, room.settings.topic);
}

bool RoomStore::madeFor(const Room& room, const std::string& hubId) const {
    // A derived identifier starts with its host's name: only that host's rooms are worth hashing.
    return hubId.starts_with(accounts_.name(room.hostId) + '_') && ownHubId(room) == hubId;
}

void RoomStore::checkHubFree(const std::string& hubId, int claimantId,
                             const std::string& claimantOwnHubId) const {
    // A room may always take its own derived identifier, even while another room holds it open;
    // takeHub then moves the identifier to it.
    if (hubId == claimantOwnHubId)
        return;
    for (const auto& [id, other] : rooms_) {
        // Skipping the claimant lets it re-register the hub it already holds. A claimantId of 0
        // skips nothing, because addRoom numbers rooms from 1.
        if (id == claimantId)
            continue;
        // Saved rooms start offline with no hub, and their identifiers are known to anyone who sees the
        // room: a room's own hub stays its own while it is closed, or a stranger could open it first.
        if ((other.status == 1 && other.hubId == hubId) || madeFor(other, hubId))
            throw ApiError("The hub belongs to another room");
    }
}

void RoomStore::takeHub(Room& claimant, const std::string& hubId) {
    // Clearing every holder first, the claimant included, keeps at most one room per identifier. A
    // room that loses its hub stays open, and joinHub then refuses it as not yet opened.
    for (auto& [id, other] : rooms_) {
        if (other.hubId == hubId)
            other.hubId.clear();
    }
    claimant.hubId = hubId;
}

// Lets the yes/no queries answer false for an unknown room instead of throwing "Unknown room".
const RoomStore::Room* RoomStore::findOrNull(int chatId) const {
    const auto found = rooms_.find(chatId);
    return found == rooms_.end() ? nullptr : &found->second;
}

const json& RoomStore::pmServerRow(int pmServerId) const {
    return rowWithId(pmServers_, pmServerId, "Unknown server");
}

// The category must be one of the stored categories, the description may be empty, and there is no
// upper bound on places. For example, places 0 is refused and places 1 is accepted.
void RoomStore::checkSettings(const Settings& settings) const {
    rowWithId(categories_, settings.categoryId, "Unknown category");
    if (settings.topic.empty())
        throw ApiError("The room needs a topic");
    if (settings.places < 1)
        throw ApiError("The room needs at least one slot");
}

RoomStore::Room& RoomStore::addRoom(int hostId, const Settings& settings, const Device& device) {
    // operator[] creates a default Room: open (status 1), with no hub and no users, not even the
    // host. nextId_ only grows, so the id of a removed room is never reused.
    Room& created = rooms_[nextId_];
    created.id = nextId_++;
    created.hostId = hostId;
    created.settings = settings;
    created.hostDevice = device;
    // Stamped once at creation; reopen leaves openTime alone.
    created.openTime = now();
    return created;
}

void RoomStore::reopen(Room& saved) {
    // The present set is kept as it is, which is empty after closeLocked.
    saved.status = 1;
    saved.closedTime.clear();
}

void RoomStore::enter(Room& entered, int userId) {
    // The checks run in order: offline, then banned, then full.
    if (entered.status != 1)
        throw ApiError(offlineText);
    if (accounts_.isBanned(entered.id, userId))
        throw ApiError("You are banned from this room");
    // A user already present may enter again even when the room is full. With places 2 and present
    // {5, 7}, user 5 passes and user 9 is refused.
    if (!entered.present.count(userId) && static_cast<int>(entered.present.size()) >= entered.settings.places)
        throw ApiError("The room is full");
    entered.present.insert(userId);
    // everyone only grows while the room exists; history, isMember and allUsers read it.
    entered.everyone.insert(userId);
}

json RoomStore::roomJson(const Room& shown) const {
    // slots_filled counts present users, and the host is among them only after entering. bot is
    // always 0, and booleans go out as 0 or 1.
    json row = {{"id", shown.id},
                {"category_id", shown.settings.categoryId},
                {"host", accounts_.userInfo(shown.hostId)},
                {"topic", shown.settings.topic},
                {"desc", shown.settings.desc},
                {"open_time", shown.openTime},
                {"slots", shown.settings.places},
                {"slots_filled", shown.present.size()},
                {"bot", 0},
                {"voice_enabled", shown.settings.voiceEnabled ? 1 : 0},
                {"public", shown.settings.isPublic ? 1 : 0},
                {"status", shown.status},
                {"survival", shown.settings.survival ? 1 : 0},
                {"wifi", shown.hostDevice.wifi ? 1 : 0},
                {"phone_type", shown.hostDevice.phoneType}};
    // closed_time appears only after a close, and reopen clears it again.
    if (!shown.closedTime.empty())
        row["closed_time"] = shown.closedTime;
    if (shown.pmServerId)
        row["pm_server"] = pmServerRow(*shown.pmServerId);
    return row;
}

json RoomStore::userInRoom(const Room& shown, int userId) const {
    json user = accounts_.userInfo(userId);
    user["chat_room_id"] = shown.id;
    // Users of allUsers who left or were kicked show status 1; present users show 0.
    user["status"] = shown.present.count(userId) ? 0 : 1;
    // The level the host set in this room, not in the user's other rooms.
    user["permission"] = accounts_.permissionIn(shown.id, userId);
    user["permission_chat_id"] = shown.id;
    // Carries the room id, not the server id.
    if (shown.pmServerId)
        user["pmserver_room_id"] = shown.id;
    return user;
}

json RoomStore::joinReplyOf(const Room& shown, int userId) const {
    json users = json::array();
    // Present users appear in ascending id order. The caller appears under "user" and, when
    // present, again in "users".
    for (int present : shown.present)
        users.push_back(userInRoom(shown, present));
    json reply = {{"user", userInRoom(shown, userId)}, {"chat", roomJson(shown)}, {"users", users}};
    if (shown.pmServerId)
        reply["pmserver"] = pmServerRow(*shown.pmServerId);
    return reply;
}

json RoomStore::categories(int parentId) const {
    const std::lock_guard lock(mutex_);
    json list = json::array();
    // Each category is a copy, so room_count is never written into the stored rows. A category
    // without parent_cat_id counts as top level (0).
    for (json category : categories_) {
        if (category.value("parent_cat_id", 0) != parentId)
            continue;
        const int id = category.at("id");
        // Only open rooms are counted.
        category["room_count"] = std::count_if(rooms_.begin(), rooms_.end(), [&](const auto& entry) {
            return entry.second.settings.categoryId == id && entry.second.status == 1;
        });
        list.push_back(category);
    }
    return list;
}

json RoomStore::rooms(const ListFilter& filter) const {
    const std::lock_guard lock(mutex_);
    json list = json::array();
    for (const auto& [id, candidate] : rooms_) {
        // The category filter applies in every mode below.
        if (filter.categoryId && candidate.settings.categoryId != *filter.categoryId)
            continue;
        // The host filter takes precedence: friendIds is ignored when hostId is set.
        if (filter.hostId) {
            if (candidate.hostId == *filter.hostId)
                list.push_back(roomJson(candidate));
            continue;
        }
        if (filter.friendIds.empty()) {
            // Offline rooms too: the lists show them as offline.
            list.push_back(roomJson(candidate));
            continue;
        }
        if (candidate.status != 1)
            continue;
        // One row per matching friend. A room hosted by friend 4 with friend 6 inside is listed
        // twice: once as "hosted" by 4 and once as "joined" by 6.
        for (int friendId : filter.friendIds) {
            const bool hosts = candidate.hostId == friendId;
            if (!hosts && !candidate.present.count(friendId))
                continue;
            json row = roomJson(candidate);
            row["fc_status"] = hosts ? "hosted" : "joined";
            row["fc_user"] = accounts_.userInfo(friendId).at("name");
            list.push_back(row);
        }
    }
    return list;
}

json RoomStore::history(int userId) const {
    const std::lock_guard lock(mutex_);
    json list = json::array();
    for (const auto& [id, candidate] : rooms_) {
        // Closed rooms and rooms the user has left are included.
        if (candidate.hostId == userId || candidate.everyone.count(userId))
            list.push_back(roomJson(candidate));
    }
    return list;
}

json RoomStore::room(int chatId) const {
    const std::lock_guard lock(mutex_);
    return roomJson(find(chatId));
}

int RoomStore::hostOf(int chatId) const {
    const std::lock_guard lock(mutex_);
    return find(chatId).hostId;
}

bool RoomStore::hostsRoom(int userId, int chatId) const {
    const std::lock_guard lock(mutex_);
    const Room* room = findOrNull(chatId);
    return room && room->hostId == userId;
}

bool RoomStore::isPublic(int chatId) const {
    const std::lock_guard lock(mutex_);
    return find(chatId).settings.isPublic;
}

bool RoomStore::isMember(int chatId, int userId) const {
    const std::lock_guard lock(mutex_);
    const Room* room = findOrNull(chatId);
    // A host counts as a member even before entering its own room.
    return room && (room->hostId == userId || room->everyone.count(userId));
}

bool RoomStore::isInRoom(int chatId, int userId) const {
    const std::lock_guard lock(mutex_);
    const Room* room = findOrNull(chatId);
    return room && (room->hostId == userId || room->present.count(userId));
}

json RoomStore::create(int hostId, const Settings& settings, const Device& device) {
    const std::lock_guard lock(mutex_);
    checkSettings(settings);
    // The room opens without the host in present; the host enters through join or createHub.
    return roomJson(addRoom(hostId, settings, device));
}

json RoomStore::save(int hostId, const Settings& settings, const Device& device) {
    const std::lock_guard lock(mutex_);
    checkSettings(settings);
    Room& saved = addRoom(hostId, settings, device);
    // closedTime stays empty, so the saved room has no closed_time until it is closed.
    saved.status = 0;
    return roomJson(saved);
}

json RoomStore::edit(int userId, int chatId, const Settings& settings) {
    const std::lock_guard lock(mutex_);
    // The host check runs first, so a stranger gets the host refusal whatever settings it sends.
    // All settings are replaced, and lowering places removes no one already present.
    Room& edited = hostedRoom(userId, chatId);
    checkSettings(settings);
    edited.settings = settings;
    return roomJson(edited);
}

void RoomStore::remove(int userId, int chatId) {
    const std::lock_guard lock(mutex_);
    // Called only for its checks; erase drops the room's users, hub and ports with it.
    hostedRoom(userId, chatId);
    rooms_.erase(chatId);
}

void RoomStore::close(int userId, int chatId) {
    const std::lock_guard lock(mutex_);
    closeLocked(hostedRoom(userId, chatId));
}

void RoomStore::closeLocked(Room& closed) {
    // hubId and everyone are kept: the room stays saved, and its hub can still be found by
    // hubRoom.
    closed.status = 0;
    closed.closedTime = now();
    closed.present.clear();
}

void RoomStore::setStatus(int userId, int chatId, int status, int port) {
    const std::lock_guard lock(mutex_);
    Room& changed = hostedRoom(userId, chatId);
    // Any integer is stored unchecked. Unlike closeLocked, this sets no closedTime and keeps the
    // users present.
    changed.status = status;
    changed.port = port;
}

void RoomStore::setSlots(int userId, int chatId, int places) {
    // Checked before locking; the host check still follows.
    if (places < 1)
        throw ApiError("The room needs at least one slot");
    const std::lock_guard lock(mutex_);
    hostedRoom(userId, chatId).settings.places = places;
}

json RoomStore::join(int userId, int chatId, const Device& device) {
    const std::lock_guard lock(mutex_);
    Room& joined = find(chatId);
    // The host reopens first because enter refuses offline rooms. Anyone else joining an offline
    // room gets offlineText.
    if (joined.hostId == userId)
        reopen(joined);
    enter(joined, userId);
    // The host's device is replaced only after enter succeeds.
    if (joined.hostId == userId)
        joined.hostDevice = device;
    return joinReplyOf(joined, userId);
}

json RoomStore::joinReply(int userId, int chatId) const {
    const std::lock_guard lock(mutex_);
    return joinReplyOf(find(chatId), userId);
}

json RoomStore::joinPMServer(int userId, int pmServerId) {
    const std::lock_guard lock(mutex_);
    return joinReplyOf(joinPMServerLocked(userId, pmServerId), userId);
}

RoomStore::Room* RoomStore::openPMRoom(int pmServerId) {
    for (auto& [id, candidate] : rooms_) {
        if (candidate.pmServerId == pmServerId && candidate.status == 1)
            return &candidate;
    }
    return nullptr;
}

RoomStore::Room& RoomStore::joinPMServerLocked(int userId, int pmServerId) {
    const json& server = pmServerRow(pmServerId);
    // Only an open room of the server is reused; offline ones are passed over and a new room is
    // made.
    if (Room* open = openPMRoom(pmServerId)) {
        enter(*open, userId);
        return *open;
    }
    Settings settings;
    // Made without checkSettings, so category 2 need not be seeded. The topic falls back to hostip
    // and places to 20. A server with maxplayers 0 yields places 0, and enter then refuses the
    // first user as full.
    settings.categoryId = 2;
    settings.topic = server.value("hostname", server.at("hostip").get<std::string>());
    settings.places = server.value("maxplayers", 20);
    settings.isPublic = true;
    settings.survival = true;
    settings.voiceEnabled = true;
    Room& created = addRoom(userId, settings, Device{});
    created.pmServerId = pmServerId;
    enter(created, userId);
    return created;
}

void RoomStore::leave(int userId, int chatId) {
    const std::lock_guard lock(mutex_);
    Room& left = find(chatId);
    // A host leaving a PocketMine room only leaves it, and the room stays open for the others. A
    // host leaving an offline room is simply removed from present.
    if (left.hostId == userId && left.status == 1 && !left.pmServerId) {
        // The host's leaving takes the room offline, as the lobby warns.
        closeLocked(left);
        return;
    }
    // Erasing an absent user does nothing; everyone is kept.
    left.present.erase(userId);
}

void RoomStore::leavePMServer(int userId, int pmServerId) {
    const std::lock_guard lock(mutex_);
    // Called only to refuse an unknown server. The user then leaves every room of that server,
    // open or offline.
    pmServerRow(pmServerId);
    for (auto& [id, candidate] : rooms_) {
        if (candidate.pmServerId == pmServerId)
            candidate.present.erase(userId);
    }
}

json RoomStore::allUsers(int chatId) const {
    const std::lock_guard lock(mutex_);
    const Room& shown = find(chatId);
    json users = json::array();
    // Includes users who left, but not a host who never entered.
    for (int member : shown.everyone)
        users.push_back(userInRoom(shown, member));
    return users;
}

json RoomStore::createHub(int userId, const std::string& hubId, int chatId, const Device& device) {
    // Refused before locking; an empty identifier could never be found again by hubRoom.
    if (hubId.empty())
        throw ApiError("Missing hub");
    const std::lock_guard lock(mutex_);
    Room& hosted = hostedRoom(userId, chatId);
    // checkHubFree runs before any change, so a refusal leaves the room untouched. Reopening then
    // lets enter pass its offline check, and takeHub comes last.
    checkHubFree(hubId, chatId, ownHubId(hosted));
    reopen(hosted);
    enter(hosted, userId);
    takeHub(hosted, hubId);
    hosted.hostDevice = device;
    return joinReplyOf(hosted, userId);
}

json RoomStore::createPMHub(int userId, const std::string& hubId, int pmServerId) {
    if (hubId.empty())
        throw ApiError("Missing hub");
    const std::lock_guard lock(mutex_);
    // The caller hosts the server's room when none is open; a member's call only joins it.
    const Room* open = openPMRoom(pmServerId);
    // If user 3 hosts the server's open room, user 3's call re-registers the hub; user 8's call
    // only joins, and its sID is ignored.
    const bool hosts = !open || open->hostId == userId;
    if (hosts)
        checkHubFree(hubId, open ? open->id : 0,
                     pocketMineHubId(pmServerRow(pmServerId), accounts_.name(userId)));
    Room& joined = joinPMServerLocked(userId, pmServerId);
    if (hosts)
        takeHub(joined, hubId);
    return joinReplyOf(joined, userId);
}

json RoomStore::joinHub(int userId, const std::string& hubId, int chatId) {
    const std::lock_guard lock(mutex_);
    Room& joined = find(chatId);
    // A room whose host has not opened its hub yet is offline to those who join through hubs; an open hub
    // admits only its own identifier.
    if (joined.status == 1 && joined.hubId.empty())
        throw ApiError(offlineText);
    if (joined.status == 1 && joined.hubId != hubId)
        throw ApiError("Unknown hub");
    // A closed room passes both checks above and is refused here by enter with offlineText.
    enter(joined, userId);
    return joinReplyOf(joined, userId);
}

void RoomStore::kick(int userId, const std::string& hubId, int kickedId) {
    const std::lock_guard lock(mutex_);
    // An unknown hub is refused before the host check.
    Room& hosted = hubRoom(hubId);
    if (hosted.hostId != userId)
        throw ApiError("Only the room's host can do that");
    // Only present is changed, so the kicked user stays in everyone, is not banned, and may enter
    // again.
    hosted.present.erase(kickedId);
}

void RoomStore::setPorts(int userId, const std::string& hubId, const std::vector<int>& ports) {
    const std::lock_guard lock(mutex_);
    Room& joined = hubRoom(hubId);
    if (!joined.present.count(userId))
        throw ApiError("You are not in this room");
    // Replaces the user's previous list; the ports stay recorded after the user leaves.
    joined.ports[userId] = ports;
}

json RoomStore::pmServers() const {
    const std::lock_guard lock(mutex_);
    return pmServers_;
}

json RoomStore::pmServerRooms() const {
    const std::lock_guard lock(mutex_);
    // Returns a copy of the server's value, or the fallback when the key is absent.
    const auto field = [](const json& server, const char* key, const json& fallback) {
        return server.contains(key) ? server.at(key) : fallback;
    };
    json list = json::array();
    for (const json& server : pmServers_) {
        // "id" is the server's id, not a room id, and "status" is always 1 whatever rooms are
        // open.
        list.push_back({{"id", server.at("id")},
                        {"category_id", 2},
                        {"desc", field(server, "desc", "")},
                        {"slots", field(server, "maxplayers", 0)},
                        {"slots_filled", field(server, "numplayers", 0)},
                        {"survival", field(server, "survival", 1)},
                        {"status", 1},
                        {"pm_server", server}});
    }
    return list;
}

json RoomStore::pmServer(int pmServerId) const {
    const std::lock_guard lock(mutex_);
    return pmServerRow(pmServerId);
}

} // namespace devserver
