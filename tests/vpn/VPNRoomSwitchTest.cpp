#include "backend/ChatAPIHandler.h"
#include "platform/tunnel/TunnelPreferences.h"
#include "support/CoreApplication.h"
#include "support/FakeTunnelProvider.h"
#include "support/TemporaryProfile.h"
#include "vpn/MCPECommsHandler.h"
#include "vpn/VPNManager.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using platform::tunnel::TunnelStatus;
using testsupport::FakeTunnelProvider;

// Entering a room while the tunnel of the room before still runs.
class VPNRoomSwitchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testsupport::ensureCoreApplication();
        testsupport::useTemporaryProfile();
        ChatAPIHandler::sharedAPIClient().setBackendHost(QStringLiteral("backend.example:8443"));
    }

    void SetUp() override {
        QDir(platform::tunnel::TunnelPreferences::folder()).removeRecursively();
        FakeTunnelProvider::setUpFor(VPNManager::providerBundleIdentifier);
        FakeTunnelProvider::script("");
        FakeTunnelProvider::recordInputTo(records.filePath(QStringLiteral("input.json")));
        MCPECommsHandler::sharedInstance().setMode(MCPECommsHandler::joining);
    }

    void TearDown() override { qunsetenv("VELTRANO_FAKE_TUNNEL_RECORD"); }

    // Configures the manager for a room and connects it; gives what the connect completion received.
    static QString enter(VPNManager& vpn, qint64 chatID) {
        QString error = QStringLiteral("not called");
        vpn.configureVPNWithCredentials({{QStringLiteral("USER_TOKEN"), QStringLiteral("token")},
                                         {QStringLiteral("USER_ID"), QStringLiteral("G:1")},
                                         {QStringLiteral("PASSWORD_REF"), QByteArray("ref:1")}},
                                        QStringLiteral("hub:%1").arg(chatID), chatID, 0,
                                        QStringLiteral("192.168.176.10"), 19132,
                                        [&](const QString& e) { error = e; });
        EXPECT_EQ(error, QString());
        error = QStringLiteral("not called");
        vpn.connect([&](const QString& e) { error = e; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return error != QStringLiteral("not called"); }, 20000));
        return error;
    }

    // The room the running provider was started for.
    qint64 roomOfProvider() const {
        QFile input(records.filePath(QStringLiteral("input.json")));
        if (!input.open(QIODevice::ReadOnly))
            return -1;
        const QJsonObject options =
            QJsonDocument::fromJson(input.readAll()).object().value(QStringLiteral("options")).toObject();
        return options.value(VPNManager::optionKey("chat-identifier")).toInteger(-1);
    }

    QTemporaryDir records;
};

TEST_F(VPNRoomSwitchTest, TheTunnelOfTheRoomBeforeIsStoppedAndTheNewRoomsStarted) {
    VPNManager first;
    ASSERT_EQ(enter(first, 1), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isConnected(); }, 20000));
    const std::optional<pid_t> firstProvider = FakeTunnelProvider::runningPid();
    ASSERT_TRUE(firstProvider);
    EXPECT_EQ(roomOfProvider(), 1);

    // The screen of the next room makes its own manager; the tunnel of the first room still runs.
    VPNManager second;
    ASSERT_EQ(enter(second, 2), QString());
    EXPECT_EQ(second.manager()->connection().startOptions(), second.options());
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.isConnected(); }, 20000));
    const std::optional<pid_t> secondProvider = FakeTunnelProvider::runningPid();
    ASSERT_TRUE(secondProvider);
    EXPECT_NE(*secondProvider, *firstProvider);
    EXPECT_EQ(roomOfProvider(), 2);

    // The same room again keeps the tunnel as it is.
    ASSERT_EQ(enter(second, 2), QString());
    EXPECT_EQ(FakeTunnelProvider::runningPid(), secondProvider);

    second.disconnect();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return second.manager()->connection().status() == TunnelStatus::Disconnected; }, 20000));
}

TEST_F(VPNRoomSwitchTest, AManagerGoneBeforeTheOldTunnelEndedStartsNothing) {
    VPNManager first;
    ASSERT_EQ(enter(first, 1), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isConnected(); }, 20000));

    bool called = false;
    {
        VPNManager second;
        second.configureVPNWithCredentials({{QStringLiteral("PASSWORD_REF"), QByteArray("ref:1")}},
                                           QStringLiteral("hub:2"), 2, 0, QStringLiteral("192.168.176.10"),
                                           19132, [](const QString&) {});
        second.connect([&](const QString&) { called = true; });
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return first.manager()->connection().status() == TunnelStatus::Disconnected; }, 20000));
    QTest::qWait(0);
    EXPECT_FALSE(called);
    EXPECT_FALSE(FakeTunnelProvider::runningPid());
}

} // namespace
