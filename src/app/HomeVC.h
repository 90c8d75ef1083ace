#pragma once

#include "platform/ui/SidePanelContainer.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

class AuthenticationManager;
class ChatAPIHandler;
class ChatController;

// What the start-up works with; a null pointer means the process-wide one.
struct HomeServices {
    ChatAPIHandler* api = nullptr;
    AuthenticationManager* authentication = nullptr;
    ChatController* lobby = nullptr;
    // How often the sign-in checks whether the switch has connected to the name service.
    std::chrono::milliseconds connectionCheckInterval{1000};
};

// The root screen: a side-panel container with the side menu on the left and the current screen in the
// centre. It also runs the start-up after launch: it looks up the backend's addresses, waits for Game Center
// to authenticate the local player, initialises the lobby controller (which connects its switch to the name
// service), checks every second until that connection stands, then signs the player up or in. An invitation
// notification puts the invitations screen in the centre.
class HomeVC : public platform::SidePanelContainer {
    Q_OBJECT

public:
    // The container's own storyboard identifier, under which its segues are found.
    static const QString storyboardID; // "HomeVC"
    // Storyboard identifiers of the side menu, the servers menu and the invitations screen.
    static const QString sidePanelID; // "SidePanelVC"
    static const QString serversID;   // "ServersVC"
    static const QString inviteID;    // "InviteVC"

    using Services = HomeServices;

    // Makes the side menu and the first centre screen: the invitations after a launch from a notification,
    // else the servers menu.
    explicit HomeVC(Services services = {});
    ~HomeVC() override;

    // Makes a new screen of that storyboard identifier the centre panel (inside a navigation controller, so
    // its segues can push) and returns it. Until the screen of an identifier exists, the centre shows the
    // placeholder screen. The centre's navigation bar gets the button that opens the side menu, unless the
    // screen has a left item of its own; Ctrl+M opens and closes the menu too.
    platform::Screen* setCenterPanelWithStoryBoardID(const QString& identifier);

    // Waits until the lobby's switch has connected to the name service, then signs the player up (no account
    // of this player in the keychain) or in; gives up once more than 20 checks found it unconnected. The
    // callback learns whether the player is signed in.
    void authenticateUser(const QString& playerID, const QString& alias,
                          std::function<void(bool signedIn)> serviceCallback);

    // Signs the Game Center local player up or in as the launch does, the lobby initialised first when it is
    // not yet; a failure shows the launch's alert. Also the way back in after a log-out, without a password.
    // The callback, when given, learns whether the player is signed in.
    void signInLocalPlayer(std::function<void(bool signedIn)> done = {});
    // The user logged out: the checks of a sign-in under way stop and its outcome is dropped, and no sign-in
    // starts again by itself until the user signs in.
    void stopSigningIn();

    static constexpr int kSignInAgainIntervalMillis = 60 * 1000;

    // The timer of the running sign-in, or null when none runs.
    QTimer* connectionTimer() const { return connectionTimer_; }

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    struct SignIn;

    void didGetShowInvitation();
    void addMenuButton(platform::Screen* screen);
    // The first screen of a navigation stack, or the screen itself.
    static platform::Screen* rootOf(platform::Screen* screen);
    void authenticationHandler(platform::Screen* signInScreen, const QString& error);
    void checkConnection(const std::shared_ptr<SignIn>& signIn);
    // again: the sign-in is one the program started by itself, whose failure is told once until one succeeds.
    void startSignIn(bool again, std::function<void(bool signedIn)> done);
    void signInFinished(bool signedIn, bool again);
    // The backend no longer takes the session: the player is signed in again as the launch does, at most
    // once in kSignInAgainIntervalMillis, unless the user logged out meanwhile or a sign-in runs already.
    void signInAgain();

    ChatAPIHandler& api_;
    AuthenticationManager& authentication_;
    ChatController& lobby_;
    const std::chrono::milliseconds connectionCheckInterval_;
    QPointer<QTimer> connectionTimer_;
    QElapsedTimer sinceSignInAgain_;
    // Counts the log-outs: a sign-in started before the last one hands nothing on.
    int signInGeneration_ = 0;
    bool signedOut_ = false;
    bool againFailureShown_ = false;
    // Why the lobby's switch could not start, for the alert after the failed checks; empty when it runs.
    QString switchTrouble_;
};
