// The categories.php, chats.php and pmservers.php operations of ChatAPIHandler: room categories and lists,
// rooms and their users, the hubs that register a room's game session, and the PocketMine servers.

#include "backend/ChatAPIHandler.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

// Class-level constant shared by every instance. createPMHub hands this text to onError when the
// server's address cannot be resolved.
const QString ChatAPIHandler::pmServerNotFoundText =
    QStringLiteral("Could not find server. Please, try again later or choose another server.");

namespace {

// The game's port: the only one the hub operations announce.
const QString gamePort = QStringLiteral("19132");

// Builds the relative path of a chats.php operation. For example, "list" gives
// "chats.php?action=list".
QString chatsOperation(const char* action) {
    return QStringLiteral("chats.php?action=") + QLatin1String(action);
}

// An absent identifier of a room list still goes as a parameter, as the empty text.
QVariant orEmpty(const QVariant& value) {
    // Only an invalid (default-constructed) or null QVariant is replaced, and it becomes the empty
    // string, so the key is still sent. Any other value passes through unchanged, including 0 and
    // an already empty string.
    return value.isValid() && !value.isNull() ? value : QVariant(QStringLiteral(""));
}

} // namespace

void ChatAPIHandler::getCategories(const QVariant& parent, SuccessCB onSuccess, ErrorCB onError) {
    // The parent goes through unchanged, without orEmpty, so an absent parent is left for
    // sendOperation to handle as it is.
    sendOperation(QStringLiteral("categories.php?action=list"), {{QStringLiteral("parent"), parent}},
                  RequestManager::Form, ReplyFormat::Envelope, std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::getRooms(const QVariant& categoryId, bool /*willGetOffline*/, qint64 gameType,
                              qint64 privacy, SuccessCB onSuccess, ErrorCB onError) {
    // The offline flag is taken but not sent. The game type goes under "chat_type", and the
    // category goes through orEmpty so that "cat_id" is always present.
    sendOperation(chatsOperation("list"),
                  {{QStringLiteral("cat_id"), orEmpty(categoryId)},
                   {QStringLiteral("chat_type"), gameType},
                   {QStringLiteral("privacy"), privacy}},
                  RequestManager::Form, ReplyFormat::Envelope, std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::getMyRooms(const QVariant& userId, const QVariant& categoryId, SuccessCB onSuccess,
                                ErrorCB onError) {
    // Uses the same "list" action as getRooms, but the fixed type "my_chat" selects the list. Both
    // ids go through orEmpty, so each key is always present.
    sendOperation(chatsOperation("list"),
                  {{QStringLiteral("user_id"), orEmpty(userId)},
                   {QStringLiteral("cat_id"), orEmpty(categoryId)},
                   {QStringLiteral("type"), QStringLiteral("my_chat")}},
                  RequestManager::Form, ReplyFormat::Envelope, std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::getAllMyRooms(SuccessCB onSuccess, ErrorCB onError) {
    sendOperation(chatsOperation("get_all_chats"), {}, RequestManager::Form, ReplyFormat::Envelope,
                  std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::getFriendRooms(SuccessCB onSuccess, ErrorCB onError) {
    // Uses the "list" action with only the type "friend_chat"; no category or user key is sent at
    // all.
    sendOperation(chatsOperation("list"), {{QStringLiteral("type"), QStringLiteral("friend_chat")}},
                  RequestManager::Form, ReplyFormat::Envelope, std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::deleteRoom(const QVariant& chatId, SuccessCB onSuccess, ErrorCB onError) {
    sendOperation(chatsOperation("delete"), {{QStringLiteral("chat_id"), chatId}}, RequestManager::Form,
                  ReplyFormat::Envelope, std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::createNewRoom(const QVariant& category, const QString& topic, const QString& description,
                                   qint32 slotCount, bool voiceEnabled, bool isPublic, bool isCreative,
                                   const QVariantList& invitedUserIds, bool isWifi, qint32 phoneType,
                                   SuccessCB onSuccess, ErrorCB onError) {
    // The creative flag is inverted into "survival", so isCreative true sends survival false. The
    // slot count is wrapped as a qint32 QVariant, and the invited ids go as one list value.
    sendOperation(chatsOperation("create"),
                  {{QStringLiteral("category"), category},
                   {QStringLiteral("topic"), QVariant(topic)},
                   {QStringLiteral("description"), description},
                   {QStringLiteral("slots"), QVariant(slotCount)},
                   {QStringLiteral("voice_enabled"), voiceEnabled},
                   {QStringLiteral("public"), isPublic},
                   {QStringLiteral("survival"), !isCreative},
                   {QStringLiteral("invited_user_ids"), invitedUserIds},
                   {QStringLiteral("wifi"), isWifi},
                   {QStringLiteral("phone_type"), phoneType}},
                  RequestManager::Form, ReplyFormat::Envelope, std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::editRoom(const QVariant& roomId, const QVariant& category, const QString& topic,
                              const QString& description, qint32 slotCount, bool voiceEnabled, bool isPublic,
                              bool isCreative, const QVariantList& invitedUserIds, SuccessCB onSuccess,
                              ErrorCB onError) {
    // Sends the same room fields as createNewRoom plus "room_id", but without "wifi" and
    // "phone_type". As in creation, isCreative is sent inverted as "survival".
    sendOperation(chatsOperation("edit"),
                  {{QStringLiteral("room_id"), roomId},
                   {QStringLiteral("category"), category},
                   {QStringLiteral("topic"), QVariant(topic)},
                   {QStringLiteral("description"), description},
                   {QStringLiteral("slots"), QVariant(slotCount)},
                   {QStringLiteral("voice_enabled"), voiceEnabled},
                   {QStringLiteral("invited_user_ids"), invitedUserIds},
                   {QStringLiteral("public"), isPublic},
                   {QStringLiteral("survival"), !isCreative}},
                  RequestManager::Form, ReplyFormat::Envelope, std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::setStatus(const QVariant& status, const QVariant& chatId, const QVariant& port,
                               SuccessCB onSuccess, ErrorCB onError) {
    // The form keys are named explicitly, so their order here need not follow the order of the
    // arguments. The status, chat id and port all go through unchanged.
    sendOperation(chatsOperation("set_status"),
                  {{QStringLiteral("chat_id"), chatId},
                   {QStringLiteral("status"), status},
                   {QStringLiteral("port"), port}},
                  RequestManager::Form, ReplyFormat::Envelope, std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::setSlots(const QVariant& slotCount, const QVariant& chatId, SuccessCB onSuccess,
                              ErrorCB onError) {
    sendOperation(chatsOperation("set_slots"),
                  {{QStringLiteral("chat_id"), chatId}, {QStringLiteral("slots"), QVariant(slotCount)}},
                  RequestManager::Form, ReplyFormat::Envelope, std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::joinRoom(const QVariant& chatId, bool wifi, qint32 phoneType, SuccessCB onSuccess,
                              ErrorCB onError) {
    // Uses the same wifi and phone_type keys as createNewRoom, sent here for the room being
    // joined.
    sendOperation(chatsOperation("join"),
                  {{QStringLiteral("chat_id"), chatId},
                   {QStringLiteral("wifi"), wifi},
                   {QStringLiteral("phone_type"), phoneType}},
                  RequestManager::Form, ReplyFormat::Envelope, std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::joinPMServerRoom(const QVariant& pmServerId, SuccessCB onSuccess, ErrorCB onError) {
    sendOperation(chatsOperation("joinpm"), {{QStringLiteral("pmserver_id"), pmServerId}},
                  RequestManager::Form, ReplyFormat::Envelope, std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::leaveRoom(const QVariant& chatId, SuccessCB onSuccess, ErrorCB onError) {
    sendOperation(chatsOperation("leave"), {{QStringLiteral("chat_id"), chatId}}, RequestManager::Form,
                  ReplyFormat::Envelope, std::move(onSuccess), std::move(onError));
}

// Unlike the one-argument overload, this one also sends the hub and user. The user id goes under
// "pID" and the hub id under "sID", the reverse of the argument order.
void ChatAPIHandler::leaveRoom(const QVariant& chatId, const QVariant& hubId, const QVariant& userId,
                               SuccessCB onSuccess, ErrorCB onError) {
    sendOperation(chatsOperation("leave"),
                  {{QStringLiteral("chat_id"), chatId},
                   {QStringLiteral("pID"), userId},
                   {QStringLiteral("sID"), hubId}},
                  RequestManager::Form, ReplyFormat::Envelope, std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::leavePMServerRoom(const QVariant& pmServerId, SuccessCB onSuccess, ErrorCB onError) {
    sendOperation(chatsOperation("leavepm"), {{QStringLiteral("pmserver_id"), pmServerId}},
                  RequestManager::Form, ReplyFormat::Envelope, std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::leavePMServerRoom(const QVariant& pmServerId, const QVariant& hubId,
                                       const QVariant& userId, SuccessCB onSuccess, ErrorCB onError) {
    // Mirrors the fuller leaveRoom overload, with the PocketMine server id in place of the chat
    // id. The user goes under "pID" and the hub under "sID".
    sendOperation(chatsOperation("leavepm"),
                  {{QStringLiteral("pmserver_id"), pmServerId},
                   {QStringLiteral("pID"), userId},
                   {QStringLiteral("sID"), hubId}},
                  RequestManager::Form, ReplyFormat::Envelope, std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::closeRoom(const QVariant& chatId, SuccessCB onSuccess, ErrorCB onError) {
    sendOperation(chatsOperation("close"), {{QStringLiteral("chat_id"), chatId}}, RequestManager::Form,
                  ReplyFormat::Envelope, std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::getRoomDetail(const QVariant& chatId, SuccessCB onSuccess, ErrorCB onError) {
    sendOperation(chatsOperation("get"), {{QStringLiteral("chat_id"), chatId}}, RequestManager::Form,
                  ReplyFormat::Envelope, std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::getAllUsersInChat(const QVariant& chatId, SuccessCB onSuccess, ErrorCB onError) {
    sendOperation(chatsOperation("get_all_users"), {{QStringLiteral("chat_id"), chatId}},
                  RequestManager::Form, ReplyFormat::Envelope, std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::getPMServers(SuccessCB onSuccess, ErrorCB onError) {
    // This is the only operation here on pmservers.php rather than chats.php; it takes no
    // parameters.
    sendOperation(QStringLiteral("pmservers.php?action=getpmservers"), {}, RequestManager::Form,
                  ReplyFormat::Envelope, std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::getPMServerDetails(const QVariant& pmId, SuccessCB onSuccess, ErrorCB onError) {
    // The server id goes under "pm_id", whereas the chats.php operations name it "pmserver_id".
    sendOperation(QStringLiteral("pmservers.php?action=get"), {{QStringLiteral("pm_id"), pmId}},
                  RequestManager::Form, ReplyFormat::Envelope, std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::createHub(const QVariant& hubId, const QVariant& userId, const QVariant& chatId,
                               bool wifi, qint32 phoneType, SuccessCB onSuccess, ErrorCB onError) {
    // Sends its body as JSON and reads the reply as inner text rather than an envelope. "userPort"
    // is a nested object holding one entry, "port0", set to the game port.
    sendOperation(chatsOperation("createHub"),
                  {{QStringLiteral("sID"), hubId},
                   {QStringLiteral("pID"), userId},
                   {QStringLiteral("chat_id"), chatId},
                   {QStringLiteral("wifi"), wifi},
                   {QStringLiteral("phone_type"), phoneType},
                   {QStringLiteral("userPort"), QVariantMap{{QStringLiteral("port0"), gamePort}}}},
                  RequestManager::Json, ReplyFormat::InnerText, std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::createPMHub(const QVariant& hubId, const QVariant& userId, const QVariant& pmId,
                                 const QString& pmAddress, quint64 pmPort, SuccessCB onSuccess,
                                 ErrorCB onError) {
    // Both callbacks must be set, because they are copied into lambdas that run after this method
    // returns. Q_ASSERT checks this only in debug builds.
    Q_ASSERT(onSuccess && onError);
    // The host-name look-up blocks, so it runs on a pool thread. Its result goes back through the application
    // object, which outlives any client, and is dropped when this client is gone by then.
    const QPointer<ChatAPIHandler> self(this);
    // The by-value capture copies the address, ids, port, callbacks and the QPointer, so all of
    // them outlive this call. The lambda reaches the handler only through self.
    QThreadPool::globalInstance()->start([=] {
        // The address is converted only when shouldConvertAddress asks for it. Otherwise it is
        // used as is, wrapped in the optional, so an unconverted address never leads to the error
        // path.
        const std::optional<QString> address =
            shouldConvertAddress(pmAddress) ? convertAddressFromURL(pmAddress) : pmAddress;
        // Given a context object that lives on another thread, invokeMethod queues the functor to
        // that object's thread. The check of self and the request below therefore run on the
        // application's thread, not the pool thread.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [=] {
            // If the handler was destroyed during the look-up, the result is dropped and neither
            // callback runs.
            if (!self)
                return;
            // A failed conversion sends no request and reports pmServerNotFoundText through
            // onError.
            if (!address)
                return onError(pmServerNotFoundText);
            // Here "userPort" is the flat port text rather than createHub's nested map, and the
            // server port goes as decimal text. The captured callbacks are const copies, so they
            // are passed by copy.
            self->sendOperation(chatsOperation("createPMHub"),
                                {{QStringLiteral("sID"), hubId},
                                 {QStringLiteral("pID"), userId},
                                 {QStringLiteral("pmserver_id"), pmId},
                                 {QStringLiteral("PMIP"), *address},
                                 {QStringLiteral("PMPort"), QString::number(pmPort)},
                                 {QStringLiteral("userPort"), gamePort}},
                                RequestManager::Json, ReplyFormat::InnerText, onSuccess, onError);
        });
    });
}

void ChatAPIHandler::joinHub(const QVariant& hubId, const QVariant& userId, const QVariant& chatId, bool wifi,
                             qint32 phoneType, SuccessCB onSuccess, ErrorCB onError) {
    // Sends the same body shape as createHub, nested "userPort" included, and likewise reads the
    // reply as inner text.
    sendOperation(chatsOperation("joinHub"),
                  {{QStringLiteral("sID"), hubId},
                   {QStringLiteral("pID"), userId},
                   {QStringLiteral("chat_id"), chatId},
                   {QStringLiteral("wifi"), wifi},
                   {QStringLiteral("phone_type"), phoneType},
                   {QStringLiteral("userPort"), QVariantMap{{QStringLiteral("port0"), gamePort}}}},
                  RequestManager::Json, ReplyFormat::InnerText, std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::kickUser(const QVariant& userId, const QVariant& hubId, SuccessCB onSuccess,
                              ErrorCB onError) {
    // Sends a JSON body but reads the reply as an envelope, unlike the hub calls above.
    sendOperation(chatsOperation("kickuser"),
                  {{QStringLiteral("pID"), userId}, {QStringLiteral("sID"), hubId}}, RequestManager::Json,
                  ReplyFormat::Envelope, std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::updatePorts(const QVariant& hubId, const QVariant& userId, const QList<quint16>& ports,
                                 SuccessCB onSuccess, ErrorCB onError) {
    // Builds numbered keys in list order with decimal-text values. For example, ports [19132,
    // 19133] give {"port0":"19132","port1":"19133"}, and an empty list sends an empty object.
    QVariantMap userPort;
    for (qsizetype index = 0; index < ports.size(); ++index)
        userPort.insert(QStringLiteral("port%1").arg(index), QString::number(ports[index]));
    // In this operation the hub id goes under "hubName", not "sID" as in the other hub calls.
    sendOperation(chatsOperation("userPortChange"),
                  {{QStringLiteral("hubName"), hubId},
                   {QStringLiteral("pID"), userId},
                   {QStringLiteral("userPort"), userPort}},
                  RequestManager::Json, ReplyFormat::Envelope, std::move(onSuccess), std::move(onError));
}
