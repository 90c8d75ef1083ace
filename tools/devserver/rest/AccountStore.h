#pragma once

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

// The accounts of the stand-in backend, in memory: users, session tokens, pictures, rating tallies, per-room
// permissions and social links, with the reference tables a log-in returns. Refusals throw ApiError with the
// text the client shows. Safe to use from the server's worker threads.
class AccountStore {
public:
    AccountStore();

    // Adds the users of a seed: {"users": [{"name", "password", "alias", "email"}]}. Throws ApiError on a
    // malformed seed.
    void seed(const nlohmann::json& seed);

    struct Device {
        std::string session;
        std::string deviceToken;
        std::string alias;
    };
    // Each gives the log-in data: "token", "userinfo", "ratings", "permissions", "socials". A sign-up whose
    // name is taken is refused with "Duplicate name"; one whose e-mail address is another account's address
    // or name, or whose name is another account's address, with "Duplicate email".
    nlohmann::json signUp(const std::string& name, const std::string& email, const std::string& password,
                          const Device& device);
    // The name is the account name or its e-mail address (the application logs in with the e-mail).
    nlohmann::json logIn(const std::string& name, const std::string& password, const Device& device);
    nlohmann::json logInWithToken(const std::string& token, const Device& device);

    // The user a session token belongs to; throws "Invalid token" for any other text.
    int userForToken(const std::string& token) const;
    void logOut(const std::string& token);
    void changePassword(int userId, const std::string& currentPassword, const std::string& newPassword);
    nlohmann::json userInfo(int userId) const;
    // The user's account name; throws "Unknown user".
    std::string name(int userId) const;
    // Keeps a JPEG picture in place of the user's last and gives its address below publicBase
    // ("https://host:port"): every picture stored has an address of its own ("/images/<user>-<n>.jpg"), as on
    // real picture hosts, so a changed picture is never taken for the one a client already holds.
    std::string setPicture(int userId, const std::string& jpeg, const std::string& publicBase);
    // The user's picture stored under that number, while it is the current one.
    std::optional<std::string> picture(int userId, int number) const;
    // The rater's rating of the user; rating again replaces the rater's earlier value in the user's tally.
    nlohmann::json rate(int raterId, int userId, int ratingId, int value);
    nlohmann::json ratingsOf(int userId) const;
    // The ratings the rater gave the user, one tally of count 1 per rating kind.
    nlohmann::json ratingsGivenBy(int raterId, int userId) const;
    void setPermission(int userId, int chatId, int permissionId);
    // True when the user's permission in the room is a ban.
    bool isBanned(int chatId, int userId) const;
    // The id of the user's permission level in the room; the ordinary level where none was set.
    int permissionIn(int chatId, int userId) const;
    // Users whose permission in the room (in any room without one) is a ban.
    nlohmann::json bannedUsers(std::optional<int> chatId) const;
    // The text identifier ("facebook") of a social type; throws "Unknown social network".
    std::string socialNetwork(int socialTypeId) const;
    // Links the user to an account on a social network (replacing an earlier link to it); gives the updated
    // user.
    nlohmann::json addSocial(int userId, const std::string& socialId, const std::string& name,
                             const std::string& imageUrl, int socialTypeId);

    // The user with this account name; throws "Unknown user" when there is none.
    int userIdByName(const std::string& name) const;
    // The user linked to this account of a social network, if any.
    std::optional<int> userWithSocial(int socialTypeId, const std::string& socialId) const;

    // 32 random lower-case hexadecimal digits, for tokens and codes.
    static std::string newToken();

private:
    struct Account {
        int id = 0;
        std::string name, alias, email, password, session, deviceToken, imageUrl, picture;
        int pictureNumber = 0;
        std::map<int, std::map<int, int>> ratings; // rating kind -> rater -> value
        nlohmann::json socials = nlohmann::json::array();
    };

    Account& account(int userId);
    const Account& account(int userId) const;
    nlohmann::json userJson(const Account& account) const;
    nlohmann::json ratingsJson(const Account& account) const;
    nlohmann::json startSession(Account& account, const Device& device, std::string token);
    Account& addAccount(const std::string& name, const std::string& email, const std::string& password,
                        const std::string& alias);

    mutable std::mutex mutex_;
    std::map<int, Account> accounts_;
    std::map<std::string, int> tokens_;
    std::map<std::pair<int, int>, int> permissions_; // (room, user) -> permission level
    int nextId_ = 1;
    const nlohmann::json ratingKinds_;
    const nlohmann::json permissionLevels_;
    const nlohmann::json socialTypes_;
};

} // namespace devserver
