/*
 * Builds the root container of side menu and centre screen, and runs the sign-in after launch.
 * viewDidLoad looks up the backend's addresses and only then installs the Game Center handler.
 * When Game Center has a player, startSignIn initialises the lobby once and calls
 * authenticateUser. That starts a timer whose checks wait for the lobby to connect, then sign the
 * player up or in. The outcome reaches signInFinished unless stopSigningIn changed
 * signInGeneration_ meanwhile. A session the backend rejects comes back through signInAgain, which
 * signedOut_, the running timer and a sixty-second spacing hold back.
 */
#include "app/HomeVC.h"

#include "app/AppDelegate.h"
#include "app/PlaceholderScreen.h"
#include "app/ScreenHelpers.h"
#include "backend/AuthenticationManager.h"
#include "backend/ChatAPIHandler.h"
#include "backend/NormalizedPlayerID.h"
#include "lobby/ChatController.h"
#include "lobby/LobbySettings.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/gamecenter/GameCenter.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TabBarController.h"
#include "vpn/VPNManager.h"

#include <QJsonObject>
#include <QPushButton>
#include <QShortcut>
#include <QSysInfo>
#include <QVariantMap>
#include <memory>

const QString HomeVC::storyboardID = QStringLiteral("HomeVC");
const QString HomeVC::sidePanelID = QStringLiteral("SidePanelVC");
const QString HomeVC::serversID = QStringLiteral("ServersVC");
const QString HomeVC::inviteID = QStringLiteral("InviteVC");

namespace {

// Checks that found the switch unconnected before the sign-in gives up: the check after the 21st gives up.
constexpr qint64 maxConnectionAttempts = 20;

// Shown on a failed sign-in, with switchTrouble_ added after a blank line when the lobby's switch
// could not start.
const QString serviceUnavailableText = QStringLiteral("Service unavailable, please try again later.");

// One number serves as the button's fixed size, its icon size and the size the icon image is asked
// for.
constexpr int kMenuButtonSide = 30;

} // namespace

// One sign-in: shared by the timer's checks and the completion of the request they start.
struct HomeVC::SignIn {
    QString playerID;
    QString alias;
    // Called once per sign-in: with the request's outcome, or with false when the checks give up.
    std::function<void(bool)> serviceCallback;
    // Read once when the sign-in starts.
    QVariantMap credentials;
    // Checks that ran while no request was under way.
    qint64 attempts = 0;
    // Held from the start of a sign-up or log-in request until its completion; checks meanwhile do nothing.
    bool requestUnderWay = false;
    // A QPointer, so it reads null once the timer is deleted and cancelTimer does nothing then.
    QPointer<QTimer> timer;

    // Stopping first keeps further timeouts from firing before the deferred deletion runs.
    void cancelTimer() {
        if (timer) {
            timer->stop();
            timer->deleteLater();
        }
    }
};

// The members are references, so services passed in must outlive this container.
HomeVC::HomeVC(Services services)
    : api_(services.api ? *services.api : ChatAPIHandler::sharedAPIClient()),
      authentication_(services.authentication ? *services.authentication
                                              : AuthenticationManager::sharedInstance()),
      lobby_(services.lobby ? *services.lobby : ChatController::getInstance()),
      connectionCheckInterval_(services.connectionCheckInterval) {
    setStoryboardIdentifier(storyboardID);
    // Parented to the container, so the shortcut works wherever focus is inside it and goes with
    // it.
    auto* menuShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_M), this);
    connect(menuShortcut, &QShortcut::activated, this,
            [this, menuShortcut] { toggleLeftPanel(menuShortcut); });
    platform::Storyboard& storyboard = platform::Storyboard::main();
    platform::Screen* sideMenu =
        storyboard.hasScreen(sidePanelID) ? storyboard.instantiate(sidePanelID) : nullptr;
    // Until the side menu exists, its place stays empty. The menu's view loads with the container, so its
    // badges are current the first time it opens.
    setLeftPanel(sideMenu ? sideMenu : new platform::Screen);
    leftPanel()->loadViewIfNeeded();
    const AppDelegate* delegate = getAppDelegate();
    // With no application delegate the servers menu is chosen.
    setCenterPanelWithStoryBoardID(delegate && delegate->launchedFromPush() ? inviteID : serversID);
    // Queued: a log-out the backend answers so has cleared the session by then.
    connect(&api_, &ChatAPIHandler::sessionRejected, this, &HomeVC::signInAgain, Qt::QueuedConnection);
}

HomeVC::~HomeVC() = default;

platform::Screen* HomeVC::setCenterPanelWithStoryBoardID(const QString& identifier) {
    platform::Storyboard& storyboard = platform::Storyboard::main();
    platform::Screen* screen =
        storyboard.hasScreen(identifier) ? storyboard.instantiate(identifier) : nullptr;
    if (screen) {
        VLOG(QStringLiteral("The centre shows \"%1\"").arg(identifier));
    } else {
        VLOG(QStringLiteral("The centre shows the placeholder for \"%1\", which is not built yet")
                 .arg(identifier));
        screen = new PlaceholderScreen(identifier);
    }
    // Tabs bring a navigation stack for each tab; the menu button goes on every tab's first screen.
    if (auto* tabs = qobject_cast<platform::TabBarController*>(screen)) {
        setCenterPanel(tabs);
        for (platform::Screen* tab : tabs->screens()) {
            addMenuButton(rootOf(tab));
        }
        return screen;
    }
    // A screen that already is a navigation controller is used as it is, so it is not nested in a
    // second one.
    setCenterPanel(qobject_cast<platform::NavigationController*>(screen)
                       ? screen
                       : new platform::NavigationController(screen));
    addMenuButton(rootOf(screen));
    return screen;
}

// An empty navigation stack yields null, which addMenuButton ignores.
platform::Screen* HomeVC::rootOf(platform::Screen* screen) {
    auto* navigation = qobject_cast<platform::NavigationController*>(screen);
    if (!navigation) {
        return screen;
    }
    const QList<platform::Screen*> stack = navigation->screens();
    return stack.isEmpty() ? nullptr : stack.first();
}

void HomeVC::addMenuButton(platform::Screen* screen) {
    // A screen's own left item wins, and a screen that already has the menu button does not get a
    // second one.
    if (!screen || screen->navigationItem()->leftItem())
        return;
    auto* button = new QPushButton;
    button->setObjectName(QStringLiteral("menuButton"));
    button->setAccessibleName(QStringLiteral("Menu"));
    button->setFlat(true);
    button->setFixedSize(kMenuButtonSide, kMenuButtonSide);
    button->setIcon(platform::ImageStore::image(QStringLiteral("icon_menu.png"),
                                                QSize(kMenuButtonSide, kMenuButtonSide)));
    button->setIconSize(QSize(kMenuButtonSide, kMenuButtonSide));
    connect(button, &QPushButton::clicked, this, [this, button] { toggleLeftPanel(button); });
    screen->navigationItem()->setLeftItem(button);
}

void HomeVC::viewDidLoad() {
    SidePanelContainer::viewDidLoad();
    // The address look-up answers later; the guard stops both replies from touching a destroyed
    // container.
    QPointer<HomeVC> self(this);
    api_.getBackendAddresses(
        [self](const QJsonValue& reply) {
            if (!self)
                return;
            const QJsonObject addresses = reply.toObject();
            // A missing key reads as an empty string, which is then set as it is.
            self->api_.setBackendHost(addresses.value(QStringLiteral("backendAddress")).toString());
            VPNManager::setVPNServerAddress(addresses.value(QStringLiteral("vpnAddress")).toString());
            // Game Center authenticates only once the backend's addresses are known.
            platform::GameCenter::shared().setAuthenticateHandler(
                [self](platform::Screen* signInScreen, const QString& error) {
                    // With the container gone nobody presents the sign-in screen, so it is deleted
                    // here.
                    if (!self) {
                        delete signInScreen;
                        return;
                    }
                    self->authenticationHandler(signInScreen, error);
                });
        },
        [self](const BackendError& error) {
            if (!self)
                return;
            // Nothing looks the addresses up again, so a backend that answers later does not make this
            // untrue.
            showAlert(self, QStringLiteral("ERROR"), error, QStringLiteral("OK"),
                      ConnectionAlert::StaysUntilAnswered);
            // Takes away the "Connecting" overlay, since no sign-in follows without the addresses.
            removeLoadingView(self);
        });
    // Each path that ends the start-up (a failed look-up, a Game Center error, signInFinished)
    // removes this overlay again.
    if (!authentication_.isAuthenticated())
        showLoadingView(this, QStringLiteral("Connecting to service..."));
}

void HomeVC::viewDidAppear(bool animated) {
    SidePanelContainer::viewDidAppear(animated);
    if (platform::NavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(true, false);
    // Observed only while the container is on screen; viewDidDisappear removes the observer.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, AppDelegate::showInvitationsNotification,
        [this](const platform::Notification&) { didGetShowInvitation(); });
}

void HomeVC::viewDidDisappear(bool animated) {
    platform::NotificationCenter::defaultCenter().removeObserver(this,
                                                                 AppDelegate::showInvitationsNotification);
    SidePanelContainer::viewDidDisappear(animated);
}

void HomeVC::didGetShowInvitation() {
    setCenterPanelWithStoryBoardID(inviteID);
}

// Three outcomes: an error warns and ends the wait, a sign-in screen is presented, and otherwise a
// player Game Center authenticated is signed in unless the backend session already stands.
void HomeVC::authenticationHandler(platform::Screen* signInScreen, const QString& error) {
    if (!error.isEmpty()) {
        removeLoadingView(this);
        showAlert(this, QStringLiteral("Warning"),
                  QStringLiteral("To be able to host/join a server or a chat you should be logged in to Game "
                                 "Center, but login failed with the following error. %1")
                      .arg(error),
                  QStringLiteral("OK"));
        return;
    }
    if (signInScreen) {
        presentScreen(signInScreen, true);
        return;
    }
    if (!platform::GameCenter::shared().isAuthenticated() || authentication_.isAuthenticated())
        return;
    signInLocalPlayer();
}

void HomeVC::signInLocalPlayer(std::function<void(bool)> done) {
    startSignIn(false, std::move(done));
}

void HomeVC::startSignIn(bool again, std::function<void(bool)> done) {
    // A sign-in lifts the log-out, so signInAgain may act again from here on.
    signedOut_ = false;
    if (!lobby_.initialized()) {
        const LobbySettings settings = LobbySettings::fromUserDefaults();
        // The lobby is initialised only once; a switch that cannot open its port does not stop the
        // sign-in. Its checks then find the lobby unconnected until they give up, and the alert
        // explains why.
        if (lobby_.initChatControllerWithDomain(api_.backendHost(), settings)) {
            switchTrouble_.clear();
        } else {
            switchTrouble_ = QStringLiteral("The switch could not open UDP port %1: another program (perhaps "
                                            "another Veltrano) uses it. Close that program or choose another "
                                            "port (VELTRANO_SWITCH_PORT).")
                                 .arg(settings.switchPort);
            VLOG(switchTrouble_);
        }
        lobby_.setClientName(QSysInfo::machineHostName());
    }
    const platform::Player player = platform::GameCenter::shared().localPlayer();
    QPointer<HomeVC> self(this);
    // The generation taken now is compared on completion. A log-out in between drops the result
    // for the container, but done still runs when the container is gone.
    authenticateUser(normalizedPlayerID(player.playerID), player.alias,
                     [self, again, generation = signInGeneration_, done = std::move(done)](bool signedIn) {
                         // A log-out since it started: what it brings is the log-out's to drop.
                         if (self && self->signInGeneration_ != generation)
                             return;
                         if (self)
                             self->signInFinished(signedIn, again);
                         if (done)
                             done(signedIn);
                     });
}

void HomeVC::stopSigningIn() {
    // In-flight requests are not cancelled; their completions see a newer generation and return.
    ++signInGeneration_;
    signedOut_ = true;
    if (connectionTimer_) {
        connectionTimer_->stop();
        connectionTimer_->deleteLater();
    }
    connectionTimer_ = nullptr;
}

// A failure the user started always alerts and re-arms the flag; an automatic one alerts only when
// none has since the last success. Example: two automatic failures in a row show one alert, and a
// success in between lets the next one show again.
void HomeVC::signInFinished(bool signedIn, bool again) {
    if (signedIn) {
        againFailureShown_ = false;
    } else if (!again || !againFailureShown_) {
        againFailureShown_ = again;
        const QString message = switchTrouble_.isEmpty() ? serviceUnavailableText
                                                         : serviceUnavailableText + "\n\n" + switchTrouble_;
        showAlert(this, QStringLiteral("ERROR"), message, QStringLiteral("OK"));
    }
    // Runs on every outcome, so the overlay from viewDidLoad never stays.
    removeLoadingView(this);
}

void HomeVC::signInAgain() {
    const bool lately =
        sinceSignInAgain_.isValid() && sinceSignInAgain_.elapsed() < kSignInAgainIntervalMillis;
    // An empty token means no session to renew. A running timer means a sign-in is already under
    // way; it reads null only after its deferred deletion. Example: a rejection at 0 s signs in
    // again, one at 30 s is ignored, one at 61 s may start another.
    if (signedOut_ || api_.userToken().isEmpty() || connectionTimer_ || lately)
        return;
    // Restarted only when a sign-in really starts, so ignored rejections do not push the next
    // allowed time back.
    sinceSignInAgain_.start();
    VLOG(QStringLiteral("The backend no longer takes the session: signing in again"));
    startSignIn(true, {});
}

void HomeVC::authenticateUser(const QString& playerID, const QString& alias,
                              std::function<void(bool)> serviceCallback) {
    // One sign-in at a time: a new one replaces the checks of the one before.
    if (connectionTimer_) {
        connectionTimer_->stop();
        connectionTimer_->deleteLater();
    }
    auto signIn = std::make_shared<SignIn>();
    signIn->playerID = playerID;
    signIn->alias = alias;
    signIn->serviceCallback = std::move(serviceCallback);
    // Read here once, so a keychain change during the checks does not alter the sign-up or log-in
    // choice.
    signIn->credentials = authentication_.getUserCredentials();
    auto* timer = new QTimer(this);
    timer->setInterval(connectionCheckInterval_);
    timer->setTimerType(Qt::CoarseTimer);
    signIn->timer = timer;
    // The lambda owns the SignIn, keeping it alive as long as the timer's connection; the
    // request's completion holds another reference.
    connect(timer, &QTimer::timeout, this, [this, signIn] { checkConnection(signIn); });
    connectionTimer_ = timer;
    timer->start();
}

void HomeVC::checkConnection(const std::shared_ptr<SignIn>& signIn) {
    // Ticks while a sign-up or log-in is awaited are skipped and not counted.
    if (signIn->requestUnderWay)
        return;
    signIn->requestUnderWay = true;
    if (lobby_.isConnected()) {
        const QVariant storedPlayer = signIn->credentials.value(AuthenticationManager::userIdKey);
        // No stored user id, or one of another player, means a sign-up; the same player logs in.
        const bool signUp = storedPlayer.isNull() || storedPlayer.toString() != signIn->playerID;
        const auto start = signUp ? &AuthenticationManager::signupUser : &AuthenticationManager::loginUser;
        (authentication_.*start)(signIn->playerID, signIn->alias,
                                 [signIn](const std::optional<ChatAPIError>& error) {
                                     signIn->serviceCallback(!error);
                                     // The timer stops on any outcome, failure included, so a
                                     // failed request is not retried by these checks.
                                     signIn->cancelTimer();
                                     signIn->requestUnderWay = false;
                                 });
    } else {
        // The k-th check sees k − 1 attempts, so the 22nd gives up; at the default 1000 ms
        // interval that is about 22 seconds after the start.
        if (signIn->attempts > maxConnectionAttempts) {
            VLOG(QStringLiteral("Failed to connect to the service. The number of connection attempts has "
                                "exceeded the threshold %1.")
                     .arg(maxConnectionAttempts));
            signIn->serviceCallback(false);
            signIn->cancelTimer();
        }
        signIn->requestUnderWay = false;
    }
    // Also counts the check that started a request, but the timer stops when that request
    // completes.
    ++signIn->attempts;
}
