#pragma once

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace httplib {
class Server;
} // namespace httplib

namespace devserver {

// The stand-ins of the two social networks, "facebook" and "googleplus", below "/social/<network>/": an OAuth
// 2.0 authorization server for the authorization-code flow with PKCE (S256) and a loopback redirect, and the
// few REST calls the program makes (the current user, the friends, the people in the circles).
//
// "authorize" shows a consent page that lists the network's accounts; following one of its links ("consent")
// grants, its cancel link refuses. A "login_hint" naming an account consents at once, so that tests and local
// runs can play a named test player without a page. Tokens are opaque random texts kept in memory.
class SocialNetworks {
public:
    struct Account {
        std::string id;
        std::string name;
        std::string link;    // Facebook: the profile page
        std::string picture; // Google+: the picture address
        std::vector<std::string> friends;
    };

    // Reads "social_accounts": {"facebook": [{"id", "name", "link", "picture", "friends": [ids]}], ...}.
    // Throws ApiError on a malformed seed.
    void seed(const nlohmann::json& seed);
    void addAccount(const std::string& network, const Account& account);
    void installRoutes(httplib::Server& server);
    // Every token handed out so far is refused from now on, as an expired one is.
    void expireTokens();
    // Whether the token is one the network handed out for that account and is still good: the proof a
    // backend asks for before it links the account to a user.
    bool vouchesFor(const std::string& network, const std::string& token, const std::string& accountId) const;

private:
    struct Grant {
        std::string network, account, clientId, redirectUri, challenge;
    };
    struct Token {
        std::string network, account;
        bool expired = false;
    };

    std::optional<Account> account(const std::string& network, const std::string& id) const;
    std::string issueCode(const Grant& grant);
    std::optional<Grant> redeemCode(const std::string& code);
    std::string issueToken(const std::string& network, const std::string& account);
    // The account a bearer token of the network stands for; nothing when it is unknown or expired.
    std::optional<Account> bearer(const std::string& network, const std::string& authorization) const;

    mutable std::mutex mutex_;
    std::map<std::string, std::vector<Account>> accounts_; // by network
    std::map<std::string, Grant> codes_;
    std::map<std::string, Token> tokens_;
};

} // namespace devserver
