#include "rest/SocialNetworks.h"

#include "rest/AccountStore.h"
#include "rest/ApiError.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <regex>

namespace devserver {

namespace {

using nlohmann::json;

// The regex group every route reads back as request.matches[1]; a path naming any other network
// matches no route.
const char* const networkPattern = "(facebook|googleplus)";

// The PKCE S256 challenge of a verifier: the unpadded base64url text of its SHA-256.
std::string s256(const std::string& verifier) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(verifier.data(), verifier.size(), digest, &length, EVP_sha256(), nullptr);
    // Room for the base64 text: four characters per started group of three bytes, plus the
    // terminator EVP_EncodeBlock writes; for SHA-256's 32 bytes that is 4*11+1 = 45.
    std::string text(4 * ((length + 2) / 3) + 1, '\0');
    // Shrinks to the returned count, which leaves out the terminator: 44 characters for 32 bytes,
    // the last of them '=' padding.
    text.resize(
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), digest, static_cast<int>(length)));
    // Dropping the padding and swapping '+' and '/' turns standard base64 into the unpadded
    // base64url S256 uses, so 44 characters become 43.
    while (!text.empty() && text.back() == '=')
        text.pop_back();
    for (char& c : text)
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    return text;
}

// Only a redirect to this machine's loopback is served: a desktop program listens there for the code. The
// whole authority must be the loopback host (no user info, nothing a browser would read another way) with an
// optional port, followed by the path or the query.
bool isLoopbackRedirect(const std::string& uri) {
    // Compiled once on first use. Group 2 is the optional ":port", and the path or query after it
    // may hold no backslash or whitespace.
    static const std::regex loopback(
        R"(http://(127\.0\.0\.1|localhost|\[::1\])(:[0-9]{1,5})?([/?][^\\\s]*)?)");
    std::smatch parts;
    if (!std::regex_match(uri, parts, loopback))
        return false;
    // Without a port the address uses http's default port.
    if (!parts[2].matched)
        return true;
    // At most five digits matched, so stoi cannot overflow, but "0" or "99999" still needs the
    // range check.
    const int port = std::stoi(parts[2].str().substr(1));
    return port >= 1 && port <= 65535;
}

// Escapes the characters that could open markup or end a double-quoted attribute, for text placed
// in href values and link text; single quotes pass unchanged.
std::string escapeHtml(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '&':
            escaped += "&amp;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string withQuery(const std::string& uri, const httplib::Params& params) {
    return uri + (uri.find('?') == std::string::npos ? "?" : "&") +
           httplib::detail::params_to_query_str(params);
}

// Handlers return its void result to stop right there.
void refuse(httplib::Response& response, int status, const std::string& error) {
    response.status = status;
    response.set_content(json{{"error", error}}.dump(), "application/json");
}

// The JSON of a person as each network writes it.
json personJson(const std::string& network, const SocialNetworks::Account& account) {
    // Facebook's shape has a "link"; Google+'s has "displayName" and an "image" object only when a
    // picture is set.
    if (network == "facebook")
        return {{"id", account.id}, {"name", account.name}, {"link", account.link}};
    json person = {{"id", account.id}, {"displayName", account.name}};
    if (!account.picture.empty())
        person["image"] = {{"url", account.picture}};
    return person;
}

} // namespace

// A seed without "social_accounts" adds nothing. Missing name, link, picture or friends read as
// empty, and accounts read before a malformed entry stay added when it throws.
void SocialNetworks::seed(const json& seed) {
    const json networks = seed.value("social_accounts", json::object());
    if (!networks.is_object())
        throw ApiError("\"social_accounts\" is not an object");
    for (const auto& [network, accounts] : networks.items()) {
        if (!accounts.is_array())
            throw ApiError("the accounts of " + network + " are not an array");
        for (const json& entry : accounts) {
            if (!entry.is_object() || !entry.contains("id") || !entry.at("id").is_string())
                throw ApiError("a " + network + " account without a text \"id\"");
            addAccount(network,
                       {entry.at("id"), entry.value("name", ""), entry.value("link", ""),
                        entry.value("picture", ""), entry.value("friends", std::vector<std::string>())});
        }
    }
}

void SocialNetworks::addAccount(const std::string& network, const Account& account) {
    const std::lock_guard lock(mutex_);
    // Appended, not replaced: a second account with the same id is kept, but account() always
    // finds the earlier one.
    accounts_[network].push_back(account);
}

void SocialNetworks::expireTokens() {
    const std::lock_guard lock(mutex_);
    // Tokens stay in the map with only their flag set, so bearer still recognises and refuses
    // them; codes not yet redeemed can still yield new, good tokens.
    for (auto& [text, token] : tokens_)
        token.expired = true;
}

std::optional<SocialNetworks::Account> SocialNetworks::account(const std::string& network,
                                                               const std::string& id) const {
    const std::lock_guard lock(mutex_);
    const auto found = accounts_.find(network);
    if (found != accounts_.end())
        for (const Account& candidate : found->second)
            if (candidate.id == id)
                return candidate;
    return std::nullopt;
}

std::string SocialNetworks::issueCode(const Grant& grant) {
    const std::string code = AccountStore::newToken();
    const std::lock_guard lock(mutex_);
    codes_[code] = grant;
    return code;
}

std::optional<SocialNetworks::Grant> SocialNetworks::redeemCode(const std::string& code) {
    const std::lock_guard lock(mutex_);
    const auto found = codes_.find(code);
    if (found == codes_.end())
        return std::nullopt;
    Grant grant = found->second;
    codes_.erase(found); // a code is good for one token
    return grant;
}

std::string SocialNetworks::issueToken(const std::string& network, const std::string& account) {
    const std::string token = AccountStore::newToken();
    const std::lock_guard lock(mutex_);
    tokens_[token] = Token{network, account};
    return token;
}

bool SocialNetworks::vouchesFor(const std::string& network, const std::string& token,
                                const std::string& accountId) const {
    // The prefix makes the token pass through the same lookup as an Authorization header: known,
    // not expired, issued by this network.
    const std::optional<Account> holder = bearer(network, "Bearer " + token);
    return !token.empty() && holder && holder->id == accountId;
}

std::optional<SocialNetworks::Account> SocialNetworks::bearer(const std::string& network,
                                                              const std::string& authorization) const {
    const std::string prefix = "Bearer ";
    // rfind at position 0 is a prefix test: "Bearer abc" passes, "bearer abc" or "Basic x" does
    // not.
    if (authorization.rfind(prefix, 0) != 0)
        return std::nullopt;
    std::string accountId;
    {
        const std::lock_guard lock(mutex_);
        const auto found = tokens_.find(authorization.substr(prefix.size()));
        if (found == tokens_.end() || found->second.expired || found->second.network != network)
            return std::nullopt;
        accountId = found->second.account;
    }
    // A good token whose account is not in the network's list still gives nothing.
    return account(network, accountId);
}

void SocialNetworks::installRoutes(httplib::Server& server) {
    // Every route below is a regex, so group 1 is always the network and later groups hold the
    // path alternatives.
    const std::string base = std::string("/social/") + networkPattern;

    server.Get(base + "/authorize", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string network = request.matches[1];
        const std::string redirect = request.get_param_value("redirect_uri");
        // Only a code request with a client id, an S256 challenge and a loopback redirect gets a
        // page; the challenge is carried along here and checked only at token.
        if (request.get_param_value("response_type") != "code" ||
            request.get_param_value("client_id").empty() ||
            request.get_param_value("code_challenge_method") != "S256" ||
            request.get_param_value("code_challenge").empty() || !isLoopbackRedirect(redirect))
            return refuse(response, 400, "invalid_request");
        const std::string hint = request.get_param_value("login_hint");
        // A known hint skips the page: every incoming parameter goes on to consent with the
        // account added.
        if (!hint.empty() && account(network, hint)) {
            httplib::Params params(request.params.begin(), request.params.end());
            params.emplace("account", hint);
            return response.set_redirect(withQuery("/social/" + network + "/consent", params));
        }
        std::string page = "<html><body><h2>Sign in to " + network +
                           "</h2><p>Veltrano asks to see your profile "
                           "and your friends. Continue as:</p><ul>";
        std::vector<std::string> ids;
        {
            // Ids are copied under the lock and names looked up afterwards, since account() locks
            // again. operator[] makes an empty list for a network without accounts, leaving a page
            // with only Cancel.
            const std::lock_guard lock(mutex_);
            for (const Account& candidate : accounts_[network])
                ids.push_back(candidate.id);
        }
        for (const std::string& id : ids) {
            httplib::Params params(request.params.begin(), request.params.end());
            params.emplace("account", id);
            page += "<li><a href=\"" + escapeHtml(withQuery("/social/" + network + "/consent", params)) +
                    "\">" + escapeHtml(account(network, id)->name) + "</a></li>";
        }
        // The cancel link carries the same parameters plus deny, so consent can still check the
        // redirect and send back the state.
        httplib::Params params(request.params.begin(), request.params.end());
        params.emplace("deny", "1");
        page += "</ul><p><a href=\"" + escapeHtml(withQuery("/social/" + network + "/consent", params)) +
                "\">Cancel</a></p></body></html>";
        response.set_content(page, "text/html");
    });

    server.Get(base + "/consent", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string network = request.matches[1];
        const std::string redirect = request.get_param_value("redirect_uri");
        // Checked again because consent can be reached directly, without going through authorize.
        if (!isLoopbackRedirect(redirect))
            return refuse(response, 400, "invalid_request");
        const std::string state = request.get_param_value("state");
        // A refusal goes to the client's redirect as an OAuth error reply, with the state it sent.
        if (request.has_param("deny"))
            return response.set_redirect(withQuery(
                redirect,
                {{"error", "access_denied"}, {"error_description", "The user refused"}, {"state", state}}));
        const std::string accountId = request.get_param_value("account");
        if (!account(network, accountId))
            return refuse(response, 400, "unknown_account");
        // The grant binds the code to the network, account, client id, redirect and challenge that
        // the token request must repeat.
        const std::string code = issueCode({network, accountId, request.get_param_value("client_id"),
                                            redirect, request.get_param_value("code_challenge")});
        response.set_redirect(withQuery(redirect, {{"code", code}, {"state", state}}));
    });

    server.Post(base + "/token", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string network = request.matches[1];
        if (request.get_param_value("grant_type") != "authorization_code")
            return refuse(response, 400, "unsupported_grant_type");
        // The code is spent before the other checks, so a request with a wrong client, redirect or
        // verifier still uses it up.
        const std::optional<Grant> grant = redeemCode(request.get_param_value("code"));
        if (!grant || grant->network != network || grant->clientId != request.get_param_value("client_id") ||
            grant->redirectUri != request.get_param_value("redirect_uri") ||
            grant->challenge != s256(request.get_param_value("code_verifier")))
            return refuse(response, 400, "invalid_grant");
        // The expiry is only reported: tokens carry no time and end only through expireTokens.
        response.set_content(json{{"access_token", issueToken(network, grant->account)},
                                  {"token_type", "Bearer"},
                                  {"expires_in", 3600}}
                                 .dump(),
                             "application/json");
    });

    // The current user: Facebook's "/me", Google+'s "/people/me".
    server.Get(
        base + "/(me|people/me)", [this](const httplib::Request& request, httplib::Response& response) {
            // Only group 1 is read, so either path works for either network.
            const std::string network = request.matches[1];
            const std::optional<Account> me = bearer(network, request.get_header_value("Authorization"));
            if (!me)
                return refuse(response, 401, "The access token is not valid or has expired");
            response.set_content(personJson(network, *me).dump(), "application/json");
        });

    // Facebook's friends ("data") and Google+'s people of a collection ("items", "totalItems").
    server.Get(base + "/(me/friends|people/me/people/[a-z]+)", [this](const httplib::Request& request,
                                                                      httplib::Response& response) {
        const std::string network = request.matches[1];
        const std::optional<Account> me = bearer(network, request.get_header_value("Authorization"));
        if (!me)
            return refuse(response, 401, "The access token is not valid or has expired");
        // Friend ids with no account on this network are skipped, so totalItems counts only the
        // people listed.
        json people = json::array();
        for (const std::string& id : me->friends)
            if (const std::optional<Account> friendAccount = account(network, id))
                people.push_back(personJson(network, *friendAccount));
        // Facebook wraps the list in "data"; Google+ gives "items" with its count in "totalItems".
        const json body = network == "facebook" ? json{{"data", people}}
                                                : json{{"items", people}, {"totalItems", people.size()}};
        response.set_content(body.dump(), "application/json");
    });
}

} // namespace devserver
