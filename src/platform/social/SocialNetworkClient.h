#pragma once

#include "platform/social/SocialNetworkSettings.h"
#include "platform/social/SocialPerson.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QNetworkReply;
class QOAuth2AuthorizationCodeFlow;
class QOAuthHttpServerReplyHandler;
class QThreadPool;
class QTimer;

namespace platform {
class NetworkAccess;
}

namespace platform::keychain {
class Keychain;
}

namespace platform::social {

// The program's client of one social network (Facebook or Google+). A session is an OAuth 2.0 access token,
// got through the authorization-code flow with PKCE: the system browser opens the network's sign-in page and
// the network redirects to a listener of ours on 127.0.0.1. The token lives in the keychain (never in a
// setting or a log), so a session opened once opens again without the browser while the network still
// accepts it; a token the network refuses closes the session. The listener takes only a redirect that carries
// the state of the sign-in in progress. A sign-in page left unanswered fails the sign-in after the settings'
// time limit and closes the listener. A session takes the network's addresses from the settings as they are
// when it opens. The REST calls give the current user and the friends (Facebook) or the people of a
// collection (Google+). Main thread only; every completion runs on the main thread, and none runs after the
// client is gone.
class SocialNetworkClient : public QObject {
    Q_OBJECT

public:
    // An empty error text is success.
    using Completion = std::function<void(const QString& error)>;
    using PersonCompletion = std::function<void(const SocialPerson& person, const QString& error)>;
    using PeopleCompletion =
        std::function<void(const QList<SocialPerson>& people, int total, const QString& error)>;
    // Opens the page; false when no browser could be started.
    using Browser = std::function<bool(const QUrl& url)>;

    SocialNetworkClient(SocialNetwork network, std::shared_ptr<keychain::Keychain> keychain,
                        QObject* parent = nullptr);
    ~SocialNetworkClient() override;

    // The program's clients, their tokens in the desktop keychain.
    static SocialNetworkClient& facebook();
    static SocialNetworkClient& googlePlus();
    // The store of the program's clients, when it is not the desktop keychain (tests); before their first
    // use.
    static void setSharedKeychain(std::shared_ptr<keychain::Keychain> keychain);
    // Who opens the sign-in page: the system browser unless replaced (tests play the browser).
    static void setBrowser(Browser browser);

    SocialNetwork network() const { return network_; }
    bool isSessionOpen() const { return !accessToken_.isEmpty(); }
    // The session's token, which the backend asks for as proof before it links the network's account.
    const QString& accessToken() const { return accessToken_; }
    // Opens the session: with the token the keychain keeps when there is one, else through the browser.
    // Fails with the network's or the transport's text, e.g. when the user refuses.
    void openSession(Completion done);
    // Forgets the token, here and in the keychain.
    void closeSession();
    // Takes a redirect to our listener that reached the program another way (the instance channel's
    // --open-url); false for any other address.
    bool handleOpenURL(const QUrl& url);

    // Ends the sign-in that waits for the browser when it fires; runs only while one waits.
    QTimer* signInTimer() const { return signInTimer_; }

    void requestMe(PersonCompletion done);
    // Facebook: the user's friends. Google+: the people of the collection ("visible").
    void requestPeople(const QString& collection, PeopleCompletion done);

private:
    void startBrowserFlow();
    void finishOpening(const QString& error);
    // Hands a redirect to our listener (its query values decoded) to the flow when it carries the state of
    // the sign-in in progress; ignores it otherwise.
    void takeRedirect(const QVariantMap& values);
    void storeToken(const QString& token);
    void get(const QString& path, std::function<void(const QJsonObject& body, const QString& error)> done);
    QString keychainKey() const;
    template <typename Result>
    void inKeychain(std::function<Result()> work, std::function<void(const Result&)> done);

    const SocialNetwork network_;
    SocialNetworkSettings settings_;
    std::shared_ptr<keychain::Keychain> keychain_;
    // Keychain calls run one after another, so a token read after a close never sees the closed token.
    QThreadPool* keychainQueue_;
    NetworkAccess* access_;
    QTimer* signInTimer_;
    QOAuth2AuthorizationCodeFlow* flow_ = nullptr;
    QOAuthHttpServerReplyHandler* replyHandler_ = nullptr;
    QByteArray codeVerifier_;
    QString accessToken_;
    QList<Completion> opening_;
};

} // namespace platform::social
