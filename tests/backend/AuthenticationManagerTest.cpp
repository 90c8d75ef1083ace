/*
 * Checks AuthenticationManager against the in-process backend of BackendFixture: sign-up, log-in
 * and refusals. A RecordingEnvironment captures what the manager hands to the lobby and the
 * application. Each manager gets its own MemoryKeychain, so a second manager for the same player
 * acts like one after a keychain reset. run drives one signupUser or loginUser call through the
 * event loop and insists that its callback fires once. The tests then compare the request the
 * devserver recorded, the keychain, the credentials map and the shared CacheController's
 * social-network tables.
 */
#include "backend/AuthenticationManager.h"

#include "BackendFixture.h"
#include "backend/CacheController.h"
#include "backend/CryptoProvider.h"
#include "model/ChatSocialType.h"
#include "model/ChatUser.h"
#include "platform/keychain/MemoryKeychain.h"

namespace {

// Stands in for the lobby controller, the application delegate and Game Center.
struct RecordingEnvironment : AuthenticationEnvironment {
    // A fixed session and device token let expectSent compare the exact request fields the manager
    // sends.
    QString clientSessionID() const override {
        return QStringLiteral("8d7e4c1a-0000-4000-8000-00000000abcd");
    }
    QString deviceTokenForPush() const override { return QStringLiteral("a1b2c3"); }
    // Differs from the alias passed to signupUser, so the tests can tell which alias ends up on
    // the logged-in user.
    QString localPlayerAlias() const override { return QStringLiteral("Game Center Steve"); }
    void setUserLoggedIn(std::shared_ptr<ChatUser> user) override { userLoggedIn = std::move(user); }
    void setLobbyUser(const ModelValue& userId, const QString& clientName) override {
        lobbyUserId = userId;
        lobbyClientName = clientName;
    }

    std::shared_ptr<ChatUser> userLoggedIn;
    ModelValue lobbyUserId;
    QString lobbyClientName;
};

class AuthenticationManagerTest : public BackendFixture {
protected:
    // The shared cache keeps the social tables of earlier tests, so both are emptied first. The
    // comparisons below then see only this test's sign-in.
    void SetUp() override {
        BackendFixture::SetUp();
        environment = std::make_shared<RecordingEnvironment>();
        CacheController::getInstance().setSocial_types({});
        CacheController::getInstance().setSocial_types_temp({});
    }

    // A manager on the test client with a keychain of its own, as after a keychain reset.
    std::unique_ptr<AuthenticationManager> makeManager() {
        auto manager = std::make_unique<AuthenticationManager>(
            *client, SharedKeychain(std::make_shared<platform::keychain::MemoryKeychain>()));
        manager->setEnvironment(environment);
        return manager;
    }

    using Start = void (AuthenticationManager::*)(const QString&, const QString&,
                                                  AuthenticationManager::Callback);

    // Runs a sign-up or log-in to its completion, which must come exactly once.
    static std::optional<ChatAPIError> run(AuthenticationManager& manager, Start start,
                                           const QString& player) {
        // calls counts completions. The processEvents after the wait gives a stray second
        // completion the chance to arrive before the count must equal one.
        int calls = 0;
        std::optional<ChatAPIError> error;
        (manager.*start)(player, QStringLiteral("Sent alias"), [&](const std::optional<ChatAPIError>& e) {
            error = e;
            ++calls;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 30000));
        QCoreApplication::processEvents();
        EXPECT_EQ(calls, 1);
        return error;
    }

    static QStringList socialIds(const RecordList<ChatSocialType>& types) {
        QStringList ids;
        for (const auto& type : types)
            ids.append(type->string_id());
        return ids;
    }

    std::shared_ptr<RecordingEnvironment> environment;
};

TEST_F(AuthenticationManagerTest, AFirstStartSignsUpStoresTheDerivedAccountAndHandsTheReplyOn) {
    const auto manager = makeManager();
    const QString player = QStringLiteral("G_1000001");
    // Before any sign-up the credentials map holds only the UNDEFINED token placeholder and none
    // of the account keys.
    const QVariantMap before = manager->getUserCredentials();
    EXPECT_EQ(before.value("USER_TOKEN"), QVariant(QStringLiteral("UNDEFINED")));
    for (const char* key : {"USER_ID", "PASSWORD", "PASSWORD_REF", "SECRET", "SECRET_REF"})
        EXPECT_FALSE(before.value(key).isValid()) << key;

    ASSERT_EQ(run(*manager, &AuthenticationManager::signupUser, player), std::nullopt);
    EXPECT_TRUE(manager->isAuthenticated());

    // The password is derived from the player identifier alone. This is what lets a later manager
    // with an empty keychain rebuild it and log in.
    const QString password = CryptoProvider::generatePasswordForID(player);
    // The sign-up carries no token parameter, only client_uuid beside these fields. The email is
    // the player identifier followed by a fixed domain.
    expectSent("users.php", "signup",
               {{"name", player.toStdString()},
                {"alias", "Sent alias"},
                {"email", "G_1000001@quellorin.com"},
                {"password", password.toStdString()},
                {"session", environment->clientSessionID().toStdString()},
                {"deviceToken", "a1b2c3"}},
               false);
    EXPECT_EQ(manager->keychain().getString("USER_ID"), player);
    EXPECT_EQ(manager->keychain().getString("PASSWORD"), password);
    EXPECT_EQ(manager->keychain().getString("SECRET"), QStringLiteral("vlq"));

    // The Game Center alias wins over the backend's.
    ASSERT_TRUE(environment->userLoggedIn);
    EXPECT_EQ(environment->userLoggedIn->name(), player);
    EXPECT_EQ(environment->userLoggedIn->alias(), QStringLiteral("Game Center Steve"));
    // The lobby receives the same numeric id as the logged-in user and the GameCenter alias as its
    // client name.
    EXPECT_EQ(environment->lobbyUserId.toInt(), environment->userLoggedIn->id().toInt());
    EXPECT_EQ(environment->lobbyClientName, QStringLiteral("Game Center Steve"));

    // A sign-up keeps every social network, disabled ones included.
    const QStringList all{"facebook", "googleplus", "gamecenter", "in-app"};
    EXPECT_EQ(socialIds(CacheController::getInstance().social_types()), all);
    EXPECT_EQ(socialIds(CacheController::getInstance().social_types_temp()), all);
    EXPECT_FALSE(CacheController::getInstance().permissions().isEmpty());

    const QVariantMap credentials = manager->getUserCredentials();
    // After success the client holds a real token. The credentials map reports that same token,
    // the stored account keys and non-empty _REF byte arrays.
    EXPECT_NE(client->userToken(), QStringLiteral("UNDEFINED"));
    EXPECT_EQ(credentials.value("USER_TOKEN").toString(), client->userToken());
    EXPECT_EQ(credentials.value("USER_ID").toString(), player);
    EXPECT_EQ(credentials.value("PASSWORD").toString(), password);
    EXPECT_EQ(credentials.value("SECRET").toString(), QStringLiteral("vlq"));
    EXPECT_FALSE(credentials.value("PASSWORD_REF").toByteArray().isEmpty());
    EXPECT_FALSE(credentials.value("SECRET_REF").toByteArray().isEmpty());
}

TEST_F(AuthenticationManagerTest, AfterAKeychainResetTheDuplicateNameLogsInWithTheSameDerivedPassword) {
    const QString player = QStringLiteral("G_1000002");
    // The first manager signs the player up and is then dropped. The second starts with an empty
    // keychain, like a device whose keychain was wiped.
    ASSERT_EQ(run(*makeManager(), &AuthenticationManager::signupUser, player), std::nullopt);

    const auto reset = makeManager();
    // signupUser on the reset manager still succeeds. The devserver refuses the duplicate name,
    // and the manager logs in with the derived password, as the recorded login request shows.
    ASSERT_EQ(run(*reset, &AuthenticationManager::signupUser, player), std::nullopt);
    EXPECT_TRUE(reset->isAuthenticated());
    EXPECT_EQ(reset->keychain().getString("USER_ID"), player);
    EXPECT_EQ(reset->keychain().getString("PASSWORD"), CryptoProvider::generatePasswordForID(player));
    // The log-in names the account by its email form, not by the bare identifier, and also sends
    // the alias.
    expectSent("users.php", "login",
               {{"name", "G_1000002@quellorin.com"},
                {"password", CryptoProvider::generatePasswordForID(player).toStdString()},
                {"session", environment->clientSessionID().toStdString()},
                {"deviceToken", "a1b2c3"},
                {"alias", "Sent alias"}},
               false);

    // A log-in offers only the enabled networks but remembers all of them.
    EXPECT_EQ(socialIds(CacheController::getInstance().social_types()),
              (QStringList{"facebook", "googleplus"}));
    EXPECT_EQ(socialIds(CacheController::getInstance().social_types_temp()),
              (QStringList{"facebook", "googleplus", "gamecenter", "in-app"}));
}

TEST_F(AuthenticationManagerTest, RefusalsGiveTheirCodeWithTheBackendTextAndStoreNothing) {
    const auto manager = makeManager();
    // While this canned reply is set, every users.php call fails with the backend's text,
    // whichever operation sent it.
    server->setCannedReply("/chatserver/apis/users.php", 200,
                           R"({"success": false, "data": null, "error": "Server is busy"})");
    // A refused sign-up gives signUpFailed with the backend text and stores no user id, password
    // or secret.
    EXPECT_EQ(run(*manager, &AuthenticationManager::signupUser, QStringLiteral("G_1000003")),
              (ChatAPIError{ChatAPIError::signUpFailed, QStringLiteral("Server is busy")}));
    EXPECT_TRUE(manager->keychain().getString("USER_ID").isEmpty());
    EXPECT_TRUE(manager->keychain().getString("PASSWORD").isEmpty());
    EXPECT_TRUE(manager->keychain().getString("SECRET").isEmpty());

    EXPECT_EQ(run(*manager, &AuthenticationManager::loginUser, QStringLiteral("G_1000003")),
              (ChatAPIError{ChatAPIError::logInFailed, QStringLiteral("Server is busy")}));
    // Canned replies are cleared so that the next sign-up reaches the real devserver.
    server->clearCannedReplies();

    // A keychain whose password is not the account's.
    ASSERT_EQ(run(*makeManager(), &AuthenticationManager::signupUser, QStringLiteral("G_1000004")),
              std::nullopt);
    manager->keychain().setString(QStringLiteral("not the password"), QStringLiteral("PASSWORD"));
    EXPECT_EQ(run(*manager, &AuthenticationManager::loginUser, QStringLiteral("G_1000004")),
              (ChatAPIError{ChatAPIError::logInFailed, QStringLiteral("Wrong name or password")}));
    EXPECT_FALSE(manager->isAuthenticated());
}

} // namespace
