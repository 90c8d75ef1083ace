/*
 * Connects managers to TunnelPreferences and calls each completion synchronously with the store's
 * error text, which is empty on success. Loading all wraps every saved configuration in a new
 * shared manager.
 */
#include "platform/tunnel/TunnelProviderManager.h"

#include "platform/tunnel/TunnelPreferences.h"

namespace platform::tunnel {

void TunnelProviderManager::loadAllFromPreferences(const LoadAllCompletion& completion) {
    QString error;
    QList<std::shared_ptr<TunnelProviderManager>> managers;
    for (TunnelConfiguration& configuration : TunnelPreferences::loadAll(error))
        managers.append(
            std::shared_ptr<TunnelProviderManager>(new TunnelProviderManager(std::move(configuration))));
    // When the folder cannot be read, the list is empty and the error is set. Unreadable single
    // files are skipped without an error.
    completion(managers, error);
}

TunnelProviderManager::TunnelProviderManager() : configuration_(TunnelConfiguration::make()) {}

TunnelProviderManager::TunnelProviderManager(TunnelConfiguration configuration)
    : configuration_(std::move(configuration)) {}

void TunnelProviderManager::loadFromPreferences(const Completion& completion) {
    QString error;
    // When nothing is loaded, because the configuration was never saved or could not be read, the
    // current settings are kept and only the error is passed on.
    if (std::optional<TunnelConfiguration> saved = TunnelPreferences::load(identifier(), error))
        configuration_ = std::move(*saved);
    completion(error);
}

void TunnelProviderManager::saveToPreferences(const Completion& completion) {
    QString error;
    // The boolean result is dropped; the error text alone reports a failure.
    TunnelPreferences::save(configuration_, error);
    completion(error);
}

} // namespace platform::tunnel
