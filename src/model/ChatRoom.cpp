/*
 * Maps a room to and from JSON, with its table starting with ChatModelBase's fields, and derives
 * the room's hub identifier. The identifier always includes the host's name. It is hashed from the
 * PocketMine server's id and host name when the room has a server, otherwise from the room id and
 * topic. Every peer holding the same room data therefore derives the same text.
 */
#include "model/ChatRoom.h"

#include "model/ChatPMServer.h"
#include "model/ChatUser.h"
#include "model/ChatUserInvitations.h"
#include "model/JsonMapper.h"

#include <QCryptographicHash>

namespace {

// Every peer formats a missing value as "(null)"; the hub key must come out the same on all of them.
QString keyText(const QString& text) {
    // A null text becomes (null), but an empty non-null text stays empty, so the two give
    // different keys.
    return text.isNull() ? QStringLiteral("(null)") : text;
}

} // namespace

const RecordFields& ChatRoom::fields() {
    using JsonMapper::field;
    // withBase puts isDirty, cleanObject and timeStamp first, then the room's own keys. slots_ and
    // public_ are read and written under the JSON keys slots and public.
    static const RecordFields table =
        JsonMapper::withBase(ChatModelBase::fields(), {
                                                          field<&ChatRoom::id>("id"),
                                                          field<&ChatRoom::category_id>("category_id"),
                                                          field<&ChatRoom::host>("host"),
                                                          field<&ChatRoom::topic>("topic"),
                                                          field<&ChatRoom::desc>("desc"),
                                                          field<&ChatRoom::open_time>("open_time"),
                                                          field<&ChatRoom::closed_time>("closed_time"),
                                                          field<&ChatRoom::slots_>("slots"),
                                                          field<&ChatRoom::slots_filled>("slots_filled"),
                                                          field<&ChatRoom::bot>("bot"),
                                                          field<&ChatRoom::voice_enabled>("voice_enabled"),
                                                          field<&ChatRoom::public_>("public"),
                                                          field<&ChatRoom::status>("status"),
                                                          field<&ChatRoom::survival>("survival"),
                                                          field<&ChatRoom::wifi>("wifi"),
                                                          field<&ChatRoom::phone_type>("phone_type"),
                                                          field<&ChatRoom::usersInRoom>("usersInRoom"),
                                                          field<&ChatRoom::allUsersInRoom>("allUsersInRoom"),
                                                          field<&ChatRoom::userInvitions>("userInvitions"),
                                                          field<&ChatRoom::user_status>("user_status"),
                                                          field<&ChatRoom::fc_status>("fc_status"),
                                                          field<&ChatRoom::fc_user>("fc_user"),
                                                          field<&ChatRoom::pm_server>("pm_server"),
                                                      });
    return table;
}

QString ChatRoom::hub_id() const {
    const std::shared_ptr<ChatUser> hostUser = host();
    // A missing host counts as a null name, so it reads as (null) both in the key and in the
    // identifier's prefix.
    const QString hostName = keyText(hostUser ? hostUser->name() : QString());
    const std::shared_ptr<ChatPMServer> server = pm_server();
    // The two forms place the host name differently. Example: server id 7, hostname play and host
    // h1 give 7|play|h1. With no server, room id 12, host h1 and a null topic give 12|h1|(null).
    const QString key =
        server ? QStringLiteral("%1|%2|%3")
                     .arg(keyText(server->id().toString()), keyText(server->hostname()), hostName)
               : QStringLiteral("%1|%2|%3").arg(keyText(id().toString()), hostName, keyText(topic()));
    // toHex writes the 16-byte digest as 32 lowercase hex digits, so the result is, for example,
    // h1_ followed by those digits.
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Md5).toHex();
    return hostName + u'_' + QString::fromLatin1(digest);
}
