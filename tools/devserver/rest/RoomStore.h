#pragma once

#include "rest/AccountStore.h"

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace devserver {

// The rooms of the stand-in backend, in memory: room categories, rooms with their host and users, the hubs
// that register a room's game session, and the PocketMine servers. Only a room's host edits, closes or
// deletes it, registers its hub and kicks from it; a user banned from a room cannot join it. The host's
// leaving closes the room; a closed room stays saved, and its host opens it again by hosting it. Refusals
// throw ApiError with the text the client shows. Safe to use from the server's worker threads.
class RoomStore {
public:
    // The refusal of a join into a room whose host is not there.
    static constexpr const char* offlineText = "You can't join to this host because it is offline now!";

    explicit RoomStore(AccountStore& accounts);

    // Adds the reference data of a seed: {"categories": [{"id", "title", "desc", "parent_cat_id"}],
    // "pmservers": [{"id", "hostname", "hostip", "hostport", optional "survival", ...}], "rooms": [{"host":
    // account name, "category_id", "topic", "desc", "slots", "public", "survival", "voice_enabled"}]}; rooms
    // name seeded users and start offline, as saved rooms whose hosts are not there. Throws ApiError on a
    // malformed seed.
    void seed(const nlohmann::json& seed);

    // What the host chooses for a room.
    struct Settings {
        int categoryId = 0;
        std::string topic;
        std::string desc;
        int places = 0;
        bool voiceEnabled = false;
        bool isPublic = false;
        bool survival = false;
    };
    // The device a user joins from.
    struct Device {
        bool wifi = false;
        int phoneType = 0;
    };
    // Which rooms a list gives: without a host or friends, every room of the category, open or offline.
    struct ListFilter {
        std::optional<int> categoryId;
        std::optional<int> hostId; // rooms of one host, open or closed
        std::set<int> friendIds;   // when set: the open rooms friends host or are in, marked for the list
    };

    nlohmann::json categories(int parentId) const;
    nlohmann::json rooms(const ListFilter& filter) const;
    // The rooms the user hosted or was in.
    nlohmann::json history(int userId) const;
    nlohmann::json room(int chatId) const;
    int hostOf(int chatId) const;
    // True when the room exists and the user hosts it.
    bool hostsRoom(int userId, int chatId) const;
    bool isPublic(int chatId) const;
    // True when the room exists and the user hosts it or has ever been in it.
    bool isMember(int chatId, int userId) const;
    // True when the room exists and the user hosts it or is in it now: one of the room's users.
    bool isInRoom(int chatId, int userId) const;

    // An open room of the host, as tests set one up.
    nlohmann::json create(int hostId, const Settings& settings, const Device& device);
    // A room the host saves through the API: offline, as a saved room whose host is not there, until the host
    // opens its hub or joins it.
    nlohmann::json save(int hostId, const Settings& settings, const Device& device);
    nlohmann::json edit(int userId, int chatId, const Settings& settings);
    void remove(int userId, int chatId);
    void close(int userId, int chatId);
    void setStatus(int userId, int chatId, int status, int port);
    void setSlots(int userId, int chatId, int places);

    // Each gives the join reply: "user", "chat", "users" and, for a PocketMine room, "pmserver".
    nlohmann::json join(int userId, int chatId, const Device& device);
    nlohmann::json joinReply(int userId, int chatId) const;
    // The room of a PocketMine server, made with the user as host when the server has no open room.
    nlohmann::json joinPMServer(int userId, int pmServerId);
    // The host's leave closes the room.
    void leave(int userId, int chatId);
    void leavePMServer(int userId, int pmServerId);
    // Every user who was ever in the room.
    nlohmann::json allUsers(int chatId) const;

    // Registers the host's hub of a room (or of a PocketMine server's room) and gives the join reply. A hub
    // whose identifier the application derives for a room belongs to that room, open or not, and its host
    // takes it back from any other; any other hub belongs to one open room. Another room asking for a hub
    // that is not its own is refused.
    nlohmann::json createHub(int userId, const std::string& hubId, int chatId, const Device& device);
    nlohmann::json createPMHub(int userId, const std::string& hubId, int pmServerId);
    // Enters the room through its hub; an offline room, or one whose host has not opened its hub yet, refuses
    // with offlineText.
    nlohmann::json joinHub(int userId, const std::string& hubId, int chatId);
    // Removes a user from the hub's room; only its host may.
    void kick(int userId, const std::string& hubId, int kickedId);
    // The game ports a user of the hub announces.
    void setPorts(int userId, const std::string& hubId, const std::vector<int>& ports);

    nlohmann::json pmServers() const;
    // The PocketMine servers as rows of a room list: the server's identifier, description ("desc"), player
    // counts ("maxplayers" as "slots", "numplayers" as "slots_filled") and game mode ("survival", 1 unless
    // the server row says otherwise), and the server itself in "pm_server".
    nlohmann::json pmServerRooms() const;
    nlohmann::json pmServer(int pmServerId) const;

private:
    struct Room {
        int id = 0;
        int hostId = 0;
        Settings settings;
        Device hostDevice;
        int status = 1; // 1 open, 0 closed
        int port = 0;   // of the host's game, from set_status
        std::string openTime, closedTime;
        std::optional<int> pmServerId;
        std::string hubId;
        std::set<int> present;
        std::set<int> everyone;
        std::map<int, std::vector<int>> ports;
    };

    Room& find(int chatId);
    const Room& find(int chatId) const;
    Room& hostedRoom(int userId, int chatId);
    Room& hubRoom(const std::string& hubId);
    // The hub identifier the application derives for the room.
    std::string ownHubId(const Room& room) const;
    bool madeFor(const Room& room, const std::string& hubId) const;
    // Refuses the hub to the room claimantId (0 for a room not made yet), whose own hub identifier is
    // claimantOwnHubId, when another room was made for it or holds it open.
    void checkHubFree(const std::string& hubId, int claimantId, const std::string& claimantOwnHubId) const;
    // Gives the room the hub; any other room that held it gives it up.
    void takeHub(Room& claimant, const std::string& hubId);
    Room* openPMRoom(int pmServerId);
    Room& joinPMServerLocked(int userId, int pmServerId);
    const Room* findOrNull(int chatId) const;
    const nlohmann::json& pmServerRow(int pmServerId) const;
    void checkSettings(const Settings& settings) const;
    void closeLocked(Room& closed);
    // A saved room that its host enters again is open again.
    void reopen(Room& saved);
    void enter(Room& room, int userId);
    Room& addRoom(int hostId, const Settings& settings, const Device& device);
    nlohmann::json roomJson(const Room& room) const;
    nlohmann::json userInRoom(const Room& room, int userId) const;
    nlohmann::json joinReplyOf(const Room& room, int userId) const;

    AccountStore& accounts_;
    mutable std::mutex mutex_;
    nlohmann::json categories_ = nlohmann::json::array();
    nlohmann::json pmServers_ = nlohmann::json::array();
    std::map<int, Room> rooms_;
    int nextId_ = 1;
};

} // namespace devserver
