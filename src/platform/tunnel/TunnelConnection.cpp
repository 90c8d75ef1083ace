/*
 * Runs each saved configuration's tunnel provider as a child process and tracks the state it
 * reports. forConfiguration keeps one connection per identifier in a process-wide map and, on its
 * first call, registers endAll to run at application teardown. startVPNTunnel loads the saved
 * configuration, launches the program named in the defaults, writes one JSON hand-over to its
 * standard input and closes it. readStatusLines turns output lines into statuses, and the
 * process's exit resets the connection to Disconnected. Every status change goes through
 * setStatus, which notifies both the connection's own observers and the shared TunnelStatusCenter.
 */
#include "platform/tunnel/TunnelConnection.h"

#include "platform/Log.h"
#include "platform/Profile.h"
#include "platform/UserDefaults.h"
#include "platform/tunnel/TunnelPreferences.h"
#include "platform/tunnel/TunnelStatusCenter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <csignal>
#include <map>
#include <memory>
#include <sys/prctl.h>

namespace platform::tunnel {

std::optional<TunnelStatus> statusOfProviderLine(const QByteArray& line) {
    static const std::map<QByteArray, TunnelStatus> statuses{
        {"connecting", TunnelStatus::Connecting},
        {"connected", TunnelStatus::Connected},
        {"reasserting", TunnelStatus::Reasserting},
        {"disconnecting", TunnelStatus::Disconnecting},
    };
    // Trimming lets "connected\n" or " connected\r\n" match, but matching is case-sensitive, so
    // "Connected" gives nothing.
    const auto found = statuses.find(line.trimmed());
    return found == statuses.end() ? std::nullopt : std::optional(found->second);
}

namespace {

std::map<QString, std::unique_ptr<TunnelConnection>>& connections() {
    // Entries are never removed; the map owns every connection until static destruction.
    static std::map<QString, std::unique_ptr<TunnelConnection>> all;
    return all;
}

} // namespace

TunnelConnection& TunnelConnection::forConfiguration(const QString& configurationIdentifier) {
    // The lambda runs only on the first call, so endAll is registered once however many
    // connections are made.
    static const bool endedWithTheApplication = [] {
        qAddPostRoutine(endAll);
        return true;
    }();
    Q_UNUSED(endedWithTheApplication);
    // operator[] inserts an empty pointer for an unknown identifier, and that pointer is filled
    // just below.
    std::unique_ptr<TunnelConnection>& connection = connections()[configurationIdentifier];
    if (!connection)
        connection.reset(new TunnelConnection(configurationIdentifier));
    return *connection;
}

void TunnelConnection::endAll() {
    // One deadline covers all providers. If the first provider takes 1500 ms to end, the next is
    // waited on for at most 500 ms, and once the deadline has passed the rest get 0 ms.
    QDeadlineTimer deadline(quitGraceMilliseconds);
    // Every provider is asked to stop before any is waited on, so they all wind down at the same
    // time.
    for (auto& [identifier, connection] : connections())
        connection->stopVPNTunnel();
    for (auto& [identifier, connection] : connections()) {
        QProcess* provider = connection->provider_;
        if (!provider)
            continue;
        if (!provider->waitForFinished(int(deadline.remainingTime()))) {
            VLOG(QStringLiteral("The tunnel provider did not end within %1 ms of the quit; it is killed")
                     .arg(quitGraceMilliseconds));
            provider->kill();
            // After the kill, each provider gets up to another quitGraceMilliseconds to be reaped.
            provider->waitForFinished(quitGraceMilliseconds);
        }
    }
}

QString TunnelConnection::providerProgramKey(const QString& providerBundleIdentifier) {
    return QStringLiteral("TunnelProviders/") + providerBundleIdentifier;
}

TunnelConnection::TunnelConnection(QString configurationIdentifier)
    : identifier_(std::move(configurationIdentifier)) {}

bool TunnelConnection::startVPNTunnel(const QVariantMap& options, QString& error) {
    // Starting while the old provider is still ending is refused until its finished handler clears
    // provider_.
    if (provider_ && status_ == TunnelStatus::Disconnecting) {
        error = QStringLiteral("The VPN is still disconnecting; try again once it has");
        return false;
    }
    // A provider that is already running is kept, and this call's options are ignored:
    // startOptions keeps the ones it first started with.
    if (provider_)
        return true;
    std::optional<TunnelConfiguration> configuration = TunnelPreferences::load(identifier_, error);
    if (!configuration || !configuration->protocolConfiguration) {
        // load leaves error empty when no file exists, so this text covers a configuration that
        // was never saved. A read error keeps its own text.
        if (error.isEmpty())
            error = QStringLiteral("The VPN configuration has not been saved");
        return false;
    }
    if (!configuration->enabled) {
        error = QStringLiteral("The VPN configuration is not enabled");
        return false;
    }
    const QString key = providerProgramKey(configuration->protocolConfiguration->providerBundleIdentifier);
    // For a provider bundle identifier "a.b", the program's path is looked up under
    // "TunnelProviders/a.b".
    const QString program = UserDefaults::standard().string(key);
    if (program.isEmpty()) {
        error = QStringLiteral("No tunnel provider program is set up: set \"%1\" in the defaults to its path")
                    .arg(key);
        return false;
    }

    // The connection is the process object's parent, so the process object cannot outlive the
    // connection.
    auto* provider = new QProcess(this);
    provider->setProgram(program);
    // The provider's standard error goes to the application's own, while its standard output is
    // kept for status lines.
    provider->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The tunnel lives as long as the application: one that is killed asks its provider to stop as well,
    // as closing it does, instead of leaving a tunnel no one controls.
    provider->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    provider->start(QIODevice::ReadWrite);
    // On failure the process is deleted at once, because no signal is connected yet and provider_
    // is not set.
    if (!provider->waitForStarted()) {
        error = QStringLiteral("The tunnel provider %1 cannot be started: %2")
                    .arg(program, provider->errorString());
        delete provider;
        return false;
    }
    provider_ = provider;
    startOptions_ = options;
    connect(provider, &QProcess::readyReadStandardOutput, this, &TunnelConnection::readStatusLines);
    // Remaining output is read first so final lines are handled. The process is deleted later
    // because it is still inside its own signal. provider_ is cleared before Disconnected is
    // emitted, so an observer can start the tunnel again straight away.
    connect(provider, &QProcess::finished, this, [this, provider] {
        readStatusLines();
        provider->deleteLater();
        provider_ = nullptr;
        startOptions_.clear();
        setStatus(TunnelStatus::Disconnected);
    });
    const QJsonObject handOver{
        {QStringLiteral("configuration"), configuration->toJson()},
        {QStringLiteral("options"), QJsonObject::fromVariantMap(options)},
        {QStringLiteral("profileFolder"), Profile::folder()},
    };
    // The hand-over is written in one piece. Closing the write channel then gives the provider
    // end-of-input.
    provider->write(QJsonDocument(handOver).toJson(QJsonDocument::Compact));
    provider->closeWriteChannel();
    // Connecting is set before the provider has reported anything.
    setStatus(TunnelStatus::Connecting);
    return true;
}

void TunnelConnection::stopVPNTunnel() {
    // A second stop while disconnecting sends no second SIGTERM and starts no second timer.
    if (!provider_ || status_ == TunnelStatus::Disconnecting)
        return;
    setStatus(TunnelStatus::Disconnecting);
    provider_->terminate();
    // The provider is the timer's context, so the kill is dropped when the process object is
    // deleted first. The captured QPointer also guards the call.
    QTimer::singleShot(stopGraceMilliseconds, provider_, [provider = provider_] {
        if (provider)
            provider->kill();
    });
}

void TunnelConnection::setStatus(TunnelStatus status) {
    // An equal status emits nothing, so repeated "connected" lines notify only once.
    if (status == status_)
        return;
    status_ = status;
    emit statusChanged(status);
    // The center passes only the identifier; observers read status() themselves.
    emit TunnelStatusCenter::shared().statusDidChange(identifier_);
}

void TunnelConnection::readStatusLines() {
    if (!provider_)
        return;
    // Only complete lines are consumed; a partial line waits for the next readyRead.
    while (provider_->canReadLine()) {
        const std::optional<TunnelStatus> status = statusOfProviderLine(provider_->readLine());
        // Once asked to stop, the tunnel only goes down.
        if (status && status_ != TunnelStatus::Disconnecting)
            setStatus(*status);
    }
}

} // namespace platform::tunnel
