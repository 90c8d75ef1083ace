#pragma once

#include "backend/AuthenticationEnvironment.h"
#include "backend/ChatAPIError.h"
#include "backend/SharedKeychain.h"

#include <QJsonValue>
#include <QString>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class ChatAPIHandler;

// Turns the Game Center player into a backend account without asking the user for anything: the account
// name is the (normalised) player identifier, the e-mail address and the password are derived from it, and
// the password is kept in the keychain. Signs the account up on a player's first use, logs it in later, and
// hands the reply's token, user and reference tables to the REST client, the application and the cache. Also
// assembles the credentials the VPN and the join paths read.
//
// Sign-up and log-in may be started from any thread; their completions, and everything they hand on, run on
// the main thread.
class AuthenticationManager {
public:
    // Called once, with nothing on success or the error.
    using Callback = std::function<void(const std::optional<ChatAPIError>& error)>;
    // processResult's kinds of reply.
    static constexpr int logInReply = 0;
    static constexpr int signUpReply = 1;
    // The backend's refusal that means the account exists already.
    static const QString duplicateNameText; // "Duplicate name"

    // Made once (thread-safe) on the shared REST client and the desktop keychain; a session put in its place
    // with setSharedInstance stands for it until null brings it back. A test of screens that read the
    // process's session gives them one of its own, since a signed-in session never signs out.
    static AuthenticationManager& sharedInstance();
    static void setSharedInstance(AuthenticationManager* session);

    AuthenticationManager(ChatAPIHandler& api, SharedKeychain keychain);

    // Where the session's values come from and go to; until one is installed, the session identifier, push
    // token and alias are empty and the user goes nowhere but the cache and the REST client.
    void setEnvironment(std::shared_ptr<AuthenticationEnvironment> environment);

    // True once a sign-up or log-in succeeded, until the user signs out.
    bool isAuthenticated() const { return isAuthenticated_; }
    // The user logged out: a sign-up or log-in started before hands nothing on when it answers (its callback
    // learns it failed), so no one is signed in again behind the log-in form.
    void signOut();
    SharedKeychain& keychain() { return keychain_; }

    // The keys of the credentials dictionary (also the keychain's item names for user id, password and
    // secret).
    static const QString userTokenKey;
    static const QString userIdKey;
    static const QString passwordKey;
    static const QString passwordRefKey;
    static const QString secretKey;
    static const QString secretRefKey;

    // The six keys above, read afresh; an entry whose source holds nothing is a null (invalid) value. Holds
    // the password: never log it.
    QVariantMap getUserCredentials() const;

    // The account values derived from a player identifier P (already normalised).
    static QString emailForPlayer(const QString& playerID);
    static QString passwordForPlayer(const QString& playerID);

    void signupUser(const QString& playerID, const QString& alias, Callback callback);
    // A log-in the backend refuses registers the player again (a backend restarted without its accounts
    // knows the player no more); when that is refused too, the log-in's refusal is the outcome.
    void loginUser(const QString& playerID, const QString& alias, Callback callback);
    // The log-in and sign-up forms: an account the user names, with the password the user typed. A success
    // hands the reply on and keeps the credentials as the sign-in does; a failure carries the backend's text.
    void loginWithName(const QString& name, const QString& password, Callback callback);
    void signupWithName(const QString& name, const QString& email, const QString& password,
                        Callback callback);
    // Hands a sign-up or log-in reply's "data" on (see the class comment).
    void processResult(const QJsonValue& data, int type);

private:
    // Signs the player's derived account up. After a refused log-in, a refused sign-up ends in that
    // refusal; otherwise "Duplicate name" stores the derived account and logs it in.
    void registerPlayer(const QString& playerID, const QString& alias,
                        const std::optional<ChatAPIError>& refusedLogIn, Callback callback);
    // Logs the account in under loginName; keepCredentials stores the account name and password as a
    // sign-up does.
    void logIn(const QString& account, const QString& loginName, const QString& password,
               const QString& alias, bool keepCredentials, Callback callback);
    // Logs the player's derived account in with the password the keychain holds for it.
    void logInDerivedAccount(const QString& playerID, const QString& alias, Callback callback);
    // The alias a form's account goes by: the Game Center player's, else the account name.
    QString formAlias(const QString& name) const;
    void storeAccount(const QString& name, const QString& password);

    ChatAPIHandler& api_;
    SharedKeychain keychain_;
    std::shared_ptr<AuthenticationEnvironment> environment_;
    // Whether a request started in the given sign-out generation was outlived by a sign-out; says so in the
    // log.
    bool signedOutSince(int generation) const;

    std::atomic<bool> isAuthenticated_ = false;
    std::atomic<int> signOuts_ = 0;
};
