/*
 * Runs one social network's sign-in and keeps its token. openSession first asks the keychain, on a
 * one-thread pool so calls stay in their order, and falls back to startBrowserFlow, which builds
 * an authorization-code flow with a PKCE challenge and a loopback listener. The listener's
 * redirects, and those from handleOpenURL, pass through takeRedirect, which hands on only those
 * carrying the flow's state. Every sign-in ends in finishOpening, which stops the time limit,
 * closes the listener, drops the flow and answers all queued callers with one error text.
 * storeToken and closeSession change the token in memory at once and in the keychain in the
 * background.
 */
#include "platform/social/SocialNetworkClient.h"

#include "platform/NetworkAccess.h"
#include "platform/Log.h"
#include "platform/Profile.h"
#include "platform/keychain/Keychain.h"
#include "platform/keychain/SecretServiceKeychain.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QOAuth2AuthorizationCodeFlow>
#include <QOAuthHttpServerReplyHandler>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QTimer>
#include <QUrlQuery>

namespace platform::social {

namespace {

// Base64url without '=' padding is the form PKCE takes for both the verifier and the challenge; 32
// random bytes give a 43-character verifier.
constexpr auto base64url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// The values of a redirect's query, which the network writes form-encoded ("+" for a space), as texts.
QVariantMap decodedQuery(const QList<std::pair<QString, QString>>& items) {
    QVariantMap values;
    // Each '+' becomes a space before percent-decoding, so an encoded plus survives: "a+b%2B"
    // decodes to "a b+".
    for (const auto& [key, value] : items)
        values.insert(key, QUrl::fromPercentEncoding(
                               QString(value).replace(QLatin1Char('+'), QLatin1Char(' ')).toUtf8()));
    return values;
}

// A function-local static, so the browser set by setBrowser is the one every client's flow calls
// from then on.
SocialNetworkClient::Browser& browserHook() {
    static SocialNetworkClient::Browser browser = [](const QUrl& url) {
        return QDesktopServices::openUrl(url);
    };
    return browser;
}

std::shared_ptr<keychain::Keychain>& sharedKeychain() {
    static std::shared_ptr<keychain::Keychain> keychain;
    return keychain;
}

// Made on first use, so a keychain given to setSharedKeychain beforehand wins; the service name
// joins the desktop file name with the profile folder, which keeps each profile's entries under
// its own name.
std::shared_ptr<keychain::Keychain> desktopKeychain() {
    if (!sharedKeychain())
        sharedKeychain() = std::make_shared<keychain::SecretServiceKeychain>(
            QGuiApplication::desktopFileName() + QStringLiteral(" social ") + Profile::folder());
    return sharedKeychain();
}

} // namespace

SocialNetworkClient::SocialNetworkClient(SocialNetwork network, std::shared_ptr<keychain::Keychain> keychain,
                                         QObject* parent)
    : QObject(parent), network_(network), settings_(SocialNetworkSettings::load(network)),
      keychain_(std::move(keychain)), keychainQueue_(new QThreadPool(this)), access_(new NetworkAccess(this)),
      signInTimer_(new QTimer(this)) {
    keychainQueue_->setMaxThreadCount(1);
    signInTimer_->setSingleShot(true);
    // The check makes a fire that comes after the sign-in has ended do nothing.
    connect(signInTimer_, &QTimer::timeout, this, [this] {
        if (!opening_.isEmpty())
            finishOpening(QStringLiteral("The %1 sign-in page was not answered in time. Please try again.")
                              .arg(settings_.name));
    });
    // Qt's OAuth classes write tokens into their debug lines.
    QLoggingCategory::setFilterRules(
        QStringLiteral("qt.networkauth*.debug=false\nqt.networkauth*.info=false"));
    // A refused token request never reaches the flow's signals.
    connect(access_, &QNetworkAccessManager::finished, this, [this](QNetworkReply* reply) {
        // Only failed replies from the token address count; RemoveQuery lets a token request with
        // a query still match the setting.
        if (!opening_.isEmpty() && reply->url().adjusted(QUrl::RemoveQuery) == settings_.tokenUrl &&
            reply->error() != QNetworkReply::NoError)
            finishOpening(NetworkAccess::failureText(reply));
    });
}

SocialNetworkClient::~SocialNetworkClient() = default;

// Runs the keychain call off the main thread, after the calls queued before it, and hands its result to
// the client on the main thread, unless the client is gone by then.
template <typename Result>
void SocialNetworkClient::inKeychain(std::function<Result()> work, std::function<void(const Result&)> done) {
    // The QPointer notices the client's deletion, and result and done are copied into the posted
    // lambda, so they outlive the worker task.
    keychainQueue_->start([client = QPointer<QObject>(this), work, done] {
        const Result result = work();
        QMetaObject::invokeMethod(QCoreApplication::instance(), [client, result, done] {
            if (client)
                done(result);
        });
    });
}

SocialNetworkClient& SocialNetworkClient::facebook() {
    // Parentless and never deleted, so it lives until the process ends.
    static auto* client = new SocialNetworkClient(SocialNetwork::Facebook, desktopKeychain());
    return *client;
}

SocialNetworkClient& SocialNetworkClient::googlePlus() {
    static auto* client = new SocialNetworkClient(SocialNetwork::GooglePlus, desktopKeychain());
    return *client;
}

void SocialNetworkClient::setSharedKeychain(std::shared_ptr<keychain::Keychain> keychain) {
    sharedKeychain() = std::move(keychain);
}

void SocialNetworkClient::setBrowser(Browser browser) {
    browserHook() = std::move(browser);
}

QString SocialNetworkClient::keychainKey() const {
    return settings_.name + QStringLiteral(".access_token");
}

void SocialNetworkClient::openSession(Completion done) {
    // An open session answers at once, before openSession returns.
    if (isSessionOpen())
        return done(QString());
    // Callers queue up; only the first starts the keychain read, and later ones wait for its
    // answer.
    opening_.append(std::move(done));
    if (opening_.size() > 1) {
        // A sign-in page the user left unanswered (a closed browser tab) would hold every later try: a new
        // try opens a fresh page, and its answer goes to every caller.
        if (flow_)
            startBrowserFlow();
        return;
    }
    // A new session goes where the settings point now.
    settings_ = SocialNetworkSettings::load(network_);
    const auto store = keychain_;
    const QString key = keychainKey();
    inKeychain<QByteArray>(
        [store, key] {
            const auto item = store->item(key);
            return item ? item->value : QByteArray();
        },
        [this](const QByteArray& token) {
            // An empty or missing item means no token is kept, so the browser flow starts.
            if (token.isEmpty())
                return startBrowserFlow();
            // A kept token is used without asking the network; if the network refuses it, the
            // first REST call gets a 401 and closes the session.
            accessToken_ = QString::fromUtf8(token);
            finishOpening(QString());
        });
}

void SocialNetworkClient::startBrowserFlow() {
    // The old flow may be the one calling us.
    if (flow_)
        flow_->deleteLater();
    if (replyHandler_)
        replyHandler_->deleteLater();
    // The flow sends through access_, so the token-request watcher set up in the constructor sees
    // its replies.
    flow_ = new QOAuth2AuthorizationCodeFlow(access_, this);
    flow_->setAuthorizationUrl(settings_.authorizeUrl);
    flow_->setAccessTokenUrl(settings_.tokenUrl);
    flow_->setClientIdentifier(settings_.clientId);
    flow_->setScope(settings_.scope);
    // Port 0 lets the system pick a free port, and the callback address carries that port.
    replyHandler_ = new QOAuthHttpServerReplyHandler(QHostAddress::LocalHost, 0, this);
    replyHandler_->setCallbackText(
        QStringLiteral("Veltrano has your answer. You can close this page and go back to Veltrano."));
    flow_->setReplyHandler(replyHandler_);
    if (!replyHandler_->isListening())
        return finishOpening(
            QStringLiteral("Cannot listen on 127.0.0.1 for the answer of %1.").arg(settings_.name));

    QByteArray random(32, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
    codeVerifier_ = random.toBase64(base64url);
    const QByteArray challenge =
        QCryptographicHash::hash(codeVerifier_, QCryptographicHash::Sha256).toBase64(base64url);
    // The challenge goes with the sign-in page request and the verifier with the token request, so
    // only the holder of the verifier can exchange the code.
    flow_->setModifyParametersFunction(
        [this, challenge](QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant>* parameters) {
            if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
                parameters->insert(QStringLiteral("code_challenge"), challenge);
                parameters->insert(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
            } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken) {
                // Read from the member when the token is requested, so it is the verifier of the
                // latest try.
                parameters->insert(QStringLiteral("code_verifier"), codeVerifier_);
            }
        });
    connect(flow_, &QAbstractOAuth::authorizeWithBrowser, this, [this](const QUrl& url) {
        if (browserHook()(url))
            return;
        // Nobody would ever answer: the sign-in fails now rather than at the time limit.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!opening_.isEmpty())
                    finishOpening(QStringLiteral("No web browser could be started for the %1 sign-in page. "
                                                 "Install one (xdg-open) and try again.")
                                      .arg(settings_.name));
            },
            Qt::QueuedConnection);
    });
    connect(flow_, &QAbstractOAuth::granted, this, [this] {
        // The token is kept in memory at once and written to the keychain in the background.
        storeToken(flow_->token());
        finishOpening(QString());
    });
    connect(flow_, &QAbstractOAuth2::error, this,
            [this](const QString& error, const QString& description, const QUrl&) {
                // The network's description is preferred, and its bare error code is the fallback.
                finishOpening(description.isEmpty() ? error : description);
            });
    // The timer starts before grant() opens the page and restarts on every new try.
    signInTimer_->start(settings_.signInTimeoutMs);
    flow_->grant();
    // Anything on this machine can reach the listener: only a redirect that carries this sign-in's state
    // reaches the flow, whatever else it says.
    QObject::disconnect(replyHandler_, &QAbstractOAuthReplyHandler::callbackReceived, flow_, nullptr);
    connect(replyHandler_, &QAbstractOAuthReplyHandler::callbackReceived, this,
            [this](const QVariantMap& values) {
                // The listener's values are turned back into text pairs, so they get the same
                // decoding as the queries that handleOpenURL takes.
                QList<std::pair<QString, QString>> items;
                for (auto value = values.begin(); value != values.end(); ++value)
                    items.append({value.key(), value.value().toString()});
                takeRedirect(decodedQuery(items));
            });
}

void SocialNetworkClient::takeRedirect(const QVariantMap& values) {
    // Redirects that come when no flow exists, or after the sign-in has ended, are dropped.
    if (!flow_ || opening_.isEmpty())
        return;
    // The state is the flow's value sent with this sign-in's page; any other value, or none at
    // all, fails the check.
    if (values.value(QStringLiteral("state")).toString() != flow_->state()) {
        VLOG(QStringLiteral("Ignored a redirect to the %1 sign-in listener without the sign-in's state")
                 .arg(settings_.name));
        return;
    }
    // Emitting the flow's own signal starts the code exchange as if the listener had been
    // connected to it directly.
    emit flow_->authorizationCallbackReceived(values);
}

void SocialNetworkClient::finishOpening(const QString& error) {
    // Runs on success and failure alike, so no listener or timer outlives a sign-in.
    signInTimer_->stop();
    if (replyHandler_)
        replyHandler_->close();
    if (flow_)
        flow_->deleteLater();
    flow_ = nullptr;
    // The queue is emptied before any callback runs, so a callback that calls openSession again
    // starts a new sign-in instead of joining this one.
    const QList<Completion> waiting = std::exchange(opening_, {});
    for (const Completion& done : waiting)
        done(error);
}

bool SocialNetworkClient::handleOpenURL(const QUrl& url) {
    // Without a sign-in in progress, no address belongs to the listener.
    if (!replyHandler_ || opening_.isEmpty())
        return false;
    const QUrl callback(replyHandler_->callback());
    // An address that differs from the callback only in its query or a final slash counts as the
    // callback.
    if (url.adjusted(QUrl::RemoveQuery | QUrl::StripTrailingSlash) !=
        callback.adjusted(QUrl::RemoveQuery | QUrl::StripTrailingSlash))
        return false;
    takeRedirect(decodedQuery(QUrlQuery(url).queryItems()));
    return true;
}

void SocialNetworkClient::storeToken(const QString& token) {
    accessToken_ = token;
    const auto store = keychain_;
    const QString key = keychainKey();
    // The write's result is ignored; a failed write means only that the next launch signs in
    // through the browser again.
    inKeychain<bool>([store, key, token] { return store->setItem(key, token.toUtf8()); }, [](const bool&) {});
}

void SocialNetworkClient::closeSession() {
    // The token in memory goes at once; the removal is queued after any earlier keychain write, so
    // a later open reads nothing.
    accessToken_.clear();
    const auto store = keychain_;
    const QString key = keychainKey();
    inKeychain<bool>([store, key] { return store->removeItem(key); }, [](const bool&) {});
}

} // namespace platform::social
