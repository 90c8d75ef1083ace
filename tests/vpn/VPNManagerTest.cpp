/*
 * Tests VPNManager, which builds a tunnel configuration from account credentials, saves it with
 * the tunnel preferences, starts and stops the tunnel through a scripted fake provider, and tells
 * a delegate about connection changes. The suite creates one QCoreApplication and sets the backend
 * host once. Each test then clears the saved tunnel preferences, resets the fake provider to an
 * empty script, sets the VPN server address and puts MCPECommsHandler in idle mode. configure must
 * come before connect, and connect before waiting for a status. waitFor polls the tunnel status
 * while Qt events run, and profile reads an expected configuration file from the resources.
 */
#include "vpn/VPNManager.h"

#include "backend/ChatAPIHandler.h"
#include "platform/UserDefaults.h"
#include "platform/tunnel/TunnelPreferences.h"
#include "support/FakeTunnelProvider.h"
#include "support/TemporaryProfile.h"
#include "vpn/MCPECommsHandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

using platform::tunnel::TunnelPreferences;
using platform::tunnel::TunnelProviderManager;
using platform::tunnel::TunnelStatus;
using testsupport::FakeTunnelProvider;

// Distinctive values, so the tests can search saved files and the provider process's command line
// and environment for them.
const QString password = QStringLiteral("AbcDefGhiJklMno0123456789abcdef0123456789abcdef");
const QString token = QStringLiteral("9c1e77d0a4b5f6e7");

// The references are byte arrays, as the saved protocol's passwordReference shows for
// PASSWORD_REF.
QVariantMap credentials() {
    return {{"USER_TOKEN", token},
            {"USER_ID", QStringLiteral("G:1234")},
            {"PASSWORD", password},
            {"PASSWORD_REF", QByteArray("ref:1")},
            {"SECRET", QStringLiteral("vlt")},
            {"SECRET_REF", QByteArray("ref:2")}};
}

// Counts each notification, so tests can check that each one comes exactly once.
struct RecordingDelegate : VPNManagerDelegate {
    void connected() override { ++connectedCalls; }
    void disconnected() override { ++disconnectedCalls; }
    int connectedCalls = 0;
    int disconnectedCalls = 0;
};

// A screen that only wants to hear of the connection.
struct ConnectedOnlyScreen : QObject, VPNManagerDelegate {
    // Only connected is overridden; the delegate test also checks that the manager's delegate()
    // reads null once this screen is destroyed.
    void connected() override { ++connectedCalls; }
    int connectedCalls = 0;
};

class VPNManagerTest : public ::testing::Test {
protected:
    // Runs once before the suite. argc and argv are static because QCoreApplication needs its
    // arguments to stay valid for its lifetime, and an existing instance is reused since only one
    // may exist.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "vpn_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        testsupport::useTemporaryProfile();
        // This host comes back as the backend-address start option.
        ChatAPIHandler::sharedAPIClient().setBackendHost(QStringLiteral("backend.example:8443"));
    }

    void SetUp() override {
        // Removing the saved preferences means each test starts with none; the count of one saved
        // manager and the first-of-two test depend on it.
        QDir(TunnelPreferences::folder()).removeRecursively();
        FakeTunnelProvider::setUpFor(VPNManager::providerBundleIdentifier);
        // Tests that set no script still reach Connected, as the quit and delegate tests show.
        FakeTunnelProvider::script("");
        VPNManager::setVPNServerAddress(QStringLiteral("vpn.veltrano.app.example"));
        // Idle is the mode for which ping-handler-mode becomes 1.
        MCPECommsHandler::sharedInstance().setMode(MCPECommsHandler::idle);
    }

    // The completion is checked right after the call returns, so it must run exactly once and
    // synchronously; "not called" is left if it never runs, while an empty string means success.
    static QString configure(VPNManager& vpn, const QString& hub = QStringLiteral("hub:42"),
                             qint64 chatID = 42, qint64 serverType = 0,
                             const QString& address = QStringLiteral("192.168.176.10"), qint64 port = 19132) {
        QString error = QStringLiteral("not called");
        int calls = 0;
        vpn.configureVPNWithCredentials(credentials(), hub, chatID, serverType, address, port,
                                        [&](const QString& e) {
                                            error = e;
                                            ++calls;
                                        });
        EXPECT_EQ(calls, 1);
        return error;
    }

    static QString connect(VPNManager& vpn) {
        QString error = QStringLiteral("not called");
        // Relies on the completion running before connect returns; otherwise "not called" comes
        // back.
        vpn.connect([&](const QString& e) { error = e; });
        return error;
    }

    static bool waitFor(VPNManager& vpn, TunnelStatus status) {
        // qWaitFor runs Qt events while it polls, so status changes that arrive through the event
        // loop are seen; it gives up after 20 seconds.
        return QTest::qWaitFor([&] { return vpn.manager()->connection().status() == status; }, 20000);
    }

    static QString profile(const char* kind) {
        QFile file(
            QStringLiteral(":/vpn/softether_openvpn_remote_access_l3_%1.ovpn").arg(QLatin1String(kind)));
        // An empty string comes back if the resource cannot be opened.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

TEST_F(VPNManagerTest, ConfigurationWritesTheStartOptionsAndTheTunnelProtocolAndSavesThem) {
    struct Case {
        qint64 mode;
        qint64 serverType;
        QString address;
        qint64 port;
        qint64 pingHandlerMode;
    };
    // Idle and hosting give ping-handler-mode 1, joining gives 0; the address and port are copied
    // into the source options as given.
    const Case cases[] = {
        {MCPECommsHandler::idle, 0, QStringLiteral("192.168.176.10"), 19132, 1},
        {MCPECommsHandler::hosting, 0, QStringLiteral("192.168.176.10"), 19120, 1},
        {MCPECommsHandler::joining, 1, QStringLiteral("10.1.2.3"), 19133, 0},
    };
    for (const Case& c : cases) {
        // The mode is set before each new manager is configured, and the options reflect it.
        MCPECommsHandler::sharedInstance().setMode(c.mode);
        VPNManager vpn;
        ASSERT_EQ(configure(vpn, QStringLiteral("7:42"), 42, c.serverType, c.address, c.port), QString());
        const QVariantMap expected{
            {VPNManager::optionKey("backend-address"), QStringLiteral("backend.example:8443")},
            {VPNManager::optionKey("user-token"), token},
            {VPNManager::optionKey("chat-identifier"), qint64(42)},
            {VPNManager::optionKey("server-type"), c.serverType},
            {VPNManager::optionKey("source-address"), c.address},
            {VPNManager::optionKey("source-port"), c.port},
            {VPNManager::optionKey("ping-handler-mode"), c.pingHandlerMode},
        };
        EXPECT_EQ(vpn.options(), expected) << "mode " << c.mode;
    }

    // What was saved is what the next manager loads.
    QList<std::shared_ptr<TunnelProviderManager>> saved;
    TunnelProviderManager::loadAllFromPreferences(
        [&](const auto& managers, const QString&) { saved = managers; });
    // Three managers configured but one saved, as configuring reuses the saved configuration.
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0]->localizedDescription(), QStringLiteral("Veltrano VPN"));
    EXPECT_TRUE(saved[0]->isEnabled());
    ASSERT_TRUE(saved[0]->protocolConfiguration());
    const auto& protocol = *saved[0]->protocolConfiguration();
    EXPECT_EQ(protocol.providerBundleIdentifier, QStringLiteral("com.quellorin.veltrano.vpnprovider"));
    EXPECT_EQ(protocol.serverAddress, QStringLiteral("vpn.veltrano.app.example"));
    // User id and hub each lose their colon to an underscore and are joined by "@": "G:1234" and
    // "7:42" give "G_1234@7_42".
    EXPECT_EQ(protocol.username, QStringLiteral("G_1234@7_42"));
    EXPECT_EQ(protocol.passwordReference, QByteArray("ref:1"))
        << "the keychain's reference, not the password";
    EXPECT_FALSE(protocol.disconnectOnSleep);
    EXPECT_EQ(protocol.providerConfiguration.keys(),
              QStringList{QStringLiteral("com.quellorin.veltrano.vpn-configuration-key.configuration-file")});
    // The file's text comes from the profile for the server address set in SetUp.
    EXPECT_EQ(QString::fromUtf8(protocol.providerConfiguration.first()), profile("prod"));
}

TEST_F(VPNManagerTest, TheTunnelFileHoldsOnlyTheKeychainReferenceOfThePassword) {
    VPNManager vpn;
    ASSERT_EQ(configure(vpn), QString());
    QDirIterator files(TunnelPreferences::folder(), QDir::Files);
    ASSERT_TRUE(files.hasNext());
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        EXPECT_FALSE(saved.contains(password.toUtf8()));
        // Both the raw and the base64 form of the password are searched for, in every file in the
        // folder.
        EXPECT_FALSE(saved.contains(password.toUtf8().toBase64()));
    }

    QVariantMap withoutReference = credentials();
    // A null value in place of the reference makes configuration fail with the message below.
    withoutReference.insert(QStringLiteral("PASSWORD_REF"), QVariant());
    QString error;
    vpn.configureVPNWithCredentials(withoutReference, QStringLiteral("hub"), 1, 0,
                                    QStringLiteral("192.168.176.10"), 19132,
                                    [&](const QString& e) { error = e; });
    EXPECT_EQ(error, QStringLiteral("The account password is not in the keychain"));
}

TEST_F(VPNManagerTest, TheProfileFollowsTheServer) {
    VPNManager vpn;
    const QString keyName = VPNManager::configurationFileKey;
    for (const auto& [server, kind] :
         {std::pair{QStringLiteral("vpn.veltrano.app"), "prod"},
          std::pair{QStringLiteral("vpn-dev.veltrano.app"), "dev"},
          std::pair{QStringLiteral("203.0.113.20"), "dev"}, std::pair{QString(), "dev"}}) {
        VPNManager::setVPNServerAddress(server);
        const auto protocol = vpn.configureVPNProtocol(credentials(), QStringLiteral("hub"));
        ASSERT_TRUE(protocol);
        EXPECT_EQ(QString::fromUtf8(protocol->providerConfiguration.value(keyName)), profile(kind))
            << server.toStdString();
    }
    // Without this the profile checks would pass even if both files were the same.
    EXPECT_NE(profile("prod"), profile("dev"));
}

TEST_F(VPNManagerTest, OfTwoSavedConfigurationsTheFirstIsConfiguredAndTheOtherLeftAlone) {
    const auto first = std::make_shared<TunnelProviderManager>();
    const auto second = std::make_shared<TunnelProviderManager>();
    for (const auto& manager : {first, second}) {
        manager->setLocalizedDescription(QStringLiteral("Some other VPN"));
        manager->saveToPreferences([](const QString& error) { ASSERT_EQ(error, QString()); });
    }
    // Each saved configuration is a JSON file named by its identifier in the preferences folder.
    QFile secondFile(TunnelPreferences::folder() + QLatin1Char('/') + second->identifier() + ".json");
    ASSERT_TRUE(secondFile.open(QIODevice::ReadOnly));
    const QByteArray secondBefore = secondFile.readAll();
    secondFile.close();

    VPNManager vpn;
    ASSERT_EQ(configure(vpn), QString());
    EXPECT_EQ(vpn.manager()->identifier(), first->identifier());
    // Reloading shows what was written to disk rather than this object's earlier copy.
    first->loadFromPreferences([](const QString&) {});
    EXPECT_EQ(first->localizedDescription(), QStringLiteral("Veltrano VPN"));
    ASSERT_TRUE(secondFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(secondFile.readAll(), secondBefore);
}

TEST_F(VPNManagerTest, ConnectedAndDisconnectedReachTheDelegateAndNoSecretReachesTheProviderCommandLine) {
    VPNManager vpn;
    RecordingDelegate delegate;
    vpn.setDelegate(&delegate);
    ASSERT_EQ(configure(vpn), QString());
    // The script's steps are comma-separated; connecting and reasserting come before connected,
    // and wait ends it.
    FakeTunnelProvider::script("connecting,reasserting,connected,wait");
    ASSERT_EQ(connect(vpn), QString());
    ASSERT_TRUE(waitFor(vpn, TunnelStatus::Connected));
    // Connecting and reasserting tell the delegate nothing.
    EXPECT_EQ(delegate.connectedCalls, 1);
    EXPECT_EQ(delegate.disconnectedCalls, 0);
    EXPECT_TRUE(vpn.isConnected());

    const std::optional<pid_t> pid = FakeTunnelProvider::runningPid();
    ASSERT_TRUE(pid);
    // The Linux proc files that hold the process's command line and environment.
    for (const char* file : {"cmdline", "environ"}) {
        const QByteArray text = FakeTunnelProvider::procFile(*pid, file);
        EXPECT_FALSE(text.contains(password.toUtf8())) << file;
        EXPECT_FALSE(text.contains(token.toUtf8())) << file;
    }

    vpn.disconnect();
    ASSERT_TRUE(waitFor(vpn, TunnelStatus::Disconnected));
    EXPECT_FALSE(vpn.isConnected());
    EXPECT_EQ(delegate.connectedCalls, 1);
    EXPECT_EQ(delegate.disconnectedCalls, 1);
}

TEST_F(VPNManagerTest, ATunnelThatFailsIsReportedAsDisconnectedWithItsErrorLeftInTheAppGroup) {
    VPNManager vpn;
    RecordingDelegate delegate;
    vpn.setDelegate(&delegate);
    ASSERT_EQ(configure(vpn), QString());
    // The provider reports an error and exits with status 1 without ever connecting.
    FakeTunnelProvider::script("connecting,error=Authentication failed,exit=1");
    ASSERT_EQ(connect(vpn), QString());
    // The wait is on the delegate rather than the status, since the delegate's disconnected call
    // is what is checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.disconnectedCalls == 1; }, 20000));
    EXPECT_EQ(delegate.connectedCalls, 0);
    // The provider's error text is read from the shared group defaults under the provider's error
    // key.
    EXPECT_EQ(platform::UserDefaults(QStringLiteral("group.com.quellorin.veltrano"))
                  .string(QStringLiteral("com.quellorin.veltrano.vpnprovider.error.mcpe-error")),
              QStringLiteral("Authentication failed"));
}

TEST_F(VPNManagerTest, StartErrorsGoToTheCompletion) {
    VPNManager unconfigured;
    // Connecting before configuring fails at once through the completion.
    EXPECT_EQ(connect(unconfigured), QStringLiteral("The VPN has not been configured"));

    VPNManager vpn;
    ASSERT_EQ(configure(vpn), QString());
    // Removing the provider program's setting makes starting fail, and the completion's message
    // names the cause.
    platform::UserDefaults::standard().remove(
        platform::tunnel::TunnelConnection::providerProgramKey(VPNManager::providerBundleIdentifier));
    EXPECT_TRUE(connect(vpn).contains(QStringLiteral("No tunnel provider program")));
}

TEST_F(VPNManagerTest, TheDelegateIsHeldWeaklyAndOnlyAskedWhatItImplements) {
    auto screen = std::make_unique<ConnectedOnlyScreen>();
    auto vpn = std::make_unique<VPNManager>();
    vpn->setDelegate(screen.get());
    ASSERT_EQ(configure(*vpn), QString());
    ASSERT_EQ(connect(*vpn), QString());
    ASSERT_TRUE(waitFor(*vpn, TunnelStatus::Connected));
    EXPECT_EQ(screen->connectedCalls, 1);

    // A manager outlived by the tunnel no longer observes it; one outliving its screen no longer calls it.
    VPNManager other;
    // other is configured from the same saved preferences, so it can disconnect the tunnel after
    // vpn and its screen are gone.
    ASSERT_EQ(configure(other), QString());
    screen.reset();
    EXPECT_EQ(vpn->delegate(), nullptr);
    vpn.reset();
    other.disconnect();
    ASSERT_TRUE(waitFor(other, TunnelStatus::Disconnected));
}

TEST_F(VPNManagerTest, QuittingTheApplicationDisconnects) {
    VPNManager vpn;
    ASSERT_EQ(configure(vpn), QString());
    ASSERT_EQ(connect(vpn), QString());
    ASSERT_TRUE(waitFor(vpn, TunnelStatus::Connected));
    // A zero-delay quit is queued, so exec starts the event loop and returns straight away; right
    // then the tunnel is already Disconnecting.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    EXPECT_EQ(vpn.manager()->connection().status(), TunnelStatus::Disconnecting);
    ASSERT_TRUE(waitFor(vpn, TunnelStatus::Disconnected));
}

TEST(MCPECommsHandlerTest, StartsIdleAndHoldsTheAudioSessionForVoice) {
    platform::AudioSession session;
    // The handler is built on the given session, which its constructor sets to PlayAndRecord with
    // MixWithOthers; activate and deactivate switch the session on and off.
    MCPECommsHandler handler(session);
    EXPECT_EQ(handler.mode(), MCPECommsHandler::idle);
    EXPECT_EQ(session.category(), platform::AudioSession::Category::PlayAndRecord);
    EXPECT_EQ(session.categoryOption(), platform::AudioSession::Option::MixWithOthers);
    handler.activate();
    EXPECT_TRUE(session.isActive());
    handler.deactivate();
    EXPECT_FALSE(session.isActive());
}

} // namespace
