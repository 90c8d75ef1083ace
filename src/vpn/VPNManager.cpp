/*
 * Prepares the tunnel configuration for a room, starts and stops the tunnel, and passes its
 * connected and disconnected states on to a delegate. configureVPNWithCredentials loads or creates
 * the saved tunnel manager, records the start options and saves the protocol. connect then reuses
 * manager_ and options_, so it needs a configuration made on the same instance first. Status
 * changes from the shared status center arrive in statusDidChange, which reads the tunnel's
 * current status. When another room's tunnel is still up, connect stops it and restartObserver_
 * starts this one once that tunnel reports Disconnected.
 */
#include "vpn/VPNManager.h"

#include "backend/AuthenticationManager.h"
#include "backend/ChatAPIHandler.h"
#include "platform/Log.h"
#include "platform/tunnel/TunnelStatusCenter.h"
#include "vpn/MCPECommsHandler.h"

#include <QCoreApplication>
#include <QFile>

using platform::tunnel::TunnelProviderManager;
using platform::tunnel::TunnelProviderProtocol;
using platform::tunnel::TunnelStatus;

const QString VPNManager::providerBundleIdentifier = QStringLiteral("com.quellorin.veltrano.vpnprovider");
const QString VPNManager::localizedDescription = QStringLiteral("Veltrano VPN");
const QString VPNManager::configurationFileKey =
    QStringLiteral("com.quellorin.veltrano.vpn-configuration-key.configuration-file");
const QString VPNManager::productionServerPrefix = QStringLiteral("vpn.veltrano.app");

namespace {

// A function-local static, so every manager and the profile choice read the same address.
QString& serverAddress() {
    static QString address;
    return address;
}

// The OpenVPN profile for the VPN server: production for the production servers, development otherwise.
std::optional<QByteArray> openVPNProfile() {
    // Only the start of the address is compared, so any host that begins with
    // productionServerPrefix gets the production profile.
    const QString name = VPNManager::VPNServerAddress().startsWith(VPNManager::productionServerPrefix)
                             ? QStringLiteral("softether_openvpn_remote_access_l3_prod")
                             : QStringLiteral("softether_openvpn_remote_access_l3_dev");
    // The profile is read from the application's compiled-in Qt resources, not from the file
    // system.
    QFile profile(QStringLiteral(":/vpn/%1.ovpn").arg(name));
    if (!profile.open(QIODevice::ReadOnly)) {
        VLOG(QStringLiteral("The OpenVPN profile %1.ovpn is missing").arg(name));
        // configureVPNWithCredentials reports this nullopt to its callback as a missing VPN
        // profile.
        return std::nullopt;
    }
    return profile.readAll();
}

QString text(const QVariantMap& credentials, const QString& key) {
    // A missing key gives an empty string, because an invalid QVariant converts to an empty
    // QString.
    return credentials.value(key).toString();
}

} // namespace

QString VPNManager::optionKey(const char* suffix) {
    return QStringLiteral("com.quellorin.veltrano.vpn-configuration-key.") + QLatin1String(suffix);
}

QString VPNManager::VPNServerAddress() {
    return serverAddress();
}

void VPNManager::setVPNServerAddress(const QString& address) {
    serverAddress() = address;
}

// The lambdas capture this, which is why the destructor disconnects every observer.
VPNManager::VPNManager() {
    vpnObserver_ = QObject::connect(&platform::tunnel::TunnelStatusCenter::shared(),
                                    &platform::tunnel::TunnelStatusCenter::statusDidChange,
                                    [this] { statusDidChange(); });
    // With no application object at construction no quit observer is made, so quitting then leaves
    // this manager's tunnel alone.
    if (QCoreApplication* application = QCoreApplication::instance())
        quitObserver_ =
            QObject::connect(application, &QCoreApplication::aboutToQuit, [this] { disconnect(); });
}

// Disconnecting keeps the status center, the application and a pending restart from calling into a
// destroyed manager. Disconnecting a connection that was never made does nothing.
VPNManager::~VPNManager() {
    QObject::disconnect(vpnObserver_);
    QObject::disconnect(quitObserver_);
    QObject::disconnect(restartObserver_);
}

void VPNManager::configureVPNWithCredentials(const QVariantMap& credentials, const QString& hub,
                                             qint64 chatID, qint64 serverType, const QString& serverAddress,
                                             qint64 serverPort, const Callback& callback) {
    VLOG(QStringLiteral("Configuration of VPN preferences"));
    QString error;
    // Each step stores its callback's error text in error, which is read right after the call. An
    // empty text lets the next step run; any other text ends the configuration through callback.
    // With no saved configuration a new manager is made; otherwise the first saved one is reused.
    TunnelProviderManager::loadAllFromPreferences(
        [&](const QList<std::shared_ptr<TunnelProviderManager>>& managers, const QString& loadError) {
            error = loadError;
            if (error.isEmpty())
                manager_ = managers.isEmpty() ? std::make_shared<TunnelProviderManager>() : managers.first();
        });
    // The chosen manager is loaded from preferences before anything in it is changed.
    if (error.isEmpty())
        manager_->loadFromPreferences([&](const QString& loadError) { error = loadError; });
    if (!error.isEmpty()) {
        callback(error);
        return;
    }

    // start passes these options to the tunnel, and connect compares them with a running tunnel's
    // start options to tell another room's tunnel from this one. ping-handler-mode is 0 when the
    // shared mode is joining, and 1 for idle or hosting.
    options_ = QVariantMap{
        {optionKey("backend-address"), ChatAPIHandler::sharedAPIClient().backendHost()},
        {optionKey("user-token"), text(credentials, AuthenticationManager::userTokenKey)},
        {optionKey("chat-identifier"), chatID},
        {optionKey("server-type"), serverType},
        {optionKey("source-address"), serverAddress},
        {optionKey("source-port"), serverPort},
        {optionKey("ping-handler-mode"),
         qint64(MCPECommsHandler::sharedInstance().mode() == MCPECommsHandler::joining ? 0 : 1)},
    };

    // The protocol carries only this keychain reference, so an account without one cannot be
    // configured.
    if (credentials.value(AuthenticationManager::passwordRefKey).toByteArray().isEmpty()) {
        callback(QStringLiteral("The account password is not in the keychain"));
        return;
    }
    // Built before manager_ is touched, so a missing profile leaves the loaded configuration
    // unchanged.
    std::optional<TunnelProviderProtocol> protocol = configureVPNProtocol(credentials, hub);
    if (!protocol) {
        callback(QStringLiteral("The VPN profile of the application is missing"));
        return;
    }
    // Only a successful save of these settings reaches the empty-text callback.
    manager_->setProtocolConfiguration(std::move(*protocol));
    manager_->setLocalizedDescription(localizedDescription);
    manager_->setEnabled(true);
    manager_->saveToPreferences([&](const QString& saveError) { error = saveError; });
    if (!error.isEmpty()) {
        VLOG(QStringLiteral("Failed to save VPN configuration due to error: %1").arg(error));
        callback(error);
        return;
    }
    VLOG(QStringLiteral("VPN preferences successfully saved"));
    callback(QString());
}

std::optional<TunnelProviderProtocol> VPNManager::configureVPNProtocol(const QVariantMap& credentials,
                                                                       const QString& hub) const {
    std::optional<QByteArray> profile = openVPNProfile();
    if (!profile)
        return std::nullopt;
    TunnelProviderProtocol protocol;
    protocol.providerBundleIdentifier = providerBundleIdentifier;
    protocol.serverAddress = VPNServerAddress();
    // The user id and the hub are joined with '@', and then every ':' in the whole text becomes
    // '_'. For example, user id G:1000 and hub a:b give G_1000@a_b.
    protocol.username = QString(text(credentials, AuthenticationManager::userIdKey) + QLatin1Char('@') + hub)
                            .replace(QLatin1Char(':'), QLatin1Char('_'));
    // The provider signs in with the account password, which it finds in the keychain by this reference: the
    // password itself never goes into the tunnel's file.
    protocol.passwordReference = credentials.value(AuthenticationManager::passwordRefKey).toByteArray();
    // The profile's bytes travel inside the provider configuration under configurationFileKey.
    protocol.providerConfiguration.insert(configurationFileKey, *profile);
    // The tunnel is kept up while the device sleeps.
    protocol.disconnectOnSleep = false;
    return protocol;
}

void VPNManager::connect(const Callback& callback) {
    VLOG(QStringLiteral("Establish VPN connection"));
    // Only configureVPNWithCredentials sets manager_, so a manager that was never configured fails
    // here.
    if (!manager_) {
        callback(QStringLiteral("The VPN has not been configured"));
        return;
    }
    QString error;
    // Reloaded from preferences before the connection's status and start options are read.
    manager_->loadFromPreferences([&](const QString& loadError) { error = loadError; });
    if (!error.isEmpty()) {
        callback(error);
        return;
    }
    platform::tunnel::TunnelConnection& connection = manager_->connection();
    // Examples: Connected with equal options goes straight to start. Connected with other options,
    // or Disconnecting with any options, stops the tunnel first. Disconnected always starts
    // directly, because otherRoom is then false.
    const bool goingDown = connection.status() == TunnelStatus::Disconnecting;
    const bool otherRoom =
        connection.status() != TunnelStatus::Disconnected && connection.startOptions() != options_;
    if (!goingDown && !otherRoom) {
        start(callback);
        return;
    }
    // Starting over a running tunnel would keep the options it was started with.
    VLOG(QStringLiteral("Stopping the VPN of another room first"));
    // Dropping any earlier wait keeps a single pending restart, so only the latest callback is
    // started and called.
    QObject::disconnect(restartObserver_);
    restartObserver_ = QObject::connect(&connection, &platform::tunnel::TunnelConnection::statusChanged,
                                        [this, callback](TunnelStatus status) {
                                            // In-between states such as Disconnecting are ignored;
                                            // only Disconnected starts the tunnel.
                                            if (status != TunnelStatus::Disconnected)
                                                return;
                                            // The observer is removed before start, so a later
                                            // Disconnected on this connection cannot start the
                                            // tunnel a second time.
                                            QObject::disconnect(restartObserver_);
                                            start(callback);
                                        });
    // The tunnel is stopped only after the observer is in place, so a Disconnected reported during
    // this call is not missed.
    connection.stopVPNTunnel();
}

void VPNManager::start(const Callback& callback) {
    platform::tunnel::TunnelConnection& connection = manager_->connection();
    // Read before startVPNTunnel, which may change the status.
    const bool alreadyRunning = connection.status() != TunnelStatus::Disconnected;
    QString error;
    connection.startVPNTunnel(options_, error);
    callback(error);
    // A tunnel that already ran for these options does not change state for this start: a connected one
    // would leave the delegate, which the completion sets, waiting for a change that never comes. It learns
    // the state the tunnel is in; one still on its way there tells it when it arrives.
    if (error.isEmpty() && alreadyRunning)
        statusDidChange();
}

// The quit observer also runs this. Without a configured manager there is nothing to stop.
void VPNManager::disconnect() {
    VLOG(QStringLiteral("Close VPN connection"));
    if (manager_)
        manager_->connection().stopVPNTunnel();
}

bool VPNManager::isConnected() const {
    // False before any configuration. Any status other than Connected, including one on its way
    // up, counts as not connected.
    return manager_ && manager_->connection().status() == TunnelStatus::Connected;
}

VPNManagerDelegate* VPNManager::delegate() const {
    // A delegate registered as a QObject is returned only while its QPointer is set. A plain
    // delegate is returned as stored, so it has to outlive its registration. A null delegate stays
    // null either way.
    return delegateIsObject_ && delegateObject_.isNull() ? nullptr : delegate_;
}

void VPNManager::setDelegate(VPNManagerDelegate* delegate) {
    delegate_ = delegate;
    // dynamic_cast works because the delegate class is polymorphic. A null delegate, or one that
    // is not a QObject, clears both the weak pointer and the flag.
    delegateObject_ = dynamic_cast<QObject*>(delegate);
    delegateIsObject_ = delegateObject_ != nullptr;
}

void VPNManager::statusDidChange() {
    // Without a manager the status is Invalid, which is logged but matches neither branch below.
    const TunnelStatus status = manager_ ? manager_->connection().status() : TunnelStatus::Invalid;
    VLOG(QStringLiteral("VPN Connection status: %1").arg(int(status)));
    // Read once through delegate(), so a QObject delegate that has been destroyed is skipped.
    VPNManagerDelegate* const told = delegate();
    if (!told)
        return;
    // Only Disconnected and Connected reach the delegate; every other status is only logged.
    if (status == TunnelStatus::Disconnected) {
        VLOG(QStringLiteral("Disconnected from the VPN"));
        told->disconnected();
    } else if (status == TunnelStatus::Connected) {
        VLOG(QStringLiteral("Connected to the VPN"));
        told->connected();
    }
}
