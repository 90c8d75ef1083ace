#pragma once

#include <QMutex>
#include <QString>
#include <optional>

// Which VPN server the application talks to: the development or the live one. The server addresses, the
// backend host name and the address that marks the development backend come from BackendSettings.
class NetworkConfiguration {
public:
    // The process-wide configuration, made once (thread-safe) and switched to the live configuration.
    static NetworkConfiguration& defaultConfiguration();

    NetworkConfiguration();

    bool isDev() const;
    QString vpnServer() const;
    QString address() const;
    void setAddress(const QString& address);

    void switchToDevConfiguration();
    void switchToLiveConfiguration();

    // The host's first IPv4 address in dotted text, or nothing when the name does not resolve.
    static std::optional<QString> getAddressForHost(const QString& hostName);

    // Resolves the backend host name into address, then picks the development configuration when that is the
    // development backend's address, else the live one.
    void retrieve();

private:
    mutable QMutex mutex_;
    bool isDev_ = false;
    QString vpnServer_;
    QString address_;
};
