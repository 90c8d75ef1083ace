/*
 * Maps a PocketMine server entry of the backend's list to and from JSON and derives its display
 * name and mean rating. The display name comes from a server_name the backend sent, if there is
 * one. Otherwise it comes from the message of the day, which is either plain text or a braced JSON
 * form using dashes for quotes. The name found is stored in the private server_name property, so
 * it is also written back out as JSON.
 */
#include "model/ChatPMServer.h"

#include "model/ChatRatingValue.h"
#include "model/JsonMapper.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

const RecordFields& ChatPMServer::fields() {
    using JsonMapper::field;
    // The key server_name feeds the private kept name, so a name sent by the backend wins over one
    // derived from motd.
    static const RecordFields table = {
        field<&ChatPMServer::id>("id"),
        field<&ChatPMServer::hostname>("hostname"),
        field<&ChatPMServer::m_keptServerName>("server_name"),
        field<&ChatPMServer::banner_url>("banner_url"),
        field<&ChatPMServer::rules>("rules"),
        field<&ChatPMServer::compress>("compress"),
        field<&ChatPMServer::servertype>("servertype"),
        field<&ChatPMServer::motd>("motd"),
        field<&ChatPMServer::gametype>("gametype"),
        field<&ChatPMServer::game_id>("game_id"),
        field<&ChatPMServer::version>("version"),
        field<&ChatPMServer::server_engine>("server_engine"),
        field<&ChatPMServer::map>("map"),
        field<&ChatPMServer::whitelist>("whitelist"),
        field<&ChatPMServer::hostip>("hostip"),
        field<&ChatPMServer::hostport>("hostport"),
        field<&ChatPMServer::bukkit_server>("bukkit_server"),
        field<&ChatPMServer::desc>("desc"),
        field<&ChatPMServer::plugins>("plugins"),
        field<&ChatPMServer::bukkit_plugins>("bukkit_plugins"),
        field<&ChatPMServer::players>("players"),
        field<&ChatPMServer::ratings>("ratings"),
        field<&ChatPMServer::maxplayers>("maxplayers"),
        field<&ChatPMServer::numplayers>("numplayers"),
    };
    return table;
}

QString ChatPMServer::server_name() const {
    const QString kept = m_keptServerName();
    // A null kept text means no name has been found yet. An empty but non-null one is an earlier
    // result and is returned without parsing again.
    if (!kept.isNull()) {
        return kept;
    }
    const QString messageOfTheDay = motd();
    // With no motd, nothing is cached, so a later call tries again once motd is set.
    if (messageOfTheDay.isEmpty()) {
        return {};
    }
    // A braced message of the day is JSON written with "-" for each double quote; the name is its "name".
    static const QRegularExpression braced(QStringLiteral("^\\{.*\\}$"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString name = messageOfTheDay;
    // Example: {-name-:-My §aServer-} becomes {"name":"My §aServer"}, which gives the name My
    // §aServer.
    if (braced.match(messageOfTheDay).hasMatch()) {
        QString json = messageOfTheDay;
        json.replace(u'-', u'"');
        const QJsonValue nameValue =
            QJsonDocument::fromJson(json.toUtf8()).object().value(QLatin1StringView("name"));
        // If the JSON does not parse or has no text name, the method returns a null text and
        // caches nothing.
        if (!nameValue.isString()) {
            return {};
        }
        name = nameValue.toString();
    }
    // The game's colour and format codes: the section sign and one character, also as wrongly decoded UTF-8.
    static const QRegularExpression formatCode(QStringLiteral("\u00C2?\u00A7."),
                                               QRegularExpression::CaseInsensitiveOption);
    // Example: My §aServer becomes My Server, and the Â§a form is removed in the same way.
    name.remove(formatCode);
    // A null name is stored as an empty, non-null text, so the check above treats it as already
    // found.
    if (name.isNull()) {
        name = QStringLiteral("");
    }
    // The property is mutable, which lets this const method cache the name.
    m_keptServerName.set(name);
    return name;
}

float ChatPMServer::getTotalRatings() const {
    // A tally with no ratings is left out, and the result is 0 when no tally has any.
    return ChatRatingValue::meanRating(ratings());
}
