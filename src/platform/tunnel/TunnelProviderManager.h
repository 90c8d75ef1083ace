#pragma once

#include "platform/tunnel/TunnelConfiguration.h"
#include "platform/tunnel/TunnelConnection.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace platform::tunnel {

// One of the application's VPN configurations as the VPN preferences hold it, with the connection that runs
// it. A new manager is unsaved until saveToPreferences. Completions are called before the call returns, with
// an empty text on success or the error text. Main thread only.
class TunnelProviderManager {
public:
    using LoadAllCompletion = std::function<void(
        const QList<std::shared_ptr<TunnelProviderManager>>& managers, const QString& error)>;
    using Completion = std::function<void(const QString& error)>;

    // Every saved configuration of the application, oldest first.
    static void loadAllFromPreferences(const LoadAllCompletion& completion);

    // A new configuration, not saved yet.
    TunnelProviderManager();

    // Replaces this manager's settings with the saved ones; a manager never saved keeps its own.
    void loadFromPreferences(const Completion& completion);
    void saveToPreferences(const Completion& completion);

    QString identifier() const { return configuration_.identifier; }
    const std::optional<TunnelProviderProtocol>& protocolConfiguration() const {
        return configuration_.protocolConfiguration;
    }
    void setProtocolConfiguration(TunnelProviderProtocol protocol) {
        configuration_.protocolConfiguration = std::move(protocol);
    }
    QString localizedDescription() const { return configuration_.localizedDescription; }
    void setLocalizedDescription(const QString& description) {
        configuration_.localizedDescription = description;
    }
    bool isEnabled() const { return configuration_.enabled; }
    void setEnabled(bool enabled) { configuration_.enabled = enabled; }

    TunnelConnection& connection() const { return TunnelConnection::forConfiguration(identifier()); }

private:
    explicit TunnelProviderManager(TunnelConfiguration configuration);

    TunnelConfiguration configuration_;
};

} // namespace platform::tunnel
