#pragma once

#include <QString>
#include <QUrl>

namespace platform::social {

enum class SocialNetwork { Facebook, GooglePlus };

// Where a social network's sign-in and REST calls go, and the program's client identifier there. Each value
// is a key of the standard user defaults ("VELTRANO_<NETWORK>_AUTHORIZE_URL", "_TOKEN_URL", "_API_URL",
// "_CLIENT_ID" with <NETWORK> FACEBOOK or GOOGLEPLUS). "VELTRANO_SOCIAL_BASE_URL" moves the three addresses
// of both networks below one server (<base>/social/<network>/...), as the local devserver serves them. The
// program carries no client secret: the sign-in is a public client's, secured by PKCE.
struct SocialNetworkSettings {
    QString name; // "facebook" or "googleplus"
    QUrl authorizeUrl;
    QUrl tokenUrl;
    QUrl apiUrl; // REST calls go below it
    QString clientId;
    QString scope;
    // How long a sign-in page may stay unanswered before the sign-in fails and its listener closes
    // ("VELTRANO_SOCIAL_SIGN_IN_TIMEOUT", in seconds; five minutes by default).
    int signInTimeoutMs = 0;

    static SocialNetworkSettings load(SocialNetwork network);
};

} // namespace platform::social
