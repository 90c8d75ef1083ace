#pragma once

#include "model/ModelRecord.h"

class ChatRatingValue;

// A PocketMine server from the backend's server list. Its fields are texts as that list gives them, but for
// the id, the ratings and the player counts.
class ChatPMServer : public ModelRecord {
public:
    static const RecordFields& fields();

    Property<ModelValue> id;
    Property<QString> hostname;
    Property<QString> banner_url;
    Property<QString> rules;
    Property<QString> compress;
    Property<QString> servertype;
    // The message of the day, the source of the display name.
    Property<QString> motd;
    Property<QString> gametype;
    Property<QString> game_id;
    Property<QString> version;
    Property<QString> server_engine;
    Property<QString> map;
    Property<QString> whitelist;
    // A dotted IPv4 address or a host name.
    Property<QString> hostip;
    Property<QString> hostport;
    Property<QString> bukkit_server;
    Property<QString> desc;
    Property<QString> plugins;
    Property<QString> bukkit_plugins;
    Property<QString> players;
    Property<RecordList<ChatRatingValue>> ratings;
    Property<ModelValue> maxplayers;
    Property<ModelValue> numplayers;

    // The display name from the message of the day, without the game's colour codes; kept once found, a null
    // text while there is none.
    QString server_name() const;
    // The mean of the server's rating tallies, 0 when there are none.
    float getTotalRatings() const;

private:
    // JSON "server_name": a name the backend sends is kept as the display name.
    mutable Property<QString> m_keptServerName;
};
