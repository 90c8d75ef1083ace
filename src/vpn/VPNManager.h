#pragma once

#include "platform/tunnel/TunnelProviderManager.h"
#include "vpn/VPNManagerDelegate.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

// Configures, starts and stops the VPN tunnel for the room being entered and tells its delegate when the
// tunnel is connected or disconnected. The lobby screen and the in-room screen each make and keep their own.
// Main thread only.
class VPNManager {
public:
    // Receives an empty text on success, else the error text.
    using Callback = std::function<void(const QString& error)>;

    // This system's interface with the tunnel provider.
    static const QString providerBundleIdentifier; // "com.quellorin.veltrano.vpnprovider"
    static const QString localizedDescription;     // "Veltrano VPN"
    static const QString
        configurationFileKey; // "com.quellorin.veltrano.vpn-configuration-key.configuration-file"
    // The start options' keys: the prefix "com.quellorin.veltrano.vpn-configuration-key." and a suffix.
    static QString optionKey(const char* suffix);
    // The server host whose prefix selects the production OpenVPN profile.
    static const QString productionServerPrefix;

    // The VPN server's host for the whole class, from the backend's address look-up.
    static QString VPNServerAddress();
    static void setVPNServerAddress(const QString& address);

    // Observes the tunnel's status and disconnects when the application is about to quit.
    VPNManager();
    ~VPNManager();
    VPNManager(const VPNManager&) = delete;
    VPNManager& operator=(const VPNManager&) = delete;

    // Takes the first saved configuration (or a new one), writes the start options and the tunnel protocol
    // for the room and saves it. Credentials are the account session's credentials dictionary; chatID is the
    // room's identifier, or the PocketMine server's for a PocketMine room; serverType 0 for a hosted world, 1
    // for a PocketMine server.
    void configureVPNWithCredentials(const QVariantMap& credentials, const QString& hub, qint64 chatID,
                                     qint64 serverType, const QString& serverAddress, qint64 serverPort,
                                     const Callback& callback);
    // The tunnel protocol for the account and hub; nothing (logged) when the OpenVPN profile is missing.
    std::optional<platform::tunnel::TunnelProviderProtocol>
    configureVPNProtocol(const QVariantMap& credentials, const QString& hub) const;
    // Starts the tunnel with the options of the last configuration; needs a configuration made on this
    // manager first. A tunnel still running (or going down) with other options, another room's, is stopped
    // first and the callback waits until the new one has started. A tunnel already up (or on its way up)
    // with these options is kept: after the callback, which may set the delegate, the delegate learns its
    // state as if it had just changed. The callback must not release the manager.
    void connect(const Callback& callback);
    void disconnect();
    bool isConnected() const;

    const std::shared_ptr<platform::tunnel::TunnelProviderManager>& manager() const { return manager_; }
    const QVariantMap& options() const { return options_; }
    const QMetaObject::Connection& vpnObserver() const { return vpnObserver_; }
    // Null once a delegate that is a QObject is gone.
    VPNManagerDelegate* delegate() const;
    void setDelegate(VPNManagerDelegate* delegate);

private:
    void statusDidChange();
    void start(const Callback& callback);

    std::shared_ptr<platform::tunnel::TunnelProviderManager> manager_;
    QVariantMap options_;
    QMetaObject::Connection vpnObserver_;
    QMetaObject::Connection quitObserver_;
    // Waits for another room's tunnel to go down before this manager's starts.
    QMetaObject::Connection restartObserver_;
    VPNManagerDelegate* delegate_ = nullptr;
    // Set for a delegate that is a QObject, which is then held weakly.
    QPointer<QObject> delegateObject_;
    bool delegateIsObject_ = false;
};
