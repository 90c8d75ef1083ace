/*
 * Builds backend URLs, encodes parameters, sends requests through the main thread's network access
 * object and turns each reply into one call of the success or error block. An operation flows from
 * sendOperation, which adds "client_uuid" and "token", to postParameters, which encodes the body
 * on the main thread and posts it. From there it goes to finishOperation, which sorts transport
 * failures, parses the JSON, unwraps hub replies and hands the envelope to processResult. Host,
 * token and bearer token may be read and set from any thread, so they are kept behind mutex_.
 * Everything that touches network_ is routed through onMainThread.
 */
#include "backend/ChatAPIHandler.h"

#include "backend/BackendSettings.h"
#include "backend/HostAddress.h"
#include "platform/Log.h"
#include "platform/NetworkAccess.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QThread>

const QString ChatAPIHandler::genericErrorText =
    QStringLiteral("Couldn't connect to the server. Please try again a bit later.");
const QString ChatAPIHandler::outdatedErrorText = QStringLiteral("The app is outdated and should be updated");
const QString ChatAPIHandler::tooLargeErrorText =
    QStringLiteral("The server refused the picture: it is too large.");

namespace {

// Read from user defaults on every URL built, so a change takes effect on the next request.
const QString overrideHostKey = QStringLiteral("ORRINDALE_OVERRIDE_BACKEND_HOST");
const QString operationPathPrefix = QStringLiteral("/chatserver/apis");
const QString lookUpPathPrefix = QStringLiteral("/versions");
// The token before any log-in; withSessionParameters sends it as it stands.
const QString undefinedToken = QStringLiteral("UNDEFINED");

// A form value as the backend's form reader takes it: booleans as 1 and 0 (a PHP backend reads the text
// "false" as true), everything else as its text.
QByteArray formValue(const QVariant& value) {
    // For example, true gives "1", and the text "a b" gives "a%20b".
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? "1" : "0";
    return QUrl::toPercentEncoding(value.toString());
}

// URL-encoded fields; an array goes as one "key[]" field per element, so an empty array sends nothing.
QByteArray formBody(const QVariantMap& params) {
    // For example, {"ids": [3, 4], "ok": false} gives "ids%5B%5D=3&ids%5B%5D=4&ok=0", with keys in
    // QVariantMap's sorted order.
    QByteArrayList fields;
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        const QByteArray key = QUrl::toPercentEncoding(it.key());
        if (it.value().typeId() == QMetaType::QVariantList) {
            for (const QVariant& element : it.value().toList())
                fields.append(key + "%5B%5D=" + formValue(element));
        } else {
            fields.append(key + '=' + formValue(it.value()));
        }
    }
    return fields.join('&');
}

QByteArray jsonBody(const QVariantMap& params) {
    // Compact JSON, unlike the indented body of prepareURLRequest.
    return QJsonDocument(QJsonObject::fromVariantMap(params)).toJson(QJsonDocument::Compact);
}

QString errorTextOf(const QJsonValue& error) {
    // A non-string error, such as a number, is turned into text through QVariant; an absent
    // "error" converts through an invalid QVariant to a null text.
    return error.isString() ? error.toString() : error.toVariant().toString();
}

} // namespace

ChatAPIHandler& ChatAPIHandler::sharedAPIClient() {
    // Held through a pointer that is never deleted, so the client is not destroyed during static
    // destruction.
    static ChatAPIHandler* client = new ChatAPIHandler;
    return *client;
}

// network_ has this object as its parent and so moves threads with it. Moving to the application
// thread makes queued steps and reply connections run there even when the first call came from a
// worker thread.
ChatAPIHandler::ChatAPIHandler() : network_(new platform::NetworkAccess(this)), userToken_(undefinedToken) {
    if (QCoreApplication* app = QCoreApplication::instance(); app && thread() != app->thread())
        moveToThread(app->thread());
}

ChatAPIHandler::~ChatAPIHandler() = default;

void ChatAPIHandler::setTimeLimit(std::chrono::milliseconds limit) {
    // Queued when called off the main thread, because network_ lives there.
    onMainThread([this, limit] { network_->setTimeLimit(limit); });
}

QString ChatAPIHandler::backendHost() const {
    QMutexLocker lock(&mutex_);
    return backendHost_;
}

void ChatAPIHandler::setBackendHost(const QString& host) {
    // Validated before the lock is taken, so a refused host never touches the stored value.
    if (!isHostWithOptionalPort(host)) {
        VLOG(QStringLiteral("Refused a backend host that is not a host or host:port"));
        return;
    }
    QMutexLocker lock(&mutex_);
    backendHost_ = host;
}

QString ChatAPIHandler::userToken() const {
    QMutexLocker lock(&mutex_);
    return userToken_;
}

void ChatAPIHandler::setUserToken(const QString& token) {
    QMutexLocker lock(&mutex_);
    userToken_ = token;
}

// Only this setter fills bearerToken_, which starts null, so BearerJson requests carry no
// Authorization header until it has run.
void ChatAPIHandler::updateUserToken(const QString& token) {
    QMutexLocker lock(&mutex_);
    userToken_ = token;
    bearerToken_ = token;
}

QString ChatAPIHandler::currentHost() const {
    const QString override = platform::UserDefaults::standard().string(overrideHostKey);
    // An empty override counts as unset. A malformed one is logged on every call and falls through
    // to backendHost.
    if (!override.isEmpty()) {
        if (isHostWithOptionalPort(override))
            return override;
        VLOG(QStringLiteral("%1 is not a host or host:port and is ignored").arg(overrideHostKey));
    }
    const QString host = backendHost();
    // With neither override nor looked-up host, the host comes from BackendSettings.
    return host.isEmpty() ? BackendSettings::defaultBackendHost() : host;
}

QUrl ChatAPIHandler::baseURLFromScheme(const QString& scheme, const QString& host) {
    QUrl url;
    url.setScheme(scheme);
    url.setAuthority(host);
    return url;
}

QUrl ChatAPIHandler::queryURLForPath(const QString& path) const {
    QUrl url = baseURLFromScheme(QStringLiteral("https"), currentHost());
    // Splitting drops empty segments, so "/chatserver/apis//users.php" becomes
    // "/chatserver/apis/users.php", and any trailing slash is lost.
    url.setPath(QLatin1Char('/') + path.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/')));
    return url;
}

QString ChatAPIHandler::generateURL(const QString& operation) const {
    // For "users.php?action=login" the separator is at index 9, giving the path
    // "/chatserver/apis/users.php" and the query "action=login". Without '?', left(-1) keeps the
    // whole text.
    const qsizetype querySeparator = operation.indexOf(QLatin1Char('?'));
    QUrl url = queryURLForPath(operationPathPrefix + QLatin1Char('/') + operation.left(querySeparator));
    if (querySeparator >= 0)
        url.setQuery(operation.mid(querySeparator + 1));
    return url.toString();
}

void ChatAPIHandler::processResult(const QJsonObject& reply, const SuccessCB& onSuccess,
                                   const ErrorCB& onError) {
    const QJsonValue success = reply.value(QLatin1String("success"));
    // true or any non-zero number counts as success; an absent or string "success" fails.
    const bool succeeded =
        success.isBool() ? success.toBool() : success.isDouble() && success.toDouble() != 0;
    const QJsonValue data = reply.value(QLatin1String("data"));
    // Only an explicit JSON null "data" is an error after success. An absent "data" is Undefined
    // rather than null, so it reaches onSuccess.
    if (!succeeded)
        onError(errorTextOf(reply.value(QLatin1String("error"))));
    else if (data.isNull())
        onError(genericErrorText);
    else
        onSuccess(data);
}

void ChatAPIHandler::processResult(const QJsonObject& reply, const SuccessCB& onSuccess,
                                   const ErrorCB& onError, bool isIAP) {
    // The IAP form ignores "success" entirely and decides on "data" alone.
    if (!isIAP)
        return processResult(reply, onSuccess, onError);
    const QJsonValue data = reply.value(QLatin1String("data"));
    if (data.isNull())
        onError(errorTextOf(reply.value(QLatin1String("error"))));
    else
        onSuccess(data);
}

QJsonObject ChatAPIHandler::handleLegacyResponse(const QJsonValue& data) {
    if (data.isString()) {
        // "data" must be a string holding the text of a JSON object; a number, an object or
        // unparsable text falls through to the failure envelope.
        const QJsonDocument inner = QJsonDocument::fromJson(data.toString().toUtf8());
        if (inner.isObject())
            return inner.object();
    }
    // An envelope that fails without an error text: nothing readable came back.
    return QJsonObject{{QStringLiteral("success"), false}, {QStringLiteral("data"), QJsonValue::Null}};
}

bool ChatAPIHandler::shouldConvertAddress(const QString& address) {
    static const QRegularExpression dottedAddress(QStringLiteral("^\\d{1,3}.\\d{1,3}.\\d{1,3}.\\d{1,3}$"),
                                                  QRegularExpression::CaseInsensitiveOption);
    // The pattern is anchored at both ends, so a match exists only when the whole text fits it.
    return !dottedAddress.globalMatch(address).hasNext();
}

std::optional<QString> ChatAPIHandler::convertAddressFromURL(const QString& hostName) {
    QString errorText;
    const std::optional<QString> address = firstIPv4Address(hostName, &errorText);
    if (!address)
        VLOG(QStringLiteral("Failed to retrieve IP for host %1. Error: %2").arg(hostName, errorText));
    return address;
}

QVariantMap ChatAPIHandler::withSessionParameters(QVariantMap params, bool withToken) const {
    // insert replaces existing keys, so these overwrite any same-named parameter the caller
    // passed.
    params.insert(QStringLiteral("client_uuid"), BackendSettings::clientIdentifier());
    if (withToken)
        params.insert(QStringLiteral("token"), userToken());
    return params;
}

QNetworkRequest ChatAPIHandler::requestFor(const QUrl& url, RequestManager manager) const {
    QNetworkRequest request(url);
    switch (manager) {
    case RequestManager::Form:
        request.setRawHeader("Authorization", "Basic " + QByteArray(":").toBase64());
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArray("application/x-www-form-urlencoded"));
        break;
    case RequestManager::Json:
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        break;
    case RequestManager::BearerJson: {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        // The lock guards only bearerToken_, which another thread may set. The check is isNull,
        // not isEmpty, so an empty token set by updateUserToken still sends "Bearer ".
        QMutexLocker lock(&mutex_);
        if (!bearerToken_.isNull())
            request.setRawHeader("Authorization", "Bearer " + bearerToken_.toUtf8());
        break;
    }
    }
    return request;
}

void ChatAPIHandler::onMainThread(std::function<void()> step) {
    // Already on the handler's thread, the step runs inline before onMainThread returns; from any
    // other thread it waits in the event loop.
    if (QThread::currentThread() == thread())
        step();
    else
        QMetaObject::invokeMethod(this, std::move(step), Qt::QueuedConnection);
}

void ChatAPIHandler::sendOperation(const QString& operation, QVariantMap params, RequestManager manager,
                                   ReplyFormat format, SuccessCB onSuccess, ErrorCB onError, bool withToken) {
    postParameters(QUrl(generateURL(operation)), withSessionParameters(std::move(params), withToken), manager,
                   format, withToken, std::move(onSuccess), std::move(onError));
}

void ChatAPIHandler::postParameters(const QUrl& url, const QVariantMap& params, RequestManager manager,
                                    ReplyFormat format, bool carriesSession, SuccessCB onSuccess,
                                    ErrorCB onError) {
    Q_ASSERT(onSuccess && onError);
    // Everything is captured by value because the step may run later, after the caller's arguments
    // are gone.
    onMainThread([this, url, params, manager, format, carriesSession, onSuccess, onError] {
        // Only Form builds a URL-encoded body; Json and BearerJson both send compact JSON.
        const QByteArray body = manager == RequestManager::Form ? formBody(params) : jsonBody(params);
        QNetworkReply* reply = network_->post(requestFor(url, manager), body);
        // The connection's context is this object, so the handler and its blocks run on the main
        // thread.
        connect(reply, &QNetworkReply::finished, this,
                [this, reply, format, carriesSession, onSuccess, onError] {
                    finishOperation(reply, format, carriesSession, onSuccess, onError);
                });
    });
}

void ChatAPIHandler::finishOperation(QNetworkReply* reply, ReplyFormat format, bool carriesSession,
                                     const SuccessCB& onSuccess, const ErrorCB& onError) {
    // Scheduled first so that every early return below still frees the reply.
    reply->deleteLater();
    // Called before any block, so listeners see backendAnswered before the request's outcome.
    noteAnswer(reply);
    if (reply->error() == QNetworkReply::SslHandshakeFailedError) {
        VLOG(reply->errorString() +
             QStringLiteral(" (a self-hosted backend's certificate authority can be trusted "
                            "with the setting %1)")
                 .arg(QLatin1String(platform::NetworkAccess::kCaFileKey)));
        onError(genericErrorText);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        VLOG(platform::NetworkAccess::failureText(reply));
        constexpr int kContentTooLarge = 413;
        // HTTP 413 is singled out; every other failure, with or without a status, gives the
        // generic text.
        const bool tooLarge =
            reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == kContentTooLarge;
        onError(tooLarge ? tooLargeErrorText : genericErrorText);
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &parseError);
    if (!document.isObject()) {
        VLOG(QStringLiteral("The reply is not a JSON object: %1").arg(parseError.errorString()));
        onError(genericErrorText);
        return;
    }
    // For InnerText, the outer document matters only for its "data" string; its own "success" is
    // ignored.
    const QJsonObject envelope = format == ReplyFormat::InnerText
                                     ? handleLegacyResponse(document.object().value(QLatin1String("data")))
                                     : document.object();
    // The wrapper captures onError by reference. This holds because processResult calls it before
    // finishOperation returns.
    processResult(envelope, onSuccess, [this, &onError, carriesSession](const BackendError& error) {
        // Only a request that carried the session can have its session refused; a log-in refused with the
        // same words is a failure to show.
        if (carriesSession && error.text() == invalidTokenText) {
            emit sessionRejected();
            return onError(BackendError::sessionRefused(error.text()));
        }
        onError(error);
    });
}

void ChatAPIHandler::noteAnswer(const QNetworkReply* reply) {
    // Only an answer carries a status; a refused connection, a failed handshake or a time-out has none.
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        emit backendAnswered();
}

void ChatAPIHandler::getBackendAddresses(SuccessCB onSuccess, ErrorCB onError) {
    Q_ASSERT(onSuccess && onError);
    // The host is fixed when the call is made, on the calling thread, not when the request runs.
    const QUrl url =
        queryURLForPath(lookUpPathPrefix + QLatin1Char('/') + BackendSettings::clientIdentifier());
    onMainThread([this, url, onSuccess, onError] {
        QNetworkRequest request = requestFor(url, RequestManager::BearerJson);
        // Clears the JSON content type that requestFor set, keeping only the bearer header.
        request.setHeader(QNetworkRequest::ContentTypeHeader, QVariant()); // a GET has no body
        QNetworkReply* reply = network_->get(request);
        connect(reply, &QNetworkReply::finished, this, [this, reply, onSuccess, onError] {
            reply->deleteLater();
            noteAnswer(reply);
            // The body is parsed before the error check, but it is used only on success, so the
            // body of a 410 reply is ignored.
            const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
            if (reply->error() == QNetworkReply::NoError && document.isObject())
                return onSuccess(document.object());
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            onError(status == 410 ? outdatedErrorText : genericErrorText);
        });
    });
}

void ChatAPIHandler::getServiceAddress(SuccessCB onSuccess, ErrorCB onError) {
    // The one operation that goes without "client_uuid" and "token".
    postParameters(QUrl(generateURL(QStringLiteral("chats.php?action=getip"))), QVariantMap(),
                   RequestManager::Form, ReplyFormat::Envelope, false, std::move(onSuccess),
                   std::move(onError));
}

ChatAPIHandler::PreparedRequest
ChatAPIHandler::prepareURLRequest(const QString& path, const QByteArray& method,
                                  const std::variant<QVariantMap, QByteArray>& params) const {
    QString operation = path;
    // Repeated because one pass can leave doubles: "a///b" becomes "a//b", then "a/b".
    while (operation.contains(QLatin1String("//")))
        operation.replace(QLatin1String("//"), QLatin1String("/"));
    QNetworkRequest request{QUrl(generateURL(operation))};
    request.setSslConfiguration(platform::NetworkAccess::tlsConfiguration());
    // Always fetched from the network, never served from a local cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // The transfer time-out is given in milliseconds: 120 s.
    request.setTransferTimeout(120 * 1000);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
    // Raw bytes pass through unchanged; a map becomes indented JSON (toJson's default).
    const QByteArray body =
        std::holds_alternative<QByteArray>(params)
            ? std::get<QByteArray>(params)
            : QJsonDocument(QJsonObject::fromVariantMap(std::get<QVariantMap>(params))).toJson();
    return PreparedRequest{request, method, body};
}
