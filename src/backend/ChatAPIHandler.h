#pragma once

#include "backend/BackendError.h"

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <optional>
#include <variant>

class QNetworkReply;

namespace platform {
class NetworkAccess;
}

// The one client of the backend's REST service. Every operation posts to
// "/chatserver/apis/<file>.php?action=..." on the backend host with "client_uuid" and (mostly) "token", reads
// the reply envelope of "success", "data" and "error", and hands the decoded "data" unchanged to its success
// block; callers map it into records.
//
// Operations may be started from any thread. The requests themselves run on the main thread's network access
// manager, and both blocks are always called on the main thread.
class ChatAPIHandler : public QObject {
    Q_OBJECT
public:
    // Receives the decoded value: the reply's "data" (undefined when the reply has none).
    using SuccessCB = std::function<void(const QJsonValue& data)>;
    // Receives why it failed: the text to show (null when the backend gave none) and its kind.
    using ErrorCB = std::function<void(const BackendError& error)>;

    // How an operation's parameters travel and which default headers go with them.
    enum class RequestManager {
        // URL-encoded form (multipart with a picture), "Authorization" of an empty HTTP Basic login.
        Form,
        // JSON text of the parameters, no extra headers (the hub operations).
        Json,
        // JSON text of the parameters, "Authorization: Bearer <token>" once updateUserToken has run.
        BearerJson,
    };
    // How a reply is read: the envelope itself, or the hub replies whose "data" is the JSON text of an
    // envelope.
    enum class ReplyFormat { Envelope, InnerText };

    static const QString genericErrorText;  // "Couldn't connect to the server. Please try again a bit later."
    static const QString outdatedErrorText; // "The app is outdated and should be updated"
    // A request the server refused for its size (HTTP 413): in practice a picture upload.
    static const QString tooLargeErrorText; // "The server refused the picture: it is too large."
    // "Could not find server. Please, try again later or choose another server."
    static const QString pmServerNotFoundText;
    // The backend's refusal of a session token it does not know (it restarted, or the session ended).
    static const QString invalidTokenText; // "Invalid token"

    // The process-wide client, made on first use (on the main thread during start-up) and never released.
    static ChatAPIHandler& sharedAPIClient();

    // Makes a client with "UNDEFINED" as token. It always lives on the main thread. Its requests hold the
    // program's network rules (platform::NetworkAccess): the extra certificate authorities of the CA file
    // setting, a size limit on every reply and a time limit on every request; a reply that breaks one fails
    // with the generic text.
    ChatAPIHandler();
    ~ChatAPIHandler() override;

    // How long a request may go without a complete answer, for the requests that start from now on.
    void setTimeLimit(std::chrono::milliseconds limit);

    // The REST host from the address look-up: a host or host:port. Anything else is refused with a log line
    // and leaves the host as it was.
    QString backendHost() const;
    void setBackendHost(const QString& host);

    // The session token sent as "token". Setting it alone changes only that parameter.
    QString userToken() const;
    void setUserToken(const QString& token);
    // Sets the token and the bearer header of the JSON look-up requests.
    void updateUserToken(const QString& token);

    // The URL of a path on the current host: the override "ORRINDALE_OVERRIDE_BACKEND_HOST", else
    // backendHost, else the default host of BackendSettings.
    QUrl queryURLForPath(const QString& path) const;
    static QUrl baseURLFromScheme(const QString& scheme, const QString& host);
    // The full URL text of an operation such as "users.php?action=login".
    QString generateURL(const QString& operation) const;

    // Applies the reply envelope.
    static void processResult(const QJsonObject& reply, const SuccessCB& onSuccess, const ErrorCB& onError);
    // With isIAP, a JSON null "data" gives the error block the reply's "error"; without, as processResult.
    static void processResult(const QJsonObject& reply, const SuccessCB& onSuccess, const ErrorCB& onError,
                              bool isIAP);
    // Parses a hub reply's "data" text into the envelope it holds; a missing, null or unreadable text gives
    // {"success": false, "data": null}.
    static QJsonObject handleLegacyResponse(const QJsonValue& data);

    // True when the text is not a dotted IPv4 address and must be resolved. The dots of the check match any
    // character, which is how the backend's server list has always been read.
    static bool shouldConvertAddress(const QString& address);
    // The host's first IPv4 address in dotted text, or nothing (with a log line) when it does not resolve.
    static std::optional<QString> convertAddressFromURL(const QString& hostName);

    // GET "/versions/<client identifier>": the success block receives the whole decoded reply (with
    // "backendAddress" and "vpnAddress"); HTTP 410 gives outdatedErrorText, any other failure the generic
    // text.
    void getBackendAddresses(SuccessCB onSuccess, ErrorCB onError);
    // Posts empty parameters to "chats.php?action=getip".
    void getServiceAddress(SuccessCB onSuccess, ErrorCB onError);

    // A request for an operation path (every "//" made "/") with a method, no local cache, a 120 s time-out,
    // the form content type and as body the pretty JSON of a map or the given bytes unchanged.
    struct PreparedRequest {
        QNetworkRequest request;
        QByteArray method;
        QByteArray body;
    };
    PreparedRequest prepareURLRequest(const QString& path, const QByteArray& method,
                                      const std::variant<QVariantMap, QByteArray>& params) const;

    // Sends one operation: adds "client_uuid" and, when withToken, "token" to the parameters, posts them on
    // the given manager and reads the reply in the given format. Every endpoint goes through here. A form
    // writes booleans as 1 and 0 and an array as one "key[]" field per element (none for an empty array).
    void sendOperation(const QString& operation, QVariantMap params, RequestManager manager,
                       ReplyFormat format, SuccessCB onSuccess, ErrorCB onError, bool withToken = true);

    // users.php: account, profile, ratings, permissions, bans and social links. Identifiers and values are
    // passed on as given (text or number); an absent device token or picture URL is sent as the empty text.
    void loginWithEmailPassword(const QString& email, const QString& password, const QString& sessionId,
                                const QString& deviceToken, const QString& alias, SuccessCB onSuccess,
                                ErrorCB onError);
    void loginWithToken(const QString& token, const QString& sessionId, const QString& deviceToken,
                        const QString& alias, SuccessCB onSuccess, ErrorCB onError);
    // A token the backend no longer knows has no session left to end: that refusal is a successful log-out.
    void logout(SuccessCB onSuccess, ErrorCB onError);
    void signUp(const QString& name, const QString& alias, const QString& email, const QString& password,
                const QString& sessionId, const QString& deviceToken, SuccessCB onSuccess, ErrorCB onError);
    void changeUserPassword(const QString& currentPassword, const QString& newPassword, SuccessCB onSuccess,
                            ErrorCB onError);
    void getUserInfo(const QVariant& userId, SuccessCB onSuccess, ErrorCB onError);
    // Uploads the picture as JPEG (quality 0.7) in the multipart file part "image" named "photo.jpg".
    void setUserImage(const QVariant& userId, const QImage& image, SuccessCB onSuccess, ErrorCB onError);
    void rate(const QVariant& userId, const QVariant& rateId, const QVariant& rateValue,
              const QVariant& chatRoomId, SuccessCB onSuccess, ErrorCB onError);
    void getMyRating(const QVariant& userId, SuccessCB onSuccess, ErrorCB onError);
    void setUserPermission(const QVariant& userId, const QVariant& chatId, const QVariant& permissionId,
                           SuccessCB onSuccess, ErrorCB onError);
    // Without a room identifier (an invalid QVariant) only "token" and "client_uuid" are sent.
    void getBannedUsersInChat(const QVariant& chatId, SuccessCB onSuccess, ErrorCB onError);
    // The network's access token ("access_token") proves to the backend that the user holds the account.
    void addSocial(const QVariant& socialId, const QString& name, const QString& imageUrl,
                   const QVariant& socialType, const QString& accessToken, SuccessCB onSuccess,
                   ErrorCB onError);

    // categories.php, chats.php and pmservers.php: categories, room lists, rooms, their users and hubs, and
    // the PocketMine servers. Identifiers are passed on as given (text or number); an absent (invalid)
    // category or user identifier of a room list goes as the empty text.
    void getCategories(const QVariant& parent, SuccessCB onSuccess, ErrorCB onError);
    // willGetOffline is not sent.
    void getRooms(const QVariant& categoryId, bool willGetOffline, qint64 gameType, qint64 privacy,
                  SuccessCB onSuccess, ErrorCB onError);
    void getMyRooms(const QVariant& userId, const QVariant& categoryId, SuccessCB onSuccess, ErrorCB onError);
    void getAllMyRooms(SuccessCB onSuccess, ErrorCB onError);
    void getFriendRooms(SuccessCB onSuccess, ErrorCB onError);
    void deleteRoom(const QVariant& chatId, SuccessCB onSuccess, ErrorCB onError);
    // "survival" goes as the opposite of isCreative.
    void createNewRoom(const QVariant& category, const QString& topic, const QString& description,
                       qint32 slotCount, bool voiceEnabled, bool isPublic, bool isCreative,
                       const QVariantList& invitedUserIds, bool isWifi, qint32 phoneType, SuccessCB onSuccess,
                       ErrorCB onError);
    void editRoom(const QVariant& roomId, const QVariant& category, const QString& topic,
                  const QString& description, qint32 slotCount, bool voiceEnabled, bool isPublic,
                  bool isCreative, const QVariantList& invitedUserIds, SuccessCB onSuccess, ErrorCB onError);
    void setStatus(const QVariant& status, const QVariant& chatId, const QVariant& port, SuccessCB onSuccess,
                   ErrorCB onError);
    void setSlots(const QVariant& slotCount, const QVariant& chatId, SuccessCB onSuccess, ErrorCB onError);
    // The success block of the joins, room details and hub operations receives the join reply: "user",
    // "chat", "users" and the optional "pmserver" and "invitations".
    void joinRoom(const QVariant& chatId, bool wifi, qint32 phoneType, SuccessCB onSuccess, ErrorCB onError);
    void joinPMServerRoom(const QVariant& pmServerId, SuccessCB onSuccess, ErrorCB onError);
    void leaveRoom(const QVariant& chatId, SuccessCB onSuccess, ErrorCB onError);
    void leaveRoom(const QVariant& chatId, const QVariant& hubId, const QVariant& userId, SuccessCB onSuccess,
                   ErrorCB onError);
    void leavePMServerRoom(const QVariant& pmServerId, SuccessCB onSuccess, ErrorCB onError);
    void leavePMServerRoom(const QVariant& pmServerId, const QVariant& hubId, const QVariant& userId,
                           SuccessCB onSuccess, ErrorCB onError);
    void closeRoom(const QVariant& chatId, SuccessCB onSuccess, ErrorCB onError);
    void getRoomDetail(const QVariant& chatId, SuccessCB onSuccess, ErrorCB onError);
    void getAllUsersInChat(const QVariant& chatId, SuccessCB onSuccess, ErrorCB onError);
    void getPMServers(SuccessCB onSuccess, ErrorCB onError);
    void getPMServerDetails(const QVariant& pmId, SuccessCB onSuccess, ErrorCB onError);

    // The hub operations go as JSON. The three that create or join a hub announce the game port "19132" and
    // read the hub reply whose "data" is the JSON text of an envelope.
    void createHub(const QVariant& hubId, const QVariant& userId, const QVariant& chatId, bool wifi,
                   qint32 phoneType, SuccessCB onSuccess, ErrorCB onError);
    // Resolves a server host name to its first IPv4 address first (off the main thread); when it does not
    // resolve, nothing is sent and the error block receives pmServerNotFoundText.
    void createPMHub(const QVariant& hubId, const QVariant& userId, const QVariant& pmId,
                     const QString& pmAddress, quint64 pmPort, SuccessCB onSuccess, ErrorCB onError);
    void joinHub(const QVariant& hubId, const QVariant& userId, const QVariant& chatId, bool wifi,
                 qint32 phoneType, SuccessCB onSuccess, ErrorCB onError);
    void kickUser(const QVariant& userId, const QVariant& hubId, SuccessCB onSuccess, ErrorCB onError);
    // "userPort" holds "port0", "port1", ... with each port's decimal text.
    void updatePorts(const QVariant& hubId, const QVariant& userId, const QList<quint16>& ports,
                     SuccessCB onSuccess, ErrorCB onError);

    // friends.php: the friend list, friend requests, room invitations and their counts, and friends found on
    // a social network.
    void getFriends(qint64 status, SuccessCB onSuccess, ErrorCB onError);
    void removeFriend(const QVariant& friendId, SuccessCB onSuccess, ErrorCB onError);
    void getFriendRequests(SuccessCB onSuccess, ErrorCB onError);
    void respondFriendRequest(const QVariant& friendId, bool accept, SuccessCB onSuccess, ErrorCB onError);
    void getInviteFriends(const QVariant& chatRoomId, SuccessCB onSuccess, ErrorCB onError);
    void sendInvitation(const QVariant& chatRoomId, const QVariantList& userToIds, SuccessCB onSuccess,
                        ErrorCB onError);
    // The invitation identifier goes as decimal text.
    void acceptInvitation(qint32 inviteId, SuccessCB onSuccess, ErrorCB onError);
    void declineInvitation(qint32 inviteId, SuccessCB onSuccess, ErrorCB onError);
    void getInvitations(SuccessCB onSuccess, ErrorCB onError);
    // "data" holds the numbers of new "invitations" and new friend "requests".
    void getNewRequestCount(SuccessCB onSuccess, ErrorCB onError);
    // The accounts go as one form field "socials" holding their pretty-printed JSON text.
    void addFriends(const QVariantList& socials, const QVariant& source, SuccessCB onSuccess,
                    ErrorCB onError);

signals:
    // The backend answered a request (with any HTTP status, a refusal included), so it can be reached;
    // emitted before the request's blocks run. A request that never reached it emits nothing.
    void backendAnswered();
    // The backend refused a request's session token ("Invalid token"): it no longer knows the session (it
    // restarted, or the session ended). Emitted before the request's error block runs.
    void sessionRejected();

private:
    // Emits backendAnswered when the reply came from the backend.
    void noteAnswer(const QNetworkReply* reply);
    QString currentHost() const;
    QVariantMap withSessionParameters(QVariantMap params, bool withToken) const;
    QNetworkRequest requestFor(const QUrl& url, RequestManager manager) const;
    void postParameters(const QUrl& url, const QVariantMap& params, RequestManager manager,
                        ReplyFormat format, bool carriesSession, SuccessCB onSuccess, ErrorCB onError);
    // Hands the reply's data or failure on. A request that carried the session token tells the backend's
    // refusal of that session apart (and signals it).
    void finishOperation(QNetworkReply* reply, ReplyFormat format, bool carriesSession,
                         const SuccessCB& onSuccess, const ErrorCB& onError);
    // Runs a step on the main thread: now when already there, else queued.
    void onMainThread(std::function<void()> step);

    platform::NetworkAccess* network_;
    mutable QMutex mutex_;
    QString backendHost_;
    QString userToken_;
    QString bearerToken_;
};
