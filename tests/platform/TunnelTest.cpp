/*
 * Tests tunnel settings and the provider process that carries a tunnel, using a fake provider
 * whose behaviour each test scripts. The fixture makes one application object and a temporary
 * profile for the suite. Before each test it clears the preferences folder and has the provider
 * record its input. Configurations are saved and loaded through TunnelProviderManager and started
 * and stopped through its TunnelConnection. Status changes are watched on the connection and on
 * the shared TunnelStatusCenter. The last tests cover quitting, a killed application and starts
 * that cannot run.
 */
#include "platform/Profile.h"
#include "platform/UserDefaults.h"
#include "platform/tunnel/TunnelPreferences.h"
#include "platform/tunnel/TunnelProviderManager.h"
#include "platform/tunnel/TunnelStatusCenter.h"
#include "support/FakeTunnelProvider.h"
#include "support/TemporaryProfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace platform::tunnel;
using testsupport::FakeTunnelProvider;

const QString bundle = QStringLiteral("app.veltrano.tests.provider");
const QByteArray password = "s3cret-password-for-the-tunnel";
const QString token = QStringLiteral("token-5f0c2d8e");

// Keeps only the permission bits; a failed stat leaves the zeroed structure, so the result is then
// 0.
mode_t modeOf(const QString& path) {
    struct stat info {};
    ::stat(path.toLocal8Bit().constData(), &info);
    return info.st_mode & 0777;
}

class TunnelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Static because QCoreApplication keeps references to argc and argv for as long as it
        // lives.
        static int argc = 1;
        static char name[] = "platform_tests";
        static char* argv[] = {name, nullptr};
        // Only one application object may exist, and another suite may already have made it.
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        testsupport::useTemporaryProfile();
    }

    void SetUp() override {
        // Each test starts with no saved configurations.
        QDir(TunnelPreferences::folder()).removeRecursively();
        FakeTunnelProvider::setUpFor(bundle);
        FakeTunnelProvider::script("");
        FakeTunnelProvider::recordInputTo(recordFolder.filePath(QStringLiteral("input.json")));
    }

    void TearDown() override { qunsetenv("VELTRANO_FAKE_TUNNEL_RECORD"); }

    // A saved, enabled configuration of the test provider.
    static std::shared_ptr<TunnelProviderManager> savedManager() {
        auto manager = std::make_shared<TunnelProviderManager>();
        TunnelProviderProtocol protocol;
        protocol.providerBundleIdentifier = bundle;
        protocol.serverAddress = QStringLiteral("203.0.113.20");
        protocol.username = QStringLiteral("player_1@hub");
        protocol.passwordReference = password;
        protocol.providerConfiguration.insert(QStringLiteral("configuration-file"), "client\nremote x\n");
        protocol.disconnectOnSleep = false;
        manager->setProtocolConfiguration(protocol);
        manager->setLocalizedDescription(QStringLiteral("Test VPN"));
        manager->setEnabled(true);
        // The initial text tells an uncalled callback apart from a successful save, which passes
        // an empty error.
        QString error = QStringLiteral("not called");
        manager->saveToPreferences([&](const QString& e) { error = e; });
        EXPECT_EQ(error, QString());
        return manager;
    }

    static QString start(TunnelProviderManager& manager) {
        QString error;
        // The user token goes as a start option; an empty error means the start was accepted.
        manager.connection().startVPNTunnel({{QStringLiteral("user-token"), token}}, error);
        return error;
    }

    static bool waitFor(TunnelConnection& connection, TunnelStatus status) {
        // Polls through the event loop for up to 20 seconds for the given status.
        return QTest::qWaitFor([&] { return connection.status() == status; }, 20000);
    }

    QTemporaryDir recordFolder;
};

TEST_F(TunnelTest, ConfigurationsAreOwnerOnlyFilesAndLoadOldestFirst) {
    const auto first = savedManager();
    const auto second = savedManager();
    QFile stray(TunnelPreferences::folder() + QStringLiteral("/stray.json"));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.write("{not json");
    stray.close();
    // A folder left open by someone else is put back to owner-only.
    QFile::setPermissions(TunnelPreferences::folder(), QFile::Permissions(0x7777));

    QList<std::shared_ptr<TunnelProviderManager>> loaded;
    QString error = QStringLiteral("not called");
    TunnelProviderManager::loadAllFromPreferences([&](const auto& managers, const QString& e) {
        loaded = managers;
        error = e;
    });
    EXPECT_EQ(error, QString());
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_EQ(loaded[0]->identifier(), first->identifier());
    EXPECT_EQ(loaded[1]->identifier(), second->identifier());
    EXPECT_EQ(loaded[0]->protocolConfiguration(), first->protocolConfiguration());
    EXPECT_EQ(loaded[0]->localizedDescription(), QStringLiteral("Test VPN"));
    EXPECT_TRUE(loaded[0]->isEnabled());
    EXPECT_TRUE(stray.exists()) << "an unreadable file is skipped, not removed";

    // The load put the folder back to 0700. Each saved configuration, whose name has a dash unlike
    // stray.json, is 0600.
    EXPECT_EQ(modeOf(TunnelPreferences::folder()), mode_t(0700));
    for (const QFileInfo& file : QDir(TunnelPreferences::folder()).entryInfoList({"*-*.json"}, QDir::Files))
        EXPECT_EQ(modeOf(file.filePath()), mode_t(0600)) << file.fileName().toStdString();
}

TEST_F(TunnelTest, ReloadingGivesTheSavedSettingsAndANewManagerKeepsItsOwn) {
    const auto saved = savedManager();
    // The unsaved change is dropped by reloading what is on disk.
    saved->setLocalizedDescription(QStringLiteral("changed, not saved"));
    saved->loadFromPreferences([](const QString& error) { EXPECT_EQ(error, QString()); });
    EXPECT_EQ(saved->localizedDescription(), QStringLiteral("Test VPN"));

    // A manager never saved has nothing to load, so it keeps its own description.
    TunnelProviderManager fresh;
    fresh.setLocalizedDescription(QStringLiteral("mine"));
    fresh.loadFromPreferences([](const QString& error) { EXPECT_EQ(error, QString()); });
    EXPECT_EQ(fresh.localizedDescription(), QStringLiteral("mine"));
}

TEST_F(TunnelTest, TheProviderGetsEverythingOnStandardInputAndReportsItsStatus) {
    const auto manager = savedManager();
    TunnelConnection& connection = manager->connection();
    QSignalSpy notified(&TunnelStatusCenter::shared(), &TunnelStatusCenter::statusDidChange);
    QSignalSpy changes(&connection, &TunnelConnection::statusChanged);

    ASSERT_EQ(start(*manager), QString());
    ASSERT_TRUE(waitFor(connection, TunnelStatus::Connected));

    const std::optional<pid_t> pid = FakeTunnelProvider::runningPid();
    ASSERT_TRUE(pid);
    // Neither the provider's command line nor its environment may reveal the password, its base64
    // form or the user token.
    for (const char* file : {"cmdline", "environ"}) {
        const QByteArray text = FakeTunnelProvider::procFile(*pid, file);
        EXPECT_FALSE(text.isEmpty()) << file;
        EXPECT_FALSE(text.contains(password)) << file;
        EXPECT_FALSE(text.contains(password.toBase64())) << file;
        EXPECT_FALSE(text.contains(token.toUtf8())) << file;
    }
    // The command line is the program path alone, ended by its null separator.
    EXPECT_EQ(FakeTunnelProvider::procFile(*pid, "cmdline"),
              QByteArray(VELTRANO_FAKE_TUNNEL_PROVIDER) + '\0');

    QFile input(recordFolder.filePath(QStringLiteral("input.json")));
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    // The recorded standard input holds the options, the whole configuration with the password in
    // base64, and the profile folder.
    const QJsonObject handOver = QJsonDocument::fromJson(input.readAll()).object();
    EXPECT_EQ(handOver["options"].toObject()["user-token"].toString(), token);
    const QJsonObject protocol = handOver["configuration"].toObject()["protocolConfiguration"].toObject();
    EXPECT_EQ(QByteArray::fromBase64(protocol["passwordReference"].toString().toLatin1()), password);
    EXPECT_EQ(handOver["profileFolder"].toString(), platform::Profile::folder());

    connection.stopVPNTunnel();
    // A start while the stop is still under way is refused with this text.
    EXPECT_EQ(start(*manager), QStringLiteral("The VPN is still disconnecting; try again once it has"));
    ASSERT_TRUE(waitFor(connection, TunnelStatus::Disconnected));
    QList<TunnelStatus> seen;
    for (const QList<QVariant>& change : changes)
        seen.append(change[0].value<TunnelStatus>());
    // The connection passes through exactly these four states, and the status center saw each
    // change under this manager's identifier.
    EXPECT_EQ(seen, (QList<TunnelStatus>{TunnelStatus::Connecting, TunnelStatus::Connected,
                                         TunnelStatus::Disconnecting, TunnelStatus::Disconnected}));
    EXPECT_EQ(notified.size(), 4);
    EXPECT_EQ(notified[0][0].toString(), manager->identifier());
}

TEST_F(TunnelTest, AFailingProviderLeavesItsErrorInTheAppGroupAndDisconnects) {
    FakeTunnelProvider::script("connecting,error=The tunnel could not reach the server,exit=1");
    const auto manager = savedManager();
    ASSERT_EQ(start(*manager), QString());
    ASSERT_TRUE(waitFor(manager->connection(), TunnelStatus::Disconnected));
    // The provider's error is read from the shared group suite under the provider error key.
    EXPECT_EQ(platform::UserDefaults(QStringLiteral("group.com.quellorin.veltrano"))
                  .string(QStringLiteral("com.quellorin.veltrano.vpnprovider.error.mcpe-error")),
              QStringLiteral("The tunnel could not reach the server"));
    // A connection that ended can start again.
    FakeTunnelProvider::script("");
    ASSERT_EQ(start(*manager), QString());
    ASSERT_TRUE(waitFor(manager->connection(), TunnelStatus::Connected));
    manager->connection().stopVPNTunnel();
    ASSERT_TRUE(waitFor(manager->connection(), TunnelStatus::Disconnected));
}

// True once the process has ended (gone, or a zombie no one reaps).
bool hasEnded(pid_t pid) {
    const QByteArray stat = FakeTunnelProvider::procFile(pid, "stat");
    // In the proc stat file the state letter follows the command name's closing ')' and a space.
    // The last ')' is used since the name itself may hold one. An empty read means the process is
    // gone.
    return stat.isEmpty() || stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z";
}

// As the application quits, a provider gets what is left of the quit's bound to take its tunnel down; one
// that takes longer is killed at the bound.
TEST_F(TunnelTest, AtQuitTheProviderGetsItsGraceToEndAndIsKilledPastIt) {
    struct Case {
        const char* script;
        bool takenDown;
    };
    // The first provider finishes its sleep within the grace and writes its error. The second is
    // still asleep at the bound and is killed, so it leaves no error.
    const Case cases[] = {
        {"connected,wait,sleep=600,error=taken down,exit=0", true},
        {"connected,wait,sleep=20000,error=taken down,exit=0", false},
    };
    platform::UserDefaults group(QStringLiteral("group.com.quellorin.veltrano"));
    const QString errorKey = QStringLiteral("com.quellorin.veltrano.vpnprovider.error.mcpe-error");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Cleared so each case sees only its own provider's error.
        group.remove(errorKey);
        FakeTunnelProvider::script(c.script);
        const auto manager = savedManager();
        ASSERT_EQ(start(*manager), QString());
        ASSERT_TRUE(waitFor(manager->connection(), TunnelStatus::Connected));
        const std::optional<pid_t> provider = FakeTunnelProvider::runningPid();
        ASSERT_TRUE(provider);

        QElapsedTimer quitting;
        quitting.start();
        TunnelConnection::endAll();
        // In either case endAll returns within the grace plus a second of slack.
        EXPECT_LT(quitting.elapsed(), TunnelConnection::quitGraceMilliseconds + 1000);
        EXPECT_EQ(platform::UserDefaults(QStringLiteral("group.com.quellorin.veltrano")).string(errorKey),
                  c.takenDown ? QStringLiteral("taken down") : QString());
        EXPECT_TRUE(hasEnded(*provider));
        // Lets events queued by the ended connection run before the next case.
        QCoreApplication::processEvents();
    }
}

TEST_F(TunnelTest, AnApplicationThatIsKilledTakesItsProviderDownWithIt) {
    const auto manager = savedManager();
    int channel[2];
    // The child sends its provider's pid back through this pipe.
    ASSERT_EQ(::pipe(channel), 0);
    // The child plays the application: it starts the tunnel, reports its provider and waits to be killed.
    const pid_t application = ::fork();
    ASSERT_GE(application, 0);
    if (application == 0) {
        ::close(channel[0]);
        pid_t provider = 0;
        if (start(*manager).isEmpty() && waitFor(manager->connection(), TunnelStatus::Connected))
            provider = FakeTunnelProvider::runningPid().value_or(0);
        // A pid of 0 tells the parent that the start or the connect failed.
        [[maybe_unused]] const auto written = ::write(channel[1], &provider, sizeof provider);
        ::pause();
        ::_exit(0);
    }
    ::close(channel[1]);
    pid_t provider = 0;
    const auto read = ::read(channel[0], &provider, sizeof provider);
    ::close(channel[0]);
    ::kill(application, SIGKILL);
    ::waitpid(application, nullptr, 0);
    // Checked only after the child is killed and reaped, so a failing check leaves no child
    // behind.
    ASSERT_EQ(read, static_cast<ssize_t>(sizeof provider));
    ASSERT_GT(provider, 0);
    // With the application gone by SIGKILL, the provider must end on its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasEnded(provider); }, 10000));
    // A provider still running is killed so it does not outlive the test.
    if (!hasEnded(provider))
        ::kill(provider, SIGKILL);
}

TEST_F(TunnelTest, AStartThatCannotRunSaysWhy) {
    TunnelProviderManager unsaved;
    EXPECT_EQ(start(unsaved), QStringLiteral("The VPN configuration has not been saved"));

    const auto disabled = savedManager();
    disabled->setEnabled(false);
    disabled->saveToPreferences([](const QString&) {});
    EXPECT_EQ(start(*disabled), QStringLiteral("The VPN configuration is not enabled"));

    const auto manager = savedManager();
    // With no provider program set for the bundle, the error names the missing key.
    platform::UserDefaults::standard().remove(TunnelConnection::providerProgramKey(bundle));
    EXPECT_TRUE(start(*manager).contains(TunnelConnection::providerProgramKey(bundle)));

    platform::UserDefaults::standard().setValue(TunnelConnection::providerProgramKey(bundle),
                                                QStringLiteral("/nonexistent/provider"));
    EXPECT_TRUE(start(*manager).contains(QStringLiteral("/nonexistent/provider")));
    // A start that failed leaves the connection disconnected.
    EXPECT_EQ(manager->connection().status(), TunnelStatus::Disconnected);
}

} // namespace
