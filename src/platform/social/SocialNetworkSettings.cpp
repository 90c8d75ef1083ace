/*
 * Builds a network's settings from the standard user defaults, falling back on built-in addresses
 * and client identifiers. A stored value wins over its fallback, and only a null result gives the
 * default. A non-empty base-URL setting moves the fallbacks of the three addresses to
 * <base>/social/<name><path>, and a per-address setting still overrides that. The scope always
 * comes from the built-in values.
 */
#include "platform/social/SocialNetworkSettings.h"

#include "platform/UserDefaults.h"

#include <algorithm>

namespace platform::social {

namespace {

constexpr int kDefaultSignInTimeoutSeconds = 5 * 60;
constexpr int kLongestSignInTimeoutSeconds = 24 * 60 * 60;

QString setting(const QString& key, const QString& defaultValue) {
    const QString stored = UserDefaults::standard().string(key);
    return stored.isNull() ? defaultValue : stored;
}

struct Defaults {
    const char* name;
    const char* key;
    const char* authorize;
    const char* token;
    const char* api;
    const char* clientId;
    const char* scope;
};

const Defaults& defaultsOf(SocialNetwork network) {
    static const Defaults facebook{"facebook",
                                   "FACEBOOK",
                                   "https://www.facebook.com/v2.0/dialog/oauth",
                                   "https://graph.facebook.com/v2.0/oauth/access_token",
                                   "https://graph.facebook.com/v2.0",
                                   "781542096317245",
                                   "basic_info public_profile user_friends"};
    static const Defaults googlePlus{
        "googleplus",
        "GOOGLEPLUS",
        "https://accounts.google.com/o/oauth2/auth",
        "https://accounts.google.com/o/oauth2/token",
        "https://www.googleapis.com/plus/v1",
        "418205739164-k2v9d3q7m1x8p4s6t0w5z3c8b1n7r2e4.apps.googleusercontent.com",
        "https://www.googleapis.com/auth/plus.login"};
    return network == SocialNetwork::Facebook ? facebook : googlePlus;
}

} // namespace

SocialNetworkSettings SocialNetworkSettings::load(SocialNetwork network) {
    const Defaults& defaults = defaultsOf(network);
    const QString prefix = QStringLiteral("VELTRANO_%1_").arg(QLatin1String(defaults.key));
    const QString base = setting(QStringLiteral("VELTRANO_SOCIAL_BASE_URL"), QString());
    const auto address = [&](const char* suffix, const char* defaultUrl, const char* basePath) {
        const QString fallback = base.isEmpty()
                                     ? QString::fromLatin1(defaultUrl)
                                     : base + QStringLiteral("/social/%1%2")
                                                  .arg(QLatin1String(defaults.name), QLatin1String(basePath));
        return QUrl(setting(prefix + QLatin1String(suffix), fallback));
    };
    SocialNetworkSettings settings;
    settings.name = QLatin1String(defaults.name);
    settings.authorizeUrl = address("AUTHORIZE_URL", defaults.authorize, "/authorize");
    settings.tokenUrl = address("TOKEN_URL", defaults.token, "/token");
    settings.apiUrl = address("API_URL", defaults.api, "");
    settings.clientId = setting(prefix + QStringLiteral("CLIENT_ID"), QLatin1String(defaults.clientId));
    settings.scope = QLatin1String(defaults.scope);
    bool isNumber = false;
    const int timeoutSeconds =
        setting(QStringLiteral("VELTRANO_SOCIAL_SIGN_IN_TIMEOUT"), QString()).toInt(&isNumber);
    settings.signInTimeoutMs =
        (isNumber && timeoutSeconds > 0 ? std::min(timeoutSeconds, kLongestSignInTimeoutSeconds)
                                        : kDefaultSignInTimeoutSeconds) *
        1000;
    return settings;
}

} // namespace platform::social
