/*
 * Holds the development server's users in memory: accounts, log-in tokens, pictures, ratings,
 * per-room permission levels and social links, plus fixed tables of rating kinds, permission
 * levels and social networks built in the constructor. Most public methods take mutex_ themselves
 * and then work through addAccount, account, startSession, userJson and ratingsJson, which take no
 * lock and expect the caller to hold it. Failures such as an unknown user, an invalid token or a
 * duplicate name are thrown as ApiError. A sign-up or log-in issues a random token that maps to
 * the account id until logOut erases it.
 */
#include "rest/AccountStore.h"

#include "rest/ApiError.h"

#include <algorithm>
#include <cctype>
#include <openssl/rand.h>

namespace devserver {

namespace {

using nlohmann::json;

// The "Member" level: what a user has in a room until the host sets another.
constexpr int kOrdinaryPermission = 2;

// E-mail addresses compare without regard to case.
bool sameAddress(const std::string& first, const std::string& second) {
    return !first.empty() && first.size() == second.size() &&
           std::equal(first.begin(), first.end(), second.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// A linear scan of one of the fixed tables; the json null returned when no row has the id is what
// callers test with is_null.
json findById(const json& table, int id) {
    for (const json& row : table) {
        if (row.at("id") == id)
            return row;
    }
    return nullptr;
}

} // namespace

// Level type 0 is what isBanned and bannedUsers treat as a ban, and level id 2 is the
// kOrdinaryPermission default.
AccountStore::AccountStore()
    : ratingKinds_(json::array({
          {{"id", 1},
           {"title", "Friendly"},
           {"desc", "How friendly the player is"},
           {"max_value", 5},
           {"custom_values", json::array()}},
          {{"id", 2},
           {"title", "Builder"},
           {"desc", "How well the player builds"},
           {"max_value", 5},
           {"custom_values", {"None", "Poor", "Fair", "Good", "Great", "Master"}}},
      })),
      permissionLevels_(json::array({
          {{"id", 1},
           {"title", "Banned"},
           {"desc", "Cannot write, speak or edit the room"},
           {"chat_edit_perm", 0},
           {"voice_perm", 0},
           {"text_perm", 0},
           {"enable", 1},
           {"type", 0}},
          {{"id", 2},
           {"title", "Member"},
           {"desc", "Can write and speak"},
           {"chat_edit_perm", 0},
           {"voice_perm", 2},
           {"text_perm", 2},
           {"enable", 1},
           {"type", 1}},
          {{"id", 3},
           {"title", "Muted"},
           {"desc", "Can write only"},
           {"chat_edit_perm", 0},
           {"voice_perm", 0},
           {"text_perm", 2},
           {"enable", 1},
           {"type", 2}},
          {{"id", 4},
           {"title", "Moderator"},
           {"desc", "Can write, speak and edit the room"},
           {"chat_edit_perm", 2},
           {"voice_perm", 2},
           {"text_perm", 2},
           {"enable", 1},
           {"type", 3}},
      })),
      socialTypes_(json::array({
          {{"id", 1}, {"string_id", "facebook"}, {"name", "Facebook"}, {"enabled", "1"}},
          {{"id", 2}, {"string_id", "googleplus"}, {"name", "Google+"}, {"enabled", "1"}},
          {{"id", 3}, {"string_id", "gamecenter"}, {"name", "Game Center"}, {"enabled", "0"}},
          // Friend requests made inside the application; not a network the profile links.
          {{"id", 4}, {"string_id", "in-app"}, {"name", "Veltrano"}, {"enabled", "0"}},
      })) {}

void AccountStore::seed(const json& seed) {
    // Each user is added under its own lock, so a bad or duplicate user later in the list throws
    // after the earlier ones are already stored.
    if (!seed.is_object() || !seed.value("users", json::array()).is_array())
        throw ApiError("the seed must be an object whose \"users\" is an array");
    for (const json& user : seed.value("users", json::array())) {
        if (!user.is_object() || !user.contains("name") || !user.contains("password"))
            throw ApiError("every seeded user needs a \"name\" and a \"password\"");
        const std::lock_guard lock(mutex_);
        addAccount(user.at("name").get<std::string>(), user.value("email", ""),
                   user.at("password").get<std::string>(), user.value("alias", ""));
    }
}

// Called with mutex_ held. Names compare exactly, while the e-mail checks ignore case and also
// cross names with addresses: with an account named "bob", a new e-mail "BOB" is refused.
AccountStore::Account& AccountStore::addAccount(const std::string& name, const std::string& email,
                                                const std::string& password, const std::string& alias) {
    // A log-in names an account by its name or its e-mail address: neither may name two accounts.
    for (const auto& [id, existing] : accounts_) {
        if (existing.name == name)
            throw ApiError("Duplicate name");
    }
    for (const auto& [id, existing] : accounts_) {
        if (sameAddress(existing.email, email) || sameAddress(existing.email, name) ||
            sameAddress(existing.name, email))
            throw ApiError("Duplicate email");
    }
    // Ids come from nextId_ and only grow, and a refused account consumes none.
    Account& created = accounts_[nextId_];
    created.id = nextId_++;
    created.name = name;
    created.email = email;
    created.password = password;
    created.alias = alias;
    return created;
}

std::string AccountStore::newToken() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw ApiError("no random bytes for a token");
    static const char digits[] = "0123456789abcdef";
    std::string token;
    // Each byte gives two lowercase hex digits, high half first, so 16 bytes make a 32-character
    // token; 0xa7 becomes "a7".
    for (unsigned char byte : bytes) {
        token += digits[byte >> 4];
        token += digits[byte & 15];
    }
    return token;
}

// Called with mutex_ held. Earlier tokens of the account stay valid because only a new mapping is
// added, and a non-empty device alias replaces the account's alias.
json AccountStore::startSession(Account& account, const Device& device, std::string token) {
    account.session = device.session;
    account.deviceToken = device.deviceToken;
    if (!device.alias.empty())
        account.alias = device.alias;
    tokens_[token] = account.id;
    return json{{"token", token},
                {"userinfo", userJson(account)},
                {"ratings", ratingKinds_},
                {"permissions", permissionLevels_},
                {"socials", socialTypes_}};
}

json AccountStore::signUp(const std::string& name, const std::string& email, const std::string& password,
                          const Device& device) {
    const std::lock_guard lock(mutex_);
    // The device alias is stored when the account is created and, when non-empty, set again by
    // startSession.
    return startSession(addAccount(name, email, password, device.alias), device, newToken());
}

json AccountStore::logIn(const std::string& name, const std::string& password, const Device& device) {
    const std::lock_guard lock(mutex_);
    for (auto& [id, candidate] : accounts_) {
        // The identifier may be the name or the exact e-mail: unlike the duplicate check, this
        // e-mail match is case-sensitive, and accounts without an e-mail never match by e-mail.
        if ((candidate.name == name || (!candidate.email.empty() && candidate.email == name)) &&
            candidate.password == password)
            return startSession(candidate, device, newToken());
    }
    throw ApiError("Wrong name or password");
}

json AccountStore::logInWithToken(const std::string& token, const Device& device) {
    // The token is resolved under its own lock before this one is taken, and the same token is
    // handed back rather than a new one.
    const int userId = userForToken(token);
    const std::lock_guard lock(mutex_);
    return startSession(account(userId), device, token);
}

int AccountStore::userForToken(const std::string& token) const {
    const std::lock_guard lock(mutex_);
    const auto found = tokens_.find(token);
    if (found == tokens_.end())
        throw ApiError("Invalid token");
    return found->second;
}

void AccountStore::logOut(const std::string& token) {
    const std::lock_guard lock(mutex_);
    // Erasing a token that is not there does nothing.
    tokens_.erase(token);
}

// Takes no lock, so callers hold mutex_. The const overload reuses this one, which is why it casts
// away const.
AccountStore::Account& AccountStore::account(int userId) {
    const auto found = accounts_.find(userId);
    if (found == accounts_.end())
        throw ApiError("Unknown user");
    return found->second;
}

const AccountStore::Account& AccountStore::account(int userId) const {
    return const_cast<AccountStore*>(this)->account(userId);
}

void AccountStore::changePassword(int userId, const std::string& currentPassword,
                                  const std::string& newPassword) {
    const std::lock_guard lock(mutex_);
    Account& user = account(userId);
    // The current password is checked first, so a wrong one is reported even when the new password
    // is empty.
    if (user.password != currentPassword)
        throw ApiError("Wrong password");
    if (newPassword.empty())
        throw ApiError("The new password is empty");
    user.password = newPassword;
}

json AccountStore::userInfo(int userId) const {
    const std::lock_guard lock(mutex_);
    return userJson(account(userId));
}

std::string AccountStore::name(int userId) const {
    const std::lock_guard lock(mutex_);
    return account(userId).name;
}

json AccountStore::userJson(const Account& user) const {
    // With no level set anywhere the user is a Member in room 0; with levels in several rooms, the
    // last one the scan visits is reported.
    int permission = kOrdinaryPermission;
    int permissionRoom = 0;
    for (const auto& [roomAndUser, level] : permissions_) {
        if (roomAndUser.second == user.id) {
            permissionRoom = roomAndUser.first;
            permission = level;
        }
    }
    // Online means some token still maps to the account, from whatever device it was issued.
    const bool online = std::any_of(tokens_.begin(), tokens_.end(),
                                    [&](const auto& session) { return session.second == user.id; });
    return json{{"id", user.id},
                {"name", user.name},
                {"alias", user.alias},
                {"email", user.email},
                {"image_url", user.imageUrl},
                {"session_id", user.session},
                {"device_token", user.deviceToken},
                {"balance", 0},
                {"online", online ? 1 : 0},
                {"status", 0},
                {"permission", permission},
                {"permission_chat_id", permissionRoom},
                {"ratings", ratingsJson(user)},
                {"socials", user.socials}};
}

json AccountStore::ratingsJson(const Account& user) const {
    json tallies = json::array();
    // Two raters giving 4 and 5 for kind 2 yield ratings_count 2 and rating_total_value 9.
    for (const auto& [kind, byRater] : user.ratings) {
        int total = 0;
        for (const auto& [rater, value] : byRater)
            total += value;
        tallies.push_back({{"rating_id", kind},
                           {"ratings_count", static_cast<int>(byRater.size())},
                           {"rating_total_value", total}});
    }
    return tallies;
}

std::string AccountStore::setPicture(int userId, const std::string& jpeg, const std::string& publicBase) {
    const std::lock_guard lock(mutex_);
    Account& user = account(userId);
    user.picture = jpeg;
    // Each upload gets a new number and so a new URL: user 7's second picture is publicBase +
    // "/images/7-2.jpg".
    ++user.pictureNumber;
    user.imageUrl =
        publicBase + "/images/" + std::to_string(userId) + "-" + std::to_string(user.pictureNumber) + ".jpg";
    return user.imageUrl;
}

std::optional<std::string> AccountStore::picture(int userId, int number) const {
    const std::lock_guard lock(mutex_);
    const auto found = accounts_.find(userId);
    // Only the current number is served, so the URL of a replaced picture finds nothing.
    if (found == accounts_.end() || found->second.picture.empty() || found->second.pictureNumber != number)
        return std::nullopt;
    return found->second.picture;
}

json AccountStore::rate(int raterId, int userId, int ratingId, int value) {
    // The kind and the range are checked before the lock is taken; values run from 0 to max_value
    // inclusive, 0 to 5 for both kinds here.
    const json kind = findById(ratingKinds_, ratingId);
    if (kind.is_null())
        throw ApiError("Unknown rating");
    if (value < 0 || value > kind.at("max_value").get<int>())
        throw ApiError("Rating value out of range");
    const std::lock_guard lock(mutex_);
    Account& user = account(userId);
    // A rater counts once per kind: rating again replaces the earlier value.
    user.ratings[ratingId][raterId] = value;
    return ratingsJson(user);
}

json AccountStore::ratingsOf(int userId) const {
    const std::lock_guard lock(mutex_);
    return ratingsJson(account(userId));
}

json AccountStore::ratingsGivenBy(int raterId, int userId) const {
    const std::lock_guard lock(mutex_);
    json tallies = json::array();
    for (const auto& [kind, byRater] : account(userId).ratings) {
        if (const auto given = byRater.find(raterId); given != byRater.end())
            tallies.push_back(
                {{"rating_id", kind}, {"ratings_count", 1}, {"rating_total_value", given->second}});
    }
    return tallies;
}

void AccountStore::setPermission(int userId, int chatId, int permissionId) {
    if (findById(permissionLevels_, permissionId).is_null())
        throw ApiError("Unknown permission");
    const std::lock_guard lock(mutex_);
    // Called only so that an unknown user throws; the room id is not checked. A new level for the
    // same room and user replaces the old one.
    account(userId);
    permissions_[{chatId, userId}] = permissionId;
}

bool AccountStore::isBanned(int chatId, int userId) const {
    const std::lock_guard lock(mutex_);
    const auto level = permissions_.find({chatId, userId});
    // Type 0 is the Banned level; a user with no level in the room is not banned.
    return level != permissions_.end() && findById(permissionLevels_, level->second).at("type") == 0;
}

int AccountStore::permissionIn(int chatId, int userId) const {
    const std::lock_guard lock(mutex_);
    const auto level = permissions_.find({chatId, userId});
    return level == permissions_.end() ? kOrdinaryPermission : level->second;
}

int AccountStore::userIdByName(const std::string& name) const {
    const std::lock_guard lock(mutex_);
    for (const auto& [id, candidate] : accounts_) {
        // Exact, case-sensitive match on the name; the e-mail is not considered.
        if (candidate.name == name)
            return id;
    }
    throw ApiError("Unknown user");
}

std::optional<int> AccountStore::userWithSocial(int socialTypeId, const std::string& socialId) const {
    const std::lock_guard lock(mutex_);
    for (const auto& [id, candidate] : accounts_) {
        for (const json& link : candidate.socials) {
            if (link.at("social_type_id") == socialTypeId && link.at("id") == socialId)
                return id;
        }
    }
    return std::nullopt;
}

json AccountStore::bannedUsers(std::optional<int> chatId) const {
    const std::lock_guard lock(mutex_);
    json banned = json::array();
    for (const auto& [roomAndUser, level] : permissions_) {
        // Without a room, bans from every room are listed, so a user banned in two rooms appears
        // twice. The permission fields are overwritten because userJson reports whichever room its
        // own scan visits last.
        const bool isBan = findById(permissionLevels_, level).at("type") == 0;
        if (isBan && (!chatId || roomAndUser.first == *chatId)) {
            json user = userJson(account(roomAndUser.second));
            user["permission"] = level;
            user["permission_chat_id"] = roomAndUser.first;
            banned.push_back(user);
        }
    }
    return banned;
}

std::string AccountStore::socialNetwork(int socialTypeId) const {
    const json type = findById(socialTypes_, socialTypeId);
    if (type.is_null())
        throw ApiError("Unknown social network");
    // For example, type 2 gives "googleplus".
    return type.at("string_id");
}

json AccountStore::addSocial(int userId, const std::string& socialId, const std::string& name,
                             const std::string& imageUrl, int socialTypeId) {
    const json type = findById(socialTypes_, socialTypeId);
    if (type.is_null())
        throw ApiError("Unknown social network");
    const std::lock_guard lock(mutex_);
    Account& user = account(userId);
    json& socials = user.socials;
    // A user keeps one link per network: a new link drops any earlier one of the same type.
    socials.erase(std::remove_if(socials.begin(), socials.end(),
                                 [&](const json& link) { return link.at("social_type_id") == socialTypeId; }),
                  socials.end());
    socials.push_back({{"social_type_string_id", type.at("string_id")},
                       {"social_type_id", socialTypeId},
                       {"id", socialId},
                       {"name", name},
                       {"image_url", imageUrl}});
    return userJson(user);
}

} // namespace devserver
