/*
 * Signs a player's account up or in through the REST client and, on success, spreads the reply:
 * processResult hands the token to the client, the user and alias to the installed environment,
 * and ratings, permissions and social types to the cache. Each request captures the sign-out count
 * when it starts, and a success that finds the count changed reports failure and hands nothing on.
 * loginUser falls back to registerPlayer when the log-in is refused with any text but the client's
 * generic failure text. registerPlayer, when called from signupUser, falls back to a derived
 * log-in on a duplicate-name refusal, so one call chains at most two requests. storeAccount writes
 * credentials to the keychain, and getUserCredentials reads them back together with the client's
 * token.
 */
#include "backend/AuthenticationManager.h"

#include "backend/BackendSettings.h"
#include "backend/CacheController.h"
#include "backend/ChatAPIHandler.h"
#include "backend/CryptoProvider.h"
#include "backend/Utils.h"
#include "model/ChatRatingMetaInfo.h"
#include "model/ChatSocialType.h"
#include "model/ChatUser.h"
#include "model/ChatUserPermission.h"
#include "model/JsonMapper.h"
#include "platform/Log.h"

#include <QJsonArray>
#include <QJsonObject>

const QString AuthenticationManager::duplicateNameText = QStringLiteral("Duplicate name");
const QString AuthenticationManager::userTokenKey = QStringLiteral("USER_TOKEN");
const QString AuthenticationManager::userIdKey = QStringLiteral("USER_ID");
const QString AuthenticationManager::passwordKey = QStringLiteral("PASSWORD");
const QString AuthenticationManager::passwordRefKey = QStringLiteral("PASSWORD_REF");
const QString AuthenticationManager::secretKey = QStringLiteral("SECRET");
const QString AuthenticationManager::secretRefKey = QStringLiteral("SECRET_REF");

namespace {

// The maker's mail domain of the derived e-mail addresses.
const QString mailDomain = QStringLiteral("quellorin.com");
// The outcome of a sign-in that a log-out outlived.
const QString signedOutText = QStringLiteral("Signed out");

// An empty value becomes an invalid QVariant, so a missing keychain item or token reads as null in
// the credentials map rather than as an empty string; the byte-array overload does the same for
// persistent references.
QVariant orNull(const QString& text) {
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QVariant orNull(const QByteArray& data) {
    return data.isEmpty() ? QVariant() : QVariant(data);
}

// Arrays of the reply map through their JSON text, as every record does.
template <typename R> RecordList<R> recordsOf(const QJsonValue& array) {
    // Goes through getDataFromObject, so arrays are parsed by the same path as the single user
    // record in processResult.
    return JsonMapper::recordsFromData<R>(Utils::getDataFromObject(array));
}

} // namespace

namespace {

// Null until setSharedInstance stores a session; atomic, so sharedInstance on another thread sees
// either the replacement or null without a data race.
std::atomic<AuthenticationManager*> sharedReplacement = nullptr;

} // namespace

// A stored replacement wins on every call. The function-local static is built only by the first
// call that finds none, so a test that installs its own session before any call never creates the
// real one.
AuthenticationManager& AuthenticationManager::sharedInstance() {
    if (AuthenticationManager* replacement = sharedReplacement.load())
        return *replacement;
    static AuthenticationManager instance(ChatAPIHandler::sharedAPIClient(), SharedKeychain());
    return instance;
}

void AuthenticationManager::setSharedInstance(AuthenticationManager* session) {
    sharedReplacement.store(session);
}

AuthenticationManager::AuthenticationManager(ChatAPIHandler& api, SharedKeychain keychain)
    : api_(api), keychain_(std::move(keychain)) {}

void AuthenticationManager::setEnvironment(std::shared_ptr<AuthenticationEnvironment> environment) {
    environment_ = std::move(environment);
}

// Every entry is read afresh on each call: the token from the REST client, and the rest from the
// keychain. The reference entries are looked up under passwordKey and secretKey because the
// keychain items carry those same names.
QVariantMap AuthenticationManager::getUserCredentials() const {
    return QVariantMap{
        {userTokenKey, orNull(api_.userToken())},
        {userIdKey, orNull(keychain_.getString(userIdKey))},
        {passwordKey, orNull(keychain_.getString(passwordKey))},
        {passwordRefKey, orNull(keychain_.getPersistentRef(passwordKey))},
        {secretKey, orNull(keychain_.getString(secretKey))},
        {secretRefKey, orNull(keychain_.getPersistentRef(secretKey))},
    };
}

// For player P the result is P, an at sign, then mailDomain; no normalising happens here.
QString AuthenticationManager::emailForPlayer(const QString& playerID) {
    return playerID + QLatin1Char('@') + mailDomain;
}

// Recomputed wherever the derived password is needed: at sign-up, and when storing the account
// after a duplicate-name refusal.
QString AuthenticationManager::passwordForPlayer(const QString& playerID) {
    return CryptoProvider::generatePasswordForID(playerID);
}

// A first-use sign-up: registerPlayer with no refused log-in, so a duplicate-name refusal turns
// into a log-in of the derived account.
void AuthenticationManager::signupUser(const QString& playerID, const QString& alias, Callback callback) {
    registerPlayer(playerID, alias, std::nullopt, std::move(callback));
}

void AuthenticationManager::registerPlayer(const QString& playerID, const QString& alias,
                                           const std::optional<ChatAPIError>& refusedLogIn,
                                           Callback callback) {
    VLOG(QStringLiteral("Register new user: %1").arg(playerID));
    // The session identifier and push token are read when the request starts; both are empty
    // without an environment.
    const QString sessionId = environment_ ? environment_->clientSessionID() : QString();
    const QString deviceToken = environment_ ? environment_->deviceTokenForPush() : QString();
    api_.signUp(
        playerID, alias, emailForPlayer(playerID), passwordForPlayer(playerID), sessionId, deviceToken,
        [this, playerID, callback, generation = signOuts_.load()](const QJsonValue& data) {
            VLOG(QStringLiteral("%1 was successfuly registered on the actual backend").arg(playerID));
            // A log-out since the start wins: the reply is dropped, nothing is stored, and the
            // callback gets a sign-up failure with signedOutText.
            if (signedOutSince(generation)) {
                if (callback)
                    callback(ChatAPIError{ChatAPIError::signUpFailed, signedOutText});
                return;
            }
            // The reply is handed on and the keychain written before isAuthenticated_ turns true
            // and the callback runs, so the caller finds all of it done.
            processResult(data, signUpReply);
            storeAccount(playerID, passwordForPlayer(playerID));
            isAuthenticated_ = true;
            if (callback)
                callback(std::nullopt);
        },
        [this, playerID, alias, refusedLogIn, callback](const BackendError& error) {
            // refusedLogIn is set only by loginUser's fallback; signupUser passes none.
            if (refusedLogIn) {
                // The backend still knows the account (or takes no new one): its refusal of the log-in
                // stands, and the keychain stays as it was.
                VLOG(QStringLiteral("%1 was not registered again: %2").arg(playerID, error.text()));
                if (callback)
                    callback(refusedLogIn);
                return;
            }
            // An exact comparison with the backend's text. Any other wording ends as signUpFailed
            // carrying the backend's text.
            if (error.text() == duplicateNameText) {
                VLOG(QStringLiteral("User %1 already signed up").arg(playerID));
                // The derived password must be stored first, because logInDerivedAccount reads the
                // password from the keychain, not from the player identifier.
                storeAccount(playerID, passwordForPlayer(playerID));
                logInDerivedAccount(playerID, alias, callback);
                return;
            }
            VLOG(QStringLiteral("Failed to register %1 on the modern backend due to error: %2")
                     .arg(playerID, error.text()));
            if (callback)
                callback(ChatAPIError{ChatAPIError::signUpFailed, error.text()});
        });
}

// For example, a backend that lost its accounts refuses the log-in with its own text, so
// registerPlayer signs the player up again; if that sign-up fails too, the callback gets the
// original log-in refusal. A failure carrying genericErrorText goes straight to the callback.
void AuthenticationManager::loginUser(const QString& playerID, const QString& alias, Callback callback) {
    logInDerivedAccount(playerID, alias,
                        [this, playerID, alias, callback](const std::optional<ChatAPIError>& error) {
                            // A backend that restarted without its accounts refuses a player it no longer
                            // knows: the player is registered again, as on a first start. Not reaching the
                            // backend is no reason to.
                            if (error && error->localizedDescription != ChatAPIHandler::genericErrorText) {
                                registerPlayer(playerID, alias, error, callback);
                                return;
                            }
                            if (callback)
                                callback(error);
                        });
}

void AuthenticationManager::logInDerivedAccount(const QString& playerID, const QString& alias,
                                                Callback callback) {
    // keepCredentials is false because the derived account's credentials are already in the
    // keychain.
    logIn(playerID, emailForPlayer(playerID), keychain_.getString(passwordKey), alias, false,
          std::move(callback));
}

void AuthenticationManager::logIn(const QString& account, const QString& loginName, const QString& password,
                                  const QString& alias, bool keepCredentials, Callback callback) {
    VLOG(QStringLiteral("Perform login for existing user: %1").arg(account));
    const QString sessionId = environment_ ? environment_->clientSessionID() : QString();
    const QString deviceToken = environment_ ? environment_->deviceTokenForPush() : QString();
    api_.loginWithEmailPassword(
        loginName, password, sessionId, deviceToken, alias,
        [this, account, password, keepCredentials, callback,
         generation = signOuts_.load()](const QJsonValue& data) {
            if (signedOutSince(generation)) {
                if (callback)
                    callback(ChatAPIError{ChatAPIError::logInFailed, signedOutText});
                return;
            }
            // Only the name forms pass keepCredentials; the derived-account log-in leaves the
            // keychain as it is.
            processResult(data, logInReply);
            if (keepCredentials)
                storeAccount(account, password);
            isAuthenticated_ = true;
            if (callback)
                callback(std::nullopt);
        },
        [account, callback](const BackendError& error) {
            VLOG(QStringLiteral("%1 failed to login due to error: %2").arg(account, error.text()));
            if (callback)
                callback(ChatAPIError{ChatAPIError::logInFailed, error.text()});
        });
}

// type selects how the social types are cached. Any value other than the two reply kinds leaves
// both social tables untouched, while the user, ratings, permissions and token are still handed
// on.
void AuthenticationManager::processResult(const QJsonValue& data, int type) {
    const QJsonObject reply = data.toObject();
    // A reply without a token gives an empty string, which still goes to updateUserToken at the
    // end.
    const QString token = reply.value(QStringLiteral("token")).toString();

    // user may be null; the environment then gets a null user and an empty ModelValue as the
    // lobby's user identifier.
    const std::shared_ptr<ChatUser> user = JsonMapper::recordFromData<ChatUser>(
        Utils::getDataFromObject(reply.value(QStringLiteral("userinfo"))));
    if (environment_) {
        // The environment's alias replaces whatever alias the reply's user carries, and the same
        // alias becomes the lobby's client name.
        const QString alias = environment_->localPlayerAlias();
        if (user)
            user->alias.set(alias);
        environment_->setUserLoggedIn(user);
        environment_->setLobbyUser(user ? user->id() : ModelValue(), alias);
    }

    CacheController& cache = CacheController::getInstance();
    cache.setRatings(recordsOf<ChatRatingMetaInfo>(reply.value(QStringLiteral("ratings"))));
    cache.setPermissions(recordsOf<ChatUserPermission>(reply.value(QStringLiteral("permissions"))));
    const QJsonValue socials = reply.value(QStringLiteral("socials"));
    // A sign-up fills both social tables with the whole list; a log-in keeps the whole list only
    // in the temporary table.
    if (type == signUpReply) {
        cache.setSocial_types(recordsOf<ChatSocialType>(socials));
        cache.setSocial_types_temp(recordsOf<ChatSocialType>(socials));
    } else if (type == logInReply) {
        cache.setSocial_types_temp(recordsOf<ChatSocialType>(socials));
        QJsonArray enabled;
        // An entry is kept unless its enabled field reads as the text 0. For example, of three
        // entries whose enabled reads 1, 0 and 1, the first and third are kept.
        for (const QJsonValue& entry : socials.toArray()) {
            if (ModelValue(entry.toObject().value(QStringLiteral("enabled"))).toString() !=
                QStringLiteral("0"))
                enabled.append(entry);
        }
        cache.setSocial_types(recordsOf<ChatSocialType>(enabled));
    }

    // The token goes last, after the environment and the cache have the new user.
    api_.updateUserToken(token);
}

void AuthenticationManager::signOut() {
    // Counting instead of setting a flag lets each in-flight request compare against its own
    // starting count, while a sign-in started after the log-out still succeeds.
    ++signOuts_;
    isAuthenticated_ = false;
}

// Example: a log-in starts at count 2, the user signs out (count 3), then the reply arrives; 3
// differs from 2, so the reply is discarded.
bool AuthenticationManager::signedOutSince(int generation) const {
    if (signOuts_.load() == generation)
        return false;
    VLOG(QStringLiteral("A sign-in that started before the log-out is not taken"));
    return true;
}

void AuthenticationManager::loginWithName(const QString& name, const QString& password, Callback callback) {
    // The typed name is both the account and the login name, and the credentials are kept, so
    // getUserCredentials reports this account afterwards.
    logIn(name, name, password, formAlias(name), true, std::move(callback));
}

void AuthenticationManager::signupWithName(const QString& name, const QString& email, const QString& password,
                                           Callback callback) {
    VLOG(QStringLiteral("Register new user: %1").arg(name));
    const QString sessionId = environment_ ? environment_->clientSessionID() : QString();
    const QString deviceToken = environment_ ? environment_->deviceTokenForPush() : QString();
    // Unlike registerPlayer, a duplicate-name refusal here goes to the callback as signUpFailed;
    // nothing falls back to a log-in.
    api_.signUp(
        name, formAlias(name), email, password, sessionId, deviceToken,
        [this, name, password, callback, generation = signOuts_.load()](const QJsonValue& data) {
            if (signedOutSince(generation)) {
                if (callback)
                    callback(ChatAPIError{ChatAPIError::signUpFailed, signedOutText});
                return;
            }
            processResult(data, signUpReply);
            // The typed password is stored, not a derived one.
            storeAccount(name, password);
            isAuthenticated_ = true;
            if (callback)
                callback(std::nullopt);
        },
        [name, callback](const BackendError& error) {
            VLOG(QStringLiteral("Failed to register %1 on the modern backend due to error: %2")
                     .arg(name, error.text()));
            if (callback)
                callback(ChatAPIError{ChatAPIError::signUpFailed, error.text()});
        });
}

// An empty alias from the environment, or no environment at all, falls back to the account name.
QString AuthenticationManager::formAlias(const QString& name) const {
    const QString alias = environment_ ? environment_->localPlayerAlias() : QString();
    return alias.isEmpty() ? name : alias;
}

// The secret is fetched from BackendSettings on each store, so a changed setting is picked up the
// next time an account is stored.
void AuthenticationManager::storeAccount(const QString& name, const QString& password) {
    keychain_.setString(name, userIdKey);
    keychain_.setString(password, passwordKey);
    keychain_.setString(BackendSettings::accountSecret(), secretKey);
}
