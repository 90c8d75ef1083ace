/*
 * Holds the process's choice between the development and live VPN server, together with the
 * resolved backend address, all guarded by one mutex so callers on any thread read whole field
 * values. retrieve() drives the state: it resolves the backend host, stores the address, then
 * switches mode by comparing that address with the development backend's address. A new object
 * starts in the live configuration.
 */
#include "backend/NetworkConfiguration.h"

#include "backend/BackendSettings.h"
#include "backend/HostAddress.h"

#include <QMutexLocker>

NetworkConfiguration& NetworkConfiguration::defaultConfiguration() {
    static NetworkConfiguration configuration;
    return configuration;
}

NetworkConfiguration::NetworkConfiguration() {
    switchToLiveConfiguration();
}

bool NetworkConfiguration::isDev() const {
    QMutexLocker lock(&mutex_);
    return isDev_;
}

QString NetworkConfiguration::vpnServer() const {
    QMutexLocker lock(&mutex_);
    return vpnServer_;
}

QString NetworkConfiguration::address() const {
    QMutexLocker lock(&mutex_);
    return address_;
}

void NetworkConfiguration::setAddress(const QString& address) {
    QMutexLocker lock(&mutex_);
    address_ = address;
}

void NetworkConfiguration::switchToDevConfiguration() {
    // The setting is read before locking, so the mutex is never held across the settings call.
    const QString server = BackendSettings::devVpnServer();
    QMutexLocker lock(&mutex_);
    isDev_ = true;
    vpnServer_ = server;
}

void NetworkConfiguration::switchToLiveConfiguration() {
    const QString server = BackendSettings::liveVpnServer();
    QMutexLocker lock(&mutex_);
    isDev_ = false;
    vpnServer_ = server;
}

std::optional<QString> NetworkConfiguration::getAddressForHost(const QString& hostName) {
    return firstIPv4Address(hostName);
}

void NetworkConfiguration::retrieve() {
    // A failed look-up becomes an empty address, which is still stored and then leads to the live
    // configuration.
    const QString resolved = getAddressForHost(BackendSettings::backendHostName()).value_or(QString());
    // The address and the mode are set under separate locks, so a reader in between sees the new
    // address with the previous mode.
    setAddress(resolved);
    // The empty check keeps an unresolved host from matching an empty development address.
    if (!resolved.isEmpty() && resolved == BackendSettings::devBackendAddress())
        switchToDevConfiguration();
    else
        switchToLiveConfiguration();
}
