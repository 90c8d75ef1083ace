#pragma once

// The steps of the OAuth 2.0 authorization-code flow with PKCE against the devserver's social network
// stand-ins, as a desktop program and its browser take them.
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <string>

namespace testsupport::oauth {

const std::string clientId = "veltrano-tests";
const std::string redirect = "http://127.0.0.1:5/cb";
const std::string verifier = "a-verifier-of-the-program-long-enough-to-be-one-0123456789";

// The S256 challenge of a verifier: the unpadded base64url text of its SHA-256.
inline std::string challengeOf(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    std::string encoded(4 * ((length + 2) / 3) + 1, '\0');
    encoded.resize(
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), digest, static_cast<int>(length)));
    while (!encoded.empty() && encoded.back() == '=')
        encoded.pop_back();
    for (char& c : encoded)
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    return encoded;
}

// The sign-in page's address for the redirect; a hint names the account that consents at once.
inline std::string authorizePath(const std::string& redirectUri, const std::string& hint = "100001") {
    return "/social/facebook/authorize?" +
           httplib::detail::params_to_query_str({{"response_type", "code"},
                                                 {"client_id", clientId},
                                                 {"redirect_uri", redirectUri},
                                                 {"code_challenge", challengeOf(verifier)},
                                                 {"code_challenge_method", "S256"},
                                                 {"state", "s1"},
                                                 {"login_hint", hint}});
}

// The code the redirect carries after the account consented; empty when none came. The client must not
// follow redirects.
inline std::string codeFor(httplib::SSLClient& http, const std::string& account) {
    const auto toConsent = http.Get(authorizePath(redirect, account));
    if (!toConsent || toConsent->status != 302)
        return {};
    const auto toProgram = http.Get(toConsent->get_header_value("Location"));
    if (!toProgram || toProgram->status != 302)
        return {};
    const std::string location = toProgram->get_header_value("Location");
    const std::size_t start = location.find("code=");
    return start == std::string::npos ? std::string()
                                      : location.substr(start + 5, location.find('&', start) - start - 5);
}

inline httplib::Result redeem(httplib::SSLClient& http, const std::string& code,
                              const httplib::Params& changes = {}) {
    httplib::Params form = {{"grant_type", "authorization_code"},
                            {"code", code},
                            {"client_id", clientId},
                            {"redirect_uri", redirect},
                            {"code_verifier", verifier}};
    for (const auto& [key, value] : changes) {
        form.erase(key);
        if (!value.empty())
            form.emplace(key, value);
    }
    return http.Post("/social/facebook/token", form);
}

// The access token the stand-in hands out for the account; empty when it handed out none.
inline std::string tokenFor(httplib::SSLClient& http, const std::string& account) {
    const auto reply = redeem(http, codeFor(http, account));
    return reply && reply->status == 200 ? nlohmann::json::parse(reply->body).value("access_token", "") : "";
}

} // namespace testsupport::oauth
