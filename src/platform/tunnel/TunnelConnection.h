#pragma once

#include "platform/tunnel/TunnelStatus.h"

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QVariantMap>

namespace platform::tunnel {

// The running side of one saved configuration. Starting runs the provider program set up for the
// configuration's provider bundle identifier, with no arguments, and hands it on standard input one JSON
// object: "configuration" (the saved configuration, with the keychain reference of its password), "options"
// (the start options) and "profileFolder" (where the app group's defaults live). Secrets never go on its
// command line or into its environment. The provider reports its state as lines on standard output
// ("connecting", "connected", "reasserting", "disconnecting"); its exit means disconnected. Stopping asks it
// to end (SIGTERM) and ends it when it has not after a grace period; quitting waits a shorter one (endAll).
//
// One connection per configuration for the life of the process, shared by every manager of it. Main thread
// only.
class TunnelConnection : public QObject {
    Q_OBJECT
public:
    static TunnelConnection& forConfiguration(const QString& configurationIdentifier);

    // The standard defaults key that holds the provider program's path for a provider bundle identifier.
    static QString providerProgramKey(const QString& providerBundleIdentifier);

    TunnelStatus status() const { return status_; }
    // The options the running provider was started with; empty while none runs.
    const QVariantMap& startOptions() const { return startOptions_; }

    // Starts the provider of the saved configuration with the options. True when the provider runs (also
    // when it already did); else false with the reason in error (also while a stopped provider is ending).
    bool startVPNTunnel(const QVariantMap& options, QString& error);
    void stopVPNTunnel();

    // How long a stopped provider may take to end before it is killed.
    static constexpr int stopGraceMilliseconds = 5000;
    // As the application quits, the providers still running are asked to stop and all of them together get
    // this long to end (whatever is left of their stop grace, at most) before they are killed, so a provider
    // takes its tunnel down and quitting stays quick. Runs by itself while the application object is being
    // destroyed.
    static constexpr int quitGraceMilliseconds = 2000;
    static void endAll();

signals:
    void statusChanged(platform::tunnel::TunnelStatus status);

private:
    explicit TunnelConnection(QString configurationIdentifier);

    void setStatus(TunnelStatus status);
    void readStatusLines();

    QString identifier_;
    TunnelStatus status_ = TunnelStatus::Disconnected;
    QPointer<QProcess> provider_;
    QVariantMap startOptions_;
};

} // namespace platform::tunnel
