// The PocketMine role of the in-room screen: the VPN to the PocketMine server itself, and leaving the room on
// the backend when the screen goes.

#include "app/AppDelegate.h"
#include "app/ScreenHelpers.h"
#include "backend/AuthenticationManager.h"
#include "backend/ChatAPIHandler.h"
#include "backend/NetworkConfiguration.h"
#include "model/ChatPMServer.h"
#include "model/ChatRoom.h"
#include "model/ChatUser.h"
#include "platform/ui/NavigationController.h"
#include "screens/common/UserCredentials.h"
#include "screens/lobby/EditRoomVC.h"
#include "vpn/VPNManager.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace {

constexpr qint64 kPocketMineServerType = 1;
// Both alert texts take the error in place of %1 through showVPNError; this one serves a failed
// host lookup and a failed configure, and kConnectFailed serves only a failed connect.
const QString kConfigureFailed = QStringLiteral("Unable to configure VPN due to the following error. %1 You "
                                                "won't be able to establish connections between "
                                                "MCPE server and MCPE client.");
const QString kConnectFailed = QStringLiteral(
    "Connection to the VPN failed due to the following error. %1 You won't be able to establish connections "
    "between MCPE server and MCPE client.");

} // namespace

// Every VPN failure path ends here, so the loading view that the current step put up is taken down
// before the alert.
void EditRoomVC::showVPNError(const QString& format, const QString& error) {
    removeLoadingView(this);
    showAlert(this, QStringLiteral("ERROR"), format.arg(error), QStringLiteral("OK"));
}

void EditRoomVC::establishVPNConnection() {
    showLoadingView(this, QStringLiteral("Configuring VPN..."));
    if (!vpnManager_) {
        vpnManager_ = std::make_unique<VPNManager>();
    }
    // The delegate stays cleared until the connect step answers, so connected() and disconnected()
    // cannot fire while configuring; a manager kept from an earlier visit is reused.
    vpnManager_->setDelegate(nullptr);
    // The hub is the one the join used: the session's room counts the user as its host.
    if (AppDelegate* app = getAppDelegate(); app && app->currentChatRoom()) {
        app->currentChatRoom()->host.set(app->userLoggedIn());
    }
    // The server's host name is looked up off the main thread.
    const QString hostName = currentRoom_->pm_server()->hostip();
    // Each callback below holds only a QPointer to the screen, and returns at once if the screen
    // has been destroyed before it runs.
    QPointer<EditRoomVC> self(this);
    QThreadPool::globalInstance()->start([self, hostName] {
        const std::optional<QString> address = NetworkConfiguration::getAddressForHost(hostName);
        // Posting with the application object as context runs the lambda on the main thread, where
        // the widgets may be touched.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, address] {
            if (!self) {
                return;
            }
            if (!address) {
                self->showVPNError(kConfigureFailed, ChatAPIHandler::pmServerNotFoundText);
                return;
            }
            self->configureVPN(*address);
        });
    });
}

// Three steps chain through callbacks: read the credentials, configure with hub, server id, port
// and the looked-up address, then connect; the first error ends the chain with an alert.
void EditRoomVC::configureVPN(const QString& serverAddress) {
    QPointer<EditRoomVC> self(this);
    readUserCredentials(this, [self, serverAddress](const QVariantMap& credentials) {
        const std::shared_ptr<ChatPMServer> server = self->currentRoom_->pm_server();
        self->vpnManager_->configureVPNWithCredentials(
            credentials, self->currentRoom_->hub_id(), server->id().toInt(), kPocketMineServerType,
            serverAddress, server->hostport().toLongLong(), [self](const QString& error) {
                if (!self) {
                    return;
                }
                if (!error.isEmpty()) {
                    self->showVPNError(kConfigureFailed, error);
                    return;
                }
                removeLoadingView(self);
                // On success the loading text changes to the connect step and stays until
                // connected(), disconnected() or the connect error takes it down.
                showLoadingView(self, QStringLiteral("Connecting to VPN..."));
                self->vpnManager_->connect([self](const QString& connectError) {
                    if (!self) {
                        return;
                    }
                    // The delegate is set before the error check, so later state changes from the
                    // manager reach this screen's connected() and disconnected().
                    self->vpnManager_->setDelegate(self.data());
                    if (!connectError.isEmpty()) {
                        self->showVPNError(kConnectFailed, connectError);
                    }
                });
            });
    });
}

void EditRoomVC::connected() {
    removeLoadingView(this);
    showAlert(
        this, QStringLiteral("All Set!"),
        QStringLiteral("Please double tap home to switch to Minecraft PE, press ‘Play’, then select the "
                       "‘Friends’ tab and select ‘Veltrano’ from the list. If the game does not appear, "
                       "restart Minecraft PE."),
        QStringLiteral("OK"));
}

void EditRoomVC::disconnected() {
    removeLoadingView(this);
    showAlert(
        this, QStringLiteral("ERROR"),
        QStringLiteral("You've been disconnected from the VPN. You won't be able to establish connections "
                       "between MCPE server and MCPE client. You can try to reconnect manually by going to "
                       "Settings->VPN."),
        QStringLiteral("OK"));
}

// The base class runs first; leaving happens on any disappearance while the room has a PocketMine
// server, and never for lobby rooms.
void EditRoomVC::viewDidDisappear(bool animated) {
    platform::Screen::viewDidDisappear(animated);
    if (currentRoom_ && currentRoom_->pm_server()) {
        leavePocketMineRoom();
    }
}

void EditRoomVC::leavePocketMineRoom() {
    showLoadingView(this);
    if (vpnManager_) {
        // The delegate is cleared before disconnecting so the deliberate disconnect does not reach
        // disconnected() and its alert.
        vpnManager_->setDelegate(nullptr);
        vpnManager_->disconnect();
    }
    QPointer<EditRoomVC> self(this);
    // Server id and hub id are copied now so the request can be built after the screen has gone.
    const QVariant serverId = currentRoom_->pm_server()->id().json().toVariant();
    const QString hubId = currentRoom_->hub_id();
    // The leave goes out even when the screen is gone by the time the credentials are read.
    readUserCredentials(QCoreApplication::instance(),
                        [self, serverId, hubId](const QVariantMap& credentials) {
                            // On success the screen is popped only while it is still on top of its
                            // navigation stack, so a screen pushed over it is not popped instead;
                            // on failure an alert replaces the pop.
                            ChatAPIHandler::sharedAPIClient().leavePMServerRoom(
                                serverId, hubId, credentials.value(AuthenticationManager::userIdKey),
                                [self](const QJsonValue&) {
                                    if (!self) {
                                        return;
                                    }
                                    removeLoadingView(self);
                                    platform::NavigationController* navigation = self->navigationController();
                                    if (navigation && navigation->topScreen() == self) {
                                        navigation->popScreen(true);
                                    }
                                },
                                [self](const BackendError& error) {
                                    if (self) {
                                        removeLoadingView(self);
                                        showAlert(self, QStringLiteral("ERROR"), error, QStringLiteral("OK"));
                                    }
                                });
                        });
}
