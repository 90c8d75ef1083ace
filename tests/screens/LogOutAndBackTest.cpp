// Log-out and the way back in, as the program runs them: the application started as main starts it (its
// screens, its account session, its lobby) against the devserver over HTTPS and the development name service.

#include "RunningProgramFixture.h"
#include "model/ChatUser.h"
#include "platform/ui/NavigationBar.h"
#include "screens/account/LoginVC.h"
#include "screens/account/SignupVC.h"
#include "screens/menu/SidePanelVC.h"
#include "screens/servers/ServersVC.h"

#include <QLineEdit>
#include <QPushButton>

class LogOutAndBackTest : public RunningProgramFixture {
protected:
    // Starts the application as main does and waits until the player is signed in.
    void startSignedIn() {
        startProgram();
        expectSignedInHome("G_7007");
    }

    // The home as after a start: the account signed in, the servers menu in the centre, the lobby on the name
    // service under the signed-in user's alias.
    void expectSignedInHome(const char* account) {
        waitFor([&] { return root()->topScreen() == application.home(); });
        EXPECT_TRUE(root()->isNavigationBarHidden());
        auto* centre = qobject_cast<platform::NavigationController*>(application.home()->centerPanel());
        ASSERT_NE(centre, nullptr);
        EXPECT_NE(qobject_cast<ServersVC*>(centre->topScreen()), nullptr);
        EXPECT_TRUE(ChatController::getInstance().isConnected());
        EXPECT_FALSE(ChatAPIHandler::sharedAPIClient().userToken().isEmpty());
        EXPECT_FALSE(ChatController::getInstance().clientName().isEmpty());
        EXPECT_TRUE(platform::Alert::presentedIn(&application.window()).isEmpty());
        ASSERT_TRUE(application.delegate().userLoggedIn());
        EXPECT_EQ(application.delegate().userLoggedIn()->name(), account);
    }

    LoginVC* logOut() {
        auto* menu = qobject_cast<SidePanelVC*>(application.home()->leftPanel());
        EXPECT_NE(menu, nullptr);
        application.home()->showLeftPanel(false);
        menu->btnLogout()->click();
        LoginVC* form = nullptr;
        waitFor([&] { return (form = qobject_cast<LoginVC*>(root()->topScreen())) != nullptr; });
        // The form waits for the lobby, which log-out left connected.
        waitFor([&] { return !form->connectionCheckTimer()->isActive(); });
        return form;
    }

    // A button of the form as the user finds it, by its text.
    static QPushButton* buttonTitled(QWidget* form, const char* title) {
        for (QPushButton* button : form->findChildren<QPushButton*>()) {
            if (button->text() == QLatin1String(title))
                return button;
        }
        return nullptr;
    }
};

TEST_F(LogOutAndBackTest, AfterLogOutTheLogInFormSignsInAndBringsBackTheServersMenu) {
    startSignedIn();
    server->accounts().signUp("steve", "steve@example.org", "diamonds", {});

    LoginVC* form = logOut();
    EXPECT_TRUE(ChatAPIHandler::sharedAPIClient().userToken().isEmpty());
    form->txtUserName()->setText(QStringLiteral("steve"));
    form->txtPassword()->setText(QStringLiteral("diamonds"));
    form->btnSignin()->click();

    expectSignedInHome("steve");
}

TEST_F(LogOutAndBackTest, TheSignUpFormHasItsTitleAndAWayBackAndSignsInToo) {
    startSignedIn();
    LoginVC* form = logOut();
    form->btnSignup()->click();
    auto* signup = qobject_cast<SignupVC*>(root()->topScreen());
    ASSERT_NE(signup, nullptr);
    EXPECT_FALSE(root()->isNavigationBarHidden());
    EXPECT_EQ(root()->navigationBar()->titleLabel()->text(), "Signup");
    ASSERT_TRUE(root()->navigationBar()->backButton()->isVisible());

    root()->navigationBar()->backButton()->click();
    waitFor([&] { return root()->topScreen() == form; });
    EXPECT_TRUE(root()->isNavigationBarHidden());

    form->btnSignup()->click();
    signup = qobject_cast<SignupVC*>(root()->topScreen());
    ASSERT_NE(signup, nullptr);
    signup->txtUsername()->setText(QStringLiteral("alex"));
    signup->txtEmail()->setText(QStringLiteral("alex@example.org"));
    signup->txtPassword()->setText(QStringLiteral("emeralds"));
    signup->btnSignup()->click();

    expectSignedInHome("alex");
}

TEST_F(LogOutAndBackTest, AGameCenterPlayerSignsInAgainWithoutAPasswordAsTheSameUser) {
    startSignedIn();
    const qint64 player = application.delegate().userLoggedIn()->id().toInt();
    server->accounts().signUp("steve", "steve@example.org", "diamonds", {});

    // Straight after the player's own session, and after an account of the form has been signed in here
    // (whose name and password the keychain then holds).
    for (const bool afterTheForm : {false, true}) {
        SCOPED_TRACE(afterTheForm ? "after the form's account" : "after the player's session");
        LoginVC* form = logOut();
        if (afterTheForm) {
            form->txtUserName()->setText(QStringLiteral("steve"));
            form->txtPassword()->setText(QStringLiteral("diamonds"));
            form->btnSignin()->click();
            expectSignedInHome("steve");
            form = logOut();
        }
        QPushButton* gameCenter = buttonTitled(form, "Sign In with Game Center");
        ASSERT_NE(gameCenter, nullptr);
        EXPECT_TRUE(gameCenter->isVisible());
        gameCenter->click();

        expectSignedInHome("G_7007");
        EXPECT_EQ(application.delegate().userLoggedIn()->id().toInt(), player);
        EXPECT_EQ(server->accounts().userIdByName("G_7007"), player);
        EXPECT_EQ(ChatController::getInstance().clientName(), QStringLiteral("Newcomer"));
    }
}

// The backend restarts and forgets its accounts: the session ends with Log Out, and the player the keychain
// still names is registered again from the form as a first start would.
TEST_F(LogOutAndBackTest, AfterABackendRestartTheGameCenterPlayerSignsInAgainFromTheLogInForm) {
    startSignedIn();
    restartServer();
    LoginVC* form = logOut();
    QPushButton* gameCenter = buttonTitled(form, "Sign In with Game Center");
    ASSERT_NE(gameCenter, nullptr);
    gameCenter->click();

    const auto shownAlerts = [&] { return platform::Alert::presentedIn(&application.window()); };
    waitFor([&] { return root()->topScreen() == application.home() || !shownAlerts().isEmpty(); });
    ASSERT_TRUE(shownAlerts().isEmpty()) << shownAlerts()[0]->message().toStdString();
    expectSignedInHome("G_7007");
    EXPECT_EQ(application.delegate().userLoggedIn()->id().toInt(), server->accounts().userIdByName("G_7007"));
}

// The backend forgets the session (it restarted): the requests it refuses lead to one sign-in of the
// program's own, as at launch, and no alert.
TEST_F(LogOutAndBackTest, AForgottenSessionSignsInAgainOnceWithoutAnAlert) {
    startSignedIn();
    ChatAPIHandler& api = ChatAPIHandler::sharedAPIClient();
    const QString forgotten = api.userToken();
    const std::size_t logIns = requestsFor("login").size();
    server->accounts().logOut(forgotten.toStdString());

    int refused = 0;
    for (int request = 0; request < 3; ++request) {
        api.getCategories(
            QVariant(0), [](const QJsonValue&) {}, [&refused](const BackendError&) { ++refused; });
    }
    waitFor([&] { return refused == 3; });
    waitFor([&] { return !api.userToken().isEmpty() && api.userToken() != forgotten; });
    waitFor([&] { return !application.home()->connectionTimer(); });
    EXPECT_EQ(requestsFor("login").size(), logIns + 1) << "signed in again once";
    EXPECT_TRUE(platform::Alert::presentedIn(&application.window()).isEmpty());
    bool answered = false;
    api.getCategories(
        QVariant(0), [&answered](const QJsonValue&) { answered = true; }, [](const BackendError&) {});
    waitFor([&] { return answered; });
}

// A request refused for the session just before the log-out starts the program's own sign-in; the log-out
// stops it, so no one is signed in behind the log-in form.
TEST_F(LogOutAndBackTest, ASessionRefusedAroundTheLogOutStartsNoSignIn) {
    startSignedIn();
    ChatAPIHandler& api = ChatAPIHandler::sharedAPIClient();
    server->accounts().logOut(api.userToken().toStdString());
    bool refused = false;
    api.getCategories(
        QVariant(0), [](const QJsonValue&) {}, [&refused](const BackendError&) { refused = true; });
    waitFor([&] { return refused && application.home()->connectionTimer(); });

    logOut();
    // Whatever the sign-in had under way answers within a few of its checks.
    for (int turn = 0; turn < 20; ++turn) {
        QTest::qWait(100);
        ASSERT_TRUE(api.userToken().isEmpty()) << "signed in again after the log-out";
        ASSERT_NE(qobject_cast<LoginVC*>(root()->topScreen()), nullptr);
    }
    EXPECT_FALSE(AuthenticationManager::sharedInstance().isAuthenticated());
    EXPECT_TRUE(platform::Alert::presentedIn(&application.window()).isEmpty());
}
