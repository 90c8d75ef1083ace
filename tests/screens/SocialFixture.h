/*
 * Seeds a devserver that plays two social networks, each with a few accounts, once per suite.
 * Before each test it also points the client's social base URL at that devserver and installs an
 * in-memory keychain, once per process. It makes the client's browser hand sign-in pages to the
 * test's ConsentingBrowser, closes both network sessions, caches the social types and signs a chat
 * user in. Suites built on it start each test with that user and no network session open.
 */
#pragma once

#include "ScreensFixture.h"
#include "backend/CacheController.h"
#include "model/ChatSocialType.h"
#include "model/ChatUser.h"
#include "model/JsonMapper.h"
#include "platform/social/SocialNetworkClient.h"
#include "support/ConsentingBrowser.h"

#include <QTimer>

// A signed-in user without social links, the devserver playing both networks with a few accounts, and the
// test as the browser of the sign-in.
class SocialFixture : public ScreensFixture {
protected:
    // Each suite has a devserver of its own.
    static void SetUpTestSuite() {
        // The base fixture's suite setup runs before the devserver's social networks are touched
        // here.
        ScreensFixture::SetUpTestSuite();
        devserver::SocialNetworks& networks = server->socialNetworks();
        // The trailing list holds ids of other accounts on the same network; the third account of
        // the second network lists none, so an account with an empty list is available.
        networks.addAccount("facebook",
                            {"100001", "Ann Facebook", "https://facebook.example.org/ann", "", {"100002"}});
        networks.addAccount("facebook", {"100002", "Bob Facebook", "", "", {"100001"}});
        networks.addAccount("googleplus", {"200001", "Ann Plus", "", "", {"200003", "200002"}});
        networks.addAccount("googleplus",
                            {"200002", "Bob Plus", "", "https://127.0.0.1:1/bob.jpg", {"200001"}});
        networks.addAccount("googleplus", {"200003", "Cid Plus", "", "", {}});
    }

    void SetUp() override {
        ScreensFixture::SetUp();
        // Set on every test because each suite has its own devserver, and its port can differ
        // between suites.
        platform::UserDefaults::standard().setValue(
            QStringLiteral("VELTRANO_SOCIAL_BASE_URL"),
            QStringLiteral("https://localhost:%1").arg(server->port()));
        // A function-local static runs its initializer once per process, so every test after the
        // first keeps the same in-memory keychain.
        static const bool keychainSet = [] {
            platform::social::SocialNetworkClient::setSharedKeychain(
                std::make_shared<platform::keychain::MemoryKeychain>());
            return true;
        }();
        (void)keychainSet;
        // A browser opens the page on its own time, not inside the program's call.
        platform::social::SocialNetworkClient::setBrowser([this](const QUrl& url) {
            // With &browser.context as receiver, Qt drops the queued open if that object is
            // destroyed first; returning true at once tells the caller the page was handed off.
            QTimer::singleShot(0, &browser.context, [this, url] { browser.open(url); });
            return true;
        });
        // Closing both sessions keeps a sign-in from one test out of the next.
        platform::social::SocialNetworkClient::facebook().closeSession();
        platform::social::SocialNetworkClient::googlePlus().closeSession();
        // Three enabled types, one of them outside the two networks the devserver plays; "enabled"
        // is given as the string "1".
        RecordList<ChatSocialType> types;
        for (const auto& [id, stringId, name] :
             {std::tuple{1, "facebook", "Facebook"}, std::tuple{2, "googleplus", "Google+"},
              std::tuple{3, "gamecenter", "Game Center"}})
            types.append(JsonMapper::recordFromJson<ChatSocialType>(
                QJsonObject{{"id", id}, {"string_id", stringId}, {"name", name}, {"enabled", "1"}}));
        // The same list goes into both the live and the temporary social types.
        CacheController::getInstance().setSocial_types(types);
        CacheController::getInstance().setSocial_types_temp(types);
        // The id from the shared client's sign-in becomes the logged-in ChatUser's id, so the
        // delegate and the backend name the same account.
        userId = signInSharedClient();
        delegate->setUserLoggedIn(JsonMapper::recordFromJson<ChatUser>(
            QJsonObject{{"id", userId}, {"name", "G_me"}, {"alias", "Me"}}));
    }

    QString lastAlertMessage() {
        platform::Alert* alert = waitForAlert();
        // A missing alert yields an empty string, so a comparison fails rather than dereferencing
        // null.
        return alert ? alert->message() : QString();
    }

    // The test plays the system browser.
    testsupport::ConsentingBrowser browser;
    // Zero until SetUp has signed in.
    int userId = 0;
};
