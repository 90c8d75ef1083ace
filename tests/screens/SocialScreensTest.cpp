/*
 * Drives the account screens through their visible behaviour. The log-in form retries the lobby
 * connection on a timer and shows loading overlays, and it gives up with an alert. The log-in and
 * sign-up forms check their fields before anything reaches the devserver. The help page loads
 * behind a loading view and reports a failed load. The lobby connection flag, the stored token and
 * the help-page setting are process-wide, so TearDown clears all three before the base teardown.
 */
#include "ScreensFixture.h"
#include "backend/AuthenticationManager.h"
#include "lobby/ChatController.h"
#include "platform/UserDefaults.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/WebView.h"
#include "screens/account/HelpVC.h"
#include "screens/account/LoginVC.h"
#include "screens/account/SignupVC.h"
#include "support/SecretServiceSession.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

class SocialScreensTest : public ScreensFixture {
protected:
    void TearDown() override {
        // The ChatController singleton outlives the test, so a connected flag left set would skip
        // the waiting in the next one.
        ChatController::getInstance().setIsConnected(false);
        platform::UserDefaults::standard().remove(QStringLiteral("token"));
        platform::UserDefaults::standard().remove(QLatin1String(HelpVC::kHelpPageKey));
        ScreensFixture::TearDown();
    }

    // The texts of the loading views over the screen once the queued showing and hiding have run.
    static QStringList overlayTexts(QWidget* screen) {
        // Overlays are shown and hidden through queued events; without this the list would still
        // hold an overlay that is already hidden.
        QCoreApplication::processEvents();
        QStringList texts;
        for (platform::ProgressOverlay* overlay : platform::ProgressOverlay::shownOver(screen)) {
            texts.append(overlay->labelText());
        }
        return texts;
    }
};

TEST_F(SocialScreensTest, TheLogInFormWaitsForTheLobbyConnection) {
    const QString connecting = QStringLiteral("Connecting to Server ...");
    const struct {
        const char* name;
        int checksWithoutConnection;
        bool token;
        QStringList overlaysWhileWaiting;
        QStringList overlaysAtTheEnd;
    } cases[] = {
        {"connected at the first check", 0, false, {}, {}},
        {"connected at the first check, token stored", 0, true, {}, {QStringLiteral("Auto Login...")}},
        {"connected after three checks", 3, false, {connecting}, {}},
        {"connected after three checks, token stored",
         3,
         true,
         {connecting},
         {QStringLiteral("Auto Login...")}},
    };
    // Every case starts disconnected and sets or clears the token itself, because the singleton
    // and the defaults carry over from the case before.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ChatController::getInstance().setIsConnected(false);
        if (test.token) {
            platform::UserDefaults::standard().setValue(QStringLiteral("token"), QStringLiteral("t"));
        } else {
            platform::UserDefaults::standard().remove(QStringLiteral("token"));
        }
        // A fresh form per case, so the retry count starts at zero and the timer is newly started.
        LoginVC* login = show<LoginVC>(QStringLiteral("LoginVC"));
        // The first check is due a second after the form loaded; the test runs the checks itself.
        ASSERT_TRUE(login->connectionCheckTimer()->isActive());
        EXPECT_EQ(login->connectionCheckTimer()->interval(), 1000);
        // A check without a connection leaves the timer running and adds one to csRetryCount;
        // after three such checks the count is 3 and "Connecting to Server ..." is up.
        for (int check = 0; check < test.checksWithoutConnection; ++check) {
            login->checkChatConnection();
            EXPECT_TRUE(login->connectionCheckTimer()->isActive());
        }
        EXPECT_EQ(login->csRetryCount(), test.checksWithoutConnection);
        EXPECT_EQ(overlayTexts(login), test.overlaysWhileWaiting);

        // Once connected, one check stops the timer and drops the connecting overlay; only a
        // stored token then puts "Auto Login..." up.
        ChatController::getInstance().setIsConnected(true);
        login->checkChatConnection();
        EXPECT_EQ(overlayTexts(login), test.overlaysAtTheEnd);
        EXPECT_FALSE(login->connectionCheckTimer()->isActive());
        EXPECT_TRUE(alerts().isEmpty());
    }
}

TEST_F(SocialScreensTest, TheLogInFormGivesUpAtTheTwentySecondCheck) {
    LoginVC* login = show<LoginVC>(QStringLiteral("LoginVC"));
    // Twenty-one checks without a connection pass with no alert and the timer still running.
    for (int check = 1; check <= 21; ++check) {
        login->checkChatConnection();
    }
    EXPECT_TRUE(alerts().isEmpty());
    EXPECT_TRUE(login->connectionCheckTimer()->isActive());

    // The twenty-second check raises the single Error alert, stops the timer and leaves the
    // connecting overlay up.
    login->checkChatConnection();
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts()[0]->title(), QStringLiteral("Error"));
    EXPECT_EQ(alerts()[0]->message(),
              QStringLiteral("Failed to connect to chat server. Please try again later."));
    EXPECT_EQ(alerts()[0]->buttonTitles(), QStringList{QStringLiteral("OK")});
    EXPECT_FALSE(login->connectionCheckTimer()->isActive());
    EXPECT_EQ(overlayTexts(login), QStringList{QStringLiteral("Connecting to Server ...")});
}

TEST_F(SocialScreensTest, TheFormsCheckTheirFieldsThenSignTheNamedAccountUpAndIn) {
    // The forms keep the account in the keychain, as the sign-in does: a Secret Service of the test's own.
    const std::string secrets = testsupport::SecretServiceSession::start();
    ASSERT_TRUE(secrets.empty()) << secrets;
    ChatController::getInstance().setIsConnected(true);
    LoginVC* login = show<LoginVC>(QStringLiteral("LoginVC"));
    // Connected before the first check, so the form stops waiting at once and the fields can be
    // used.
    login->checkChatConnection();
    EXPECT_TRUE(navigation->isNavigationBarHidden());

    // Each form ends with the loading view gone and, when it was refused or left incomplete, one alert.
    const auto expectOutcome = [&](platform::Screen* form, const QString& alert) {
        waitUntilLoaded(form);
        if (alert.isEmpty()) {
            EXPECT_TRUE(alerts().isEmpty());
            return;
        }
        ASSERT_EQ(alerts().size(), 1);
        EXPECT_EQ(alerts()[0]->title(), QStringLiteral("Error"));
        EXPECT_EQ(alerts()[0]->message(), alert);
        alerts()[0]->tapButton(QStringLiteral("OK"));
    };
    const QString incompleteLogIn = QStringLiteral("Please specify username and password");
    const struct {
        const char* user;
        const char* password;
        QString alert;
    } logins[] = {{"", "pw", incompleteLogIn},
                  {"me", "", incompleteLogIn},
                  {"   ", "pw", QStringLiteral("Wrong name or password")}};
    for (const auto& test : logins) {
        SCOPED_TRACE(test.user);
        login->txtUserName()->setText(QString::fromLatin1(test.user));
        login->txtPassword()->setText(QString::fromLatin1(test.password));
        login->btnSignin()->click();
        expectOutcome(login, test.alert);
    }
    // Only the third attempt was sent, and its name arrived untrimmed.
    ASSERT_EQ(requestsFor("login").size(), 1u) << "only the complete form was sent";
    EXPECT_EQ(requestsFor("login")[0].fields.at("name"), "   ");

    login->btnSignup()->click();
    auto* signup = qobject_cast<SignupVC*>(navigation->topScreen());
    ASSERT_NE(signup, nullptr);
    EXPECT_EQ(signup->title(), QStringLiteral("Signup"));
    const std::string name = freshName();
    const QString incompleteSignUp = QStringLiteral("Please specify valid info");
    const struct {
        std::string user;
        std::string email;
        const char* password;
        QString alert;
    } signups[] = {{"me", "", "pw", incompleteSignUp},
                   {"", "me@example.org", "pw", incompleteSignUp},
                   {"me", "me@example.org", "", incompleteSignUp},
                   {name, name + "@example.org", "secret pw", QString()}};
    for (const auto& test : signups) {
        SCOPED_TRACE(test.email);
        signup->txtUsername()->setText(QString::fromStdString(test.user));
        signup->txtEmail()->setText(QString::fromStdString(test.email));
        signup->txtPassword()->setText(QString::fromLatin1(test.password));
        signup->btnSignup()->click();
        expectOutcome(signup, test.alert);
    }
    ASSERT_EQ(requestsFor("signup").size(), 1u);
    EXPECT_EQ(requestsFor("signup")[0].fields.at("email"), name + "@example.org");
    // A successful sign-up also signs in: the session holds the new name and password as its
    // credentials.
    AuthenticationManager& session = AuthenticationManager::sharedInstance();
    EXPECT_TRUE(session.isAuthenticated());
    const QVariantMap credentials = session.getUserCredentials();
    EXPECT_EQ(credentials.value(AuthenticationManager::userIdKey).toString(), QString::fromStdString(name));
    EXPECT_EQ(credentials.value(AuthenticationManager::passwordKey).toString(), QStringLiteral("secret pw"));

    // The new account logs in by its e-mail address.
    navigation->popScreen(false);
    login->txtUserName()->setText(QString::fromStdString(name + "@example.org"));
    login->txtPassword()->setText(QStringLiteral("secret pw"));
    login->btnSignin()->click();
    expectOutcome(login, QString());
    // The earlier three-space attempt and this one make two log-in requests.
    ASSERT_EQ(requestsFor("login").size(), 2u);
}

TEST_F(SocialScreensTest, TheHelpPageLoadsBehindTheLoadingViewAndAFailureIsShown) {
    // The backend's own help page, trusted through the CA setting alone, as in a local run.
    platform::UserDefaults::standard().setValue(QLatin1String(HelpVC::kHelpPageKey),
                                                QStringLiteral("https://%1/help").arg(serverHost()));
    HelpVC* help = show<HelpVC>(QStringLiteral("HelpVC"));
    EXPECT_EQ(help->title(), QStringLiteral("Help"));
    // Right after showing, the "Loading" overlay covers the page until the load ends.
    EXPECT_EQ(overlayTexts(help), QStringList{QStringLiteral("Loading")});
    waitFor([&] { return help->helpView()->toPlainText().contains(QStringLiteral("Veltrano help")); });
    EXPECT_EQ(overlayTexts(help), QStringList());
    EXPECT_TRUE(alerts().isEmpty());

    // Nothing listens on port 1: the load brings no answer, and the page area says so.
    platform::UserDefaults::standard().setValue(QLatin1String(HelpVC::kHelpPageKey),
                                                QStringLiteral("https://127.0.0.1:1/help"));
    // The "ERROR" alert comes after the overlay is removed, so no overlay is left while it is up.
    HelpVC* failing = show<HelpVC>(QStringLiteral("HelpVC"));
    platform::Alert* alert = waitForAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), QStringLiteral("ERROR"));
    EXPECT_FALSE(alert->message().isEmpty());
    EXPECT_EQ(alert->buttonTitles(), QStringList{QStringLiteral("OK")});
    EXPECT_EQ(overlayTexts(failing), QStringList());
    // The reason is read before OK is tapped; the page area must repeat it under the fixed failure
    // text.
    const QString reason = alert->message();
    alert->tapButton(QStringLiteral("OK"));
    const QString page = failing->helpView()->toPlainText();
    EXPECT_TRUE(page.contains(QStringLiteral("The help page could not be loaded."))) << page.toStdString();
    EXPECT_TRUE(page.contains(reason)) << page.toStdString();
}
