#pragma once

#include <QString>

namespace platform::social {

// A person on a social network: the signed-in user, a Facebook friend or a Google+ person.
struct SocialPerson {
    QString id;
    QString name;
    QString link;     // Facebook: the profile page; empty when the network gives none
    QString imageUrl; // Google+: the picture address; empty when the person has none
};

} // namespace platform::social
