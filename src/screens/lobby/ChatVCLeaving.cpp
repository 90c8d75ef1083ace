// The lobby screen's VPN for game rooms and the way out of the room.

#include "app/AppDelegate.h"
#include "app/ScreenHelpers.h"
#include "backend/Utils.h"
#include "model/ChatRoom.h"
#include "model/ChatUser.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Alert.h"
#include "platform/ui/NavigationController.h"
#include "screens/common/UserCredentials.h"
#include "screens/lobby/ChatVC.h"
#include "screens/lobby/LobbyPresence.h"
#include "vpn/MCPECommsHandler.h"
#include "vpn/VPNManager.h"

#include <QPointer>

namespace {

// connected() picks one of the three instructions: the host is told to start a world, a guest on
// Wi‑Fi is told to find the game in the friends list, and any other guest is told to add the VPN's
// game address and port as an external server by hand.
const QString kHostInstruction = QStringLiteral("Please double tap home to switch to Minecraft PE, press "
                                                "\u2018Play\u2019, then select the \u2018World\u2019 you "
                                                "would like to host.");
const QString kWifiGuestInstruction = QStringLiteral(
    "Please double tap home to switch to Minecraft PE, press \u2018Play\u2019, then select the "
    "\u2018Friends\u2019 "
    "tab and select \u2018Veltrano\u2019 from the list. If the game does not appear, restart Minecraft PE.");
const QString kGuestInstruction = QStringLiteral("Please double tap home to switch to Minecraft PE, press "
                                                 "\u2018Play\u2019, then select the \u2018Friends\u2019 "
                                                 "tab and add an External Server with Server Address: "
                                                 "192.168.176.10 Port: 19132 (You only need to do this "
                                                 "once). Then select the external server you created.");
// disconnected() shows this only when the tunnel has left no error text of its own in the shared
// group defaults.
const QString kDisconnectedText = QStringLiteral(
    "You've been disconnected from the VPN. You won't be able to establish connections between "
    "MCPE server and MCPE client. ");

// The format must hold one %1, which the error text replaces; the alert has a single OK button
// with no action.
void showErrorAlert(platform::Screen* screen, const QString& format, const QString& error) {
    showAlert(screen, QStringLiteral("ERROR"), format.arg(error), QStringLiteral("OK"));
}

} // namespace

// This only asks; the room is left in the "Leave" action. The host is warned that the server goes
// offline, while a guest is only asked to confirm.
void ChatVC::onBackButtonTapped() {
    const QString message = userHostsRoom()
                                ? QStringLiteral("If you leave the Lobby, the server will be taken offline.")
                                : QStringLiteral("Are you sure you wish to leave the server?");
    auto* alert = new platform::Alert(QStringLiteral("Info"), message);
    // The alert can outlive the screen, so the action holds a guarded pointer and does nothing
    // once the screen is gone.
    QPointer<ChatVC> self(this);
    alert->addAction({QStringLiteral("Leave"), platform::AlertAction::Style::Destructive, [self] {
                          if (self)
                              self->leaveRoom(false);
                      }});
    alert->addAction({QStringLiteral("Cancel"), platform::AlertAction::Style::Cancel, nullptr});
    alert->present(this, true);
}

// The steps run in a fixed order: the game link goes idle and the VPN is disconnected, then the
// backend and the lobby are told. The backend call gets an empty completion, so nothing runs on
// its reply, and the loading view comes down in this same call.
void ChatVC::leaveRoom(bool banned) {
    showLoadingView(this);
    stopGameLink();
    LobbyPresence& presence = LobbyPresence::shared();
    presence.leaveAtBackend([] {});
    presence.leaveLobby(banned);
    removeLoadingView(this);
    // Back to the screen under the lobby, whatever the user had opened over it; the lobby does not come back
    // to life on the way.
    leaving_ = true;
    if (platform::NavigationController* navigation = navigationController()) {
        // Screens above the lobby are popped without animation until the lobby is on top or
        // nothing more pops, and one animated pop then removes the lobby. For example, with the
        // room form and a ban list open over it, there are two silent pops and then the animated
        // one.
        while (navigation->topScreen() != this && navigation->popScreen(false)) {
        }
        navigation->popScreen(true);
    }
}

// The delegate is cleared before disconnecting, so the tunnel going down is not reported to this
// screen's disconnected(), which would show an error alert and leave the room a second time.
void ChatVC::stopGameLink() {
    MCPECommsHandler& comms = MCPECommsHandler::sharedInstance();
    comms.deactivate();
    comms.setMode(MCPECommsHandler::idle);
    if (vpnManager_) {
        vpnManager_->setDelegate(nullptr);
        vpnManager_->disconnect();
    }
}

void ChatVC::leaveRoomOnQuit() {
    // A room left already (a banned user leaves at once, and says nothing) is not left again.
    if (leaving_)
        return;
    // The flag is set before anything is stopped, so the quit path stops the game link and leaves
    // the lobby once, even if it is reached again.
    leaving_ = true;
    stopGameLink();
    LobbyPresence::shared().leaveOnQuit();
}

// The manager is created once and reused. The delegate stays cleared until connectVPN's completion
// sets it. The loading view stays up through the credential read, configuration and connecting. It
// comes down on a configure error, on a connect error, or in connected() or disconnected().
void ChatVC::establishVPNConnection() {
    showLoadingView(this, QStringLiteral("Configuring VPN..."));
    if (!vpnManager_)
        vpnManager_ = std::make_unique<VPNManager>();
    vpnManager_->setDelegate(nullptr);
    // The room as it is now: a refresh may replace the session's room while the keychain is read.
    const std::shared_ptr<ChatRoom> current = room();
    if (!current)
        return;
    QPointer<ChatVC> self(this);
    // The credentials arrive later; the guarded pointer drops them if the screen has closed
    // meanwhile.
    readUserCredentials(this, [self, current](const QVariantMap& credentials) {
        if (self)
            self->configureVPN(credentials, *current);
    });
}

void ChatVC::configureVPN(const QVariantMap& credentials, const ChatRoom& current) {
    // Bot rooms use botGamePort (19120) and all other rooms use gamePort (19132), both on
    // gameAddress. The room's hub id and numeric id are passed along with them.
    const qint64 port = current.bot().toBool() ? botGamePort : gamePort;
    QPointer<ChatVC> self(this);
    vpnManager_->configureVPNWithCredentials(
        credentials, current.hub_id(), current.id().toInt(), 0, gameAddress, port,
        [self](const QString& error) {
            if (!self)
                return;
            // An empty error means success: the loading text changes to connecting and connectVPN
            // follows. Any error ends the flow with an alert, and no connection is tried.
            removeLoadingView(self);
            if (!error.isEmpty()) {
                showErrorAlert(
                    self,
                    QStringLiteral("Unable to configure VPN due to the following error. %1 You won't "
                                   "be able to establish connections between MCPE server and MCPE "
                                   "client."),
                    error);
                return;
            }
            showLoadingView(self, QStringLiteral("Connecting to VPN..."));
            self->connectVPN();
        });
}

void ChatVC::connectVPN() {
    QPointer<ChatVC> self(this);
    vpnManager_->connect([self](const QString& error) {
        if (!self)
            return;
        // The delegate is set whether or not connecting failed, so later tunnel states reach this
        // screen. On success the loading view stays up until connected() removes it.
        self->vpnManager_->setDelegate(self);
        if (error.isEmpty())
            return;
        removeLoadingView(self);
        showErrorAlert(
            self,
            QStringLiteral("Connection to the VPN failed due to the following error. %1 You won't be "
                           "able to establish connections between MCPE server and MCPE client."),
            error);
    });
}

// Hosting is checked first, whatever the link; only guests are split by Wi‑Fi.
void ChatVC::connected() {
    removeLoadingView(this);
    QString instruction;
    if (userHostsRoom())
        instruction = kHostInstruction;
    else if (Utils::connectedViaWifi())
        instruction = kWifiGuestInstruction;
    else
        instruction = kGuestInstruction;
    showAlert(this, QStringLiteral("All Set!"), instruction, QStringLiteral("OK"));
}

void ChatVC::disconnected() {
    removeLoadingView(this);
    // Error text the tunnel left in the app group is shown and then removed, so a later disconnect
    // without text of its own gets the default message instead of a stale one.
    platform::UserDefaults group(AppDelegate::appGroupSuite);
    QString message = group.string(AppDelegate::tunnelErrorKey);
    if (message.isEmpty()) {
        message = kDisconnectedText;
    } else {
        group.remove(AppDelegate::tunnelErrorKey);
    }
    auto* alert = new platform::Alert(QStringLiteral("ERROR"), message);
    QPointer<ChatVC> self(this);
    // The only action is OK, and it leaves the room; a lost VPN cannot be dismissed while staying
    // in the lobby.
    alert->addAction({QStringLiteral("OK"), platform::AlertAction::Style::Default, [self] {
                          if (self)
                              self->leaveRoom(false);
                      }});
    alert->present(this, true);
}
