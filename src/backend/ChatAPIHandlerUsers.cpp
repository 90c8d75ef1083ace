// The users.php operations of ChatAPIHandler: account, profile, ratings, permissions, bans and social links.

#include "backend/ChatAPIHandler.h"
#include "platform/NetworkAccess.h"

#include <QBuffer>
#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QPainter>

// Class-level text constant, shared by every instance.
const QString ChatAPIHandler::invalidTokenText = QStringLiteral("Invalid token");

namespace {

// Builds the relative path of a users.php operation. For example, "login" gives
// "users.php?action=login".
QString usersOperation(const char* action) {
    return QStringLiteral("users.php?action=") + QLatin1String(action);
}

// An absent device token or picture address still goes as a parameter, as the empty text.
QString orEmpty(const QString& text) {
    // Only a null QString is replaced. An empty but non-null one already passes through as it is.
    return text.isNull() ? QStringLiteral("") : text;
}

// Builds one multipart form-data text part. The field name is set into the Content-Disposition
// header in quotes, the value bytes become the body, and no content type is set.
QHttpPart formField(const QString& name, const QByteArray& value) {
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"%1\"").arg(name));
    part.setBody(value);
    return part;
}

} // namespace

void ChatAPIHandler::loginWithEmailPassword(const QString& email, const QString& password,
                                            const QString& sessionId, const QString& deviceToken,
                                            const QString& alias, SuccessCB onSuccess, ErrorCB onError) {
    // The email goes under "name". The trailing false is passed by the login and sign-up calls,
    // while setUserImage passes true to withSessionParameters and finishOperation.
    sendOperation(usersOperation("login"),
                  {{QStringLiteral("name"), email},
                   {QStringLiteral("password"), password},
                   {QStringLiteral("session"), sessionId},
                   {QStringLiteral("deviceToken"), orEmpty(deviceToken)},
                   {QStringLiteral("alias"), alias}},
                  RequestManager::Form, ReplyFormat::Envelope, std::move(onSuccess), std::move(onError),
                  false);
}

void ChatAPIHandler::loginWithToken(const QString& token, const QString& sessionId,
                                    const QString& deviceToken, const QString& alias, SuccessCB onSuccess,
                                    ErrorCB onError) {
    // Uses the same action as the email log-in, with the token in place of name and password, and
    // also passes the trailing false.
    sendOperation(usersOperation("login"),
                  {{QStringLiteral("token"), token},
                   {QStringLiteral("session"), sessionId},
                   {QStringLiteral("deviceToken"), orEmpty(deviceToken)},
                   {QStringLiteral("alias"), alias}},
                  RequestManager::Form, ReplyFormat::Envelope, std::move(onSuccess), std::move(onError),
                  false);
}

void ChatAPIHandler::logout(SuccessCB onSuccess, ErrorCB onError) {
    // After a backend restart the session is gone already; only a log-out refused for another reason (or
    // not answered) leaves the session standing.
    ErrorCB refused = [onSuccess, onError = std::move(onError)](const BackendError& error) {
        if (error.isSessionRefusal())
            onSuccess(QJsonValue());
        else
            onError(error);
    };
    sendOperation(usersOperation("logout"), {}, RequestManager::Form, ReplyFormat::Envelope,
                  std::move(onSuccess), std::move(refused));
}

void ChatAPIHandler::signUp(const QString& name, const QString& alias, const QString& email,
                            const QString& password, const QString& sessionId, const QString& deviceToken,
                            SuccessCB onSuccess, ErrorCB onError) {
    // Uses the same trailing false as the log-in calls, and orEmpty so that "deviceToken" is
    // always sent.
    sendOperation(usersOperation("signup"),
                  {{QStringLiteral("name"), name},
                   {QStringLiteral("alias"), alias},
                   {QStringLiteral("email"), email},
                   {QStringLiteral("password"), password},
                   {QStringLiteral("session"), sessionId},
                   {QStringLiteral("deviceToken"), orEmpty(deviceToken)}},
                  RequestManager::Form, ReplyFormat::Envelope, std::move(onSuccess), std::move(onError),
                  false);
}

void ChatAPIHandler::changeUserPassword(const QString& currentPassword, const QString& newPassword,
                                        SuccessCB onSuccess, ErrorCB onError) {
    sendOperation(
        usersOperation("changepw"),
        {{QStringLiteral("cur_password"), currentPassword}, {QStringLiteral("new_password"), newPassword}},
        RequestManager::Form, ReplyFormat::Envelope, std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::getUserInfo(const QVariant& userId, SuccessCB onSuccess, ErrorCB onError) {
    sendOperation(usersOperation("getinfo"), {{QStringLiteral("user_id"), userId}}, RequestManager::Form,
                  ReplyFormat::Envelope, std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::setUserImage(const QVariant& userId, const QImage& image, SuccessCB onSuccess,
                                  ErrorCB onError) {
    // Both callbacks are copied into lambdas that run later, so both must be set; the check runs
    // only in debug builds.
    Q_ASSERT(onSuccess && onError);
    // A JPEG has no transparency: what is transparent is laid over white, as the picture's circle shows it,
    // rather than left to turn black.
    QImage opaque(image.size(), QImage::Format_RGB32);
    // The white fill comes first. The image is then drawn at the origin with the painter's default
    // source-over blending, so partly transparent pixels blend into white.
    opaque.fill(Qt::white);
    QPainter(&opaque).drawImage(0, 0, image);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Encodes at quality 70 on the 0 to 100 scale into the in-memory buffer.
    opaque.save(&buffer, "JPEG", 70);
    // The session parameters are added here, on the calling thread, before the work is handed to
    // onMainThread.
    const QVariantMap params = withSessionParameters({{QStringLiteral("user_id"), userId}}, true);
    const QUrl url(generateURL(usersOperation("setimage")));
    onMainThread([this, url, params, jpeg, onSuccess, onError] {
        // The multipart is created with new and is given to the reply as its parent further down,
        // so it is freed together with the reply.
        auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        // Each parameter becomes its own text field through QVariant::toString. Values that have
        // no text form, such as lists, are sent as empty text.
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            multipart->append(formField(it.key(), it.value().toString().toUtf8()));
        QHttpPart picture;
        picture.setHeader(QNetworkRequest::ContentDispositionHeader,
                          QStringLiteral("form-data; name=\"image\"; filename=\"photo.jpg\""));
        picture.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("image/jpeg"));
        picture.setBody(jpeg);
        multipart->append(picture);

        QNetworkRequest request = requestFor(url, RequestManager::Form);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QVariant()); // the multipart body names its own
        QNetworkReply* reply = network_->post(request, multipart);
        // The multipart must live until the upload finishes, and parenting it to the reply ties
        // its lifetime to the reply's.
        multipart->setParent(reply);
        // With this handler as the context object, the connection is dropped if the handler is
        // destroyed first, and no callback runs then.
        connect(reply, &QNetworkReply::finished, this, [this, reply, onSuccess, onError] {
            finishOperation(reply, ReplyFormat::Envelope, true, onSuccess, onError);
        });
    });
}

void ChatAPIHandler::rate(const QVariant& userId, const QVariant& rateId, const QVariant& rateValue,
                          const QVariant& chatRoomId, SuccessCB onSuccess, ErrorCB onError) {
    // The rated user's id goes under "to", not "user_id".
    sendOperation(usersOperation("rate"),
                  {{QStringLiteral("to"), userId},
                   {QStringLiteral("rating_id"), rateId},
                   {QStringLiteral("rating_value"), rateValue},
                   {QStringLiteral("chat_room_id"), chatRoomId}},
                  RequestManager::Form, ReplyFormat::Envelope, std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::getMyRating(const QVariant& userId, SuccessCB onSuccess, ErrorCB onError) {
    sendOperation(usersOperation("getmyrating"), {{QStringLiteral("user_id"), userId}}, RequestManager::Form,
                  ReplyFormat::Envelope, std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::setUserPermission(const QVariant& userId, const QVariant& chatId,
                                       const QVariant& permissionId, SuccessCB onSuccess, ErrorCB onError) {
    sendOperation(usersOperation("permission"),
                  {{QStringLiteral("user_id"), userId},
                   {QStringLiteral("chat_id"), chatId},
                   {QStringLiteral("perm"), permissionId}},
                  RequestManager::Form, ReplyFormat::Envelope, std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::getBannedUsersInChat(const QVariant& chatId, SuccessCB onSuccess, ErrorCB onError) {
    QVariantMap params;
    // The chat id is sent only when present. Unlike orEmpty in the room operations, an absent id
    // leaves the key out entirely.
    if (chatId.isValid() && !chatId.isNull())
        params.insert(QStringLiteral("chat_id"), chatId);
    sendOperation(usersOperation("getbanned"), params, RequestManager::Form, ReplyFormat::Envelope,
                  std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::addSocial(const QVariant& socialId, const QString& name, const QString& imageUrl,
                               const QVariant& socialType, const QString& accessToken, SuccessCB onSuccess,
                               ErrorCB onError) {
    // Only the image address goes through orEmpty, so a null image address is sent as empty text.
    // The type goes under "social_type_id".
    sendOperation(usersOperation("addsocial"),
                  {{QStringLiteral("social_id"), socialId},
                   {QStringLiteral("name"), name},
                   {QStringLiteral("image_url"), orEmpty(imageUrl)},
                   {QStringLiteral("social_type_id"), socialType},
                   {QStringLiteral("access_token"), accessToken}},
                  RequestManager::Form, ReplyFormat::Envelope, std::move(onSuccess), std::move(onError));
}
