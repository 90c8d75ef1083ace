// The friends.php operations of ChatAPIHandler: friends, friend requests, room invitations and their counts,
// and friends found on a social network.

#include "backend/ChatAPIHandler.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Builds the relative path of one friends.php operation by appending the action to the fixed query
// prefix. For example, "get" gives "friends.php?action=get". The action is read as Latin-1, so
// each name passed here is plain ASCII text.
QString friendsOperation(const char* action) {
    return QStringLiteral("friends.php?action=") + QLatin1String(action);
}

} // namespace

// Sends status as the only form field and leaves both the envelope parsing of the reply and the
// callbacks to sendOperation. The callbacks are moved in, so this method keeps no copy of them.
void ChatAPIHandler::getFriends(qint64 status, SuccessCB onSuccess, ErrorCB onError) {
    sendOperation(friendsOperation("get"), {{QStringLiteral("status"), status}}, RequestManager::Form,
                  ReplyFormat::Envelope, std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::removeFriend(const QVariant& friendId, SuccessCB onSuccess, ErrorCB onError) {
    sendOperation(friendsOperation("remove"), {{QStringLiteral("friend_id"), friendId}}, RequestManager::Form,
                  ReplyFormat::Envelope, std::move(onSuccess), std::move(onError));
}

// Has no parameters of its own, so an empty map goes to sendOperation.
void ChatAPIHandler::getFriendRequests(SuccessCB onSuccess, ErrorCB onError) {
    sendOperation(friendsOperation("getrequests"), {}, RequestManager::Form, ReplyFormat::Envelope,
                  std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::respondFriendRequest(const QVariant& friendId, bool accept, SuccessCB onSuccess,
                                          ErrorCB onError) {
    // The accept flag travels as a boolean QVariant next to the friend id. How true and false
    // become form text is decided by sendOperation, not here.
    sendOperation(friendsOperation("respond"),
                  {{QStringLiteral("friend_id"), friendId}, {QStringLiteral("accept"), accept}},
                  RequestManager::Form, ReplyFormat::Envelope, std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::getInviteFriends(const QVariant& chatRoomId, SuccessCB onSuccess, ErrorCB onError) {
    sendOperation(friendsOperation("getinvitefriends"), {{QStringLiteral("chat_room_id"), chatRoomId}},
                  RequestManager::Form, ReplyFormat::Envelope, std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::sendInvitation(const QVariant& chatRoomId, const QVariantList& userToIds,
                                    SuccessCB onSuccess, ErrorCB onError) {
    // The whole id list goes as the single value of user_to_ids, and sendOperation encodes it.
    // addFriends, by contrast, turns its list into JSON text itself.
    sendOperation(friendsOperation("sendinvite"),
                  {{QStringLiteral("chat_room_id"), chatRoomId}, {QStringLiteral("user_to_ids"), userToIds}},
                  RequestManager::Form, ReplyFormat::Envelope, std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::acceptInvitation(qint32 inviteId, SuccessCB onSuccess, ErrorCB onError) {
    // The invite id is turned into decimal text before sending, so 42 becomes "42". getFriends, by
    // contrast, passes its status as a number.
    sendOperation(friendsOperation("acceptinvite"),
                  {{QStringLiteral("invite_id"), QString::number(inviteId)}}, RequestManager::Form,
                  ReplyFormat::Envelope, std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::declineInvitation(qint32 inviteId, SuccessCB onSuccess, ErrorCB onError) {
    sendOperation(friendsOperation("declineinvite"),
                  {{QStringLiteral("invite_id"), QString::number(inviteId)}}, RequestManager::Form,
                  ReplyFormat::Envelope, std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::getInvitations(SuccessCB onSuccess, ErrorCB onError) {
    // The action name is camel-case, unlike most others in this file, and it is sent exactly as
    // written.
    sendOperation(friendsOperation("getInvitations"), {}, RequestManager::Form, ReplyFormat::Envelope,
                  std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::getNewRequestCount(SuccessCB onSuccess, ErrorCB onError) {
    sendOperation(friendsOperation("newRequests"), {}, RequestManager::Form, ReplyFormat::Envelope,
                  std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::addFriends(const QVariantList& socials, const QVariant& source, SuccessCB onSuccess,
                                ErrorCB onError) {
    // The socials list is written as a JSON array using QJsonDocument's default indented layout,
    // so the text carries line breaks.
    const QByteArray socialsText = QJsonDocument(QJsonArray::fromVariantList(socials)).toJson();
    // The JSON text is decoded back from UTF-8 into a string under "socials", so the form carries
    // it as one ordinary text field beside "source".
    sendOperation(
        friendsOperation("add"),
        {{QStringLiteral("source"), source}, {QStringLiteral("socials"), QString::fromUtf8(socialsText)}},
        RequestManager::Form, ReplyFormat::Envelope, std::move(onSuccess), std::move(onError));
}
