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

    // Configures the manager for a room and connects it; gives what the connect completion received. The
    // delegate, when given, is set by the completion, as the screens set theirs.
    static QString enter(VPNManager& vpn, qint64 chatID, VPNManagerDelegate* delegate = nullptr) {
        QString error = QStringLiteral("not called");
        vpn.configureVPNWithCredentials({{QStringLiteral("USER_TOKEN"), QStringLiteral("token")},
                                         {QStringLiteral("USER_ID"), QStringLiteral("G:1")},
                                         {QStringLiteral("PASSWORD_REF"), QByteArray("ref:1")}},
                                        QStringLiteral("hub:%1").arg(chatID), chatID, 0,
                                        QStringLiteral("192.168.176.10"), 19132,
                                        [&](const QString& e) { error = e; });
        EXPECT_EQ(error, QString());
        error = QStringLiteral("not called");
        vpn.connect([&](const QString& e) {
            error = e;
            if (delegate)
                vpn.setDelegate(delegate);
        });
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

// The screen of a room entered again makes its own manager while the tunnel of the room's screen before
// still runs with the same options. It hears of the connection once: at once from a tunnel that is up, when
// it comes from one still connecting.
TEST_F(VPNRoomSwitchTest, TheSameRoomAgainTellsTheNewScreenOnceTheTunnelIsUp) {
    struct Screen : VPNManagerDelegate {
        void connected() override { ++connectedCalls; }
        int connectedCalls = 0;
    };
    for (const bool upBefore : {true, false}) {
        SCOPED_TRACE(upBefore ? "the tunnel is up" : "the tunnel is still connecting");
        VPNManager before;
        ASSERT_EQ(enter(before, 1), QString());
        if (upBefore) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return before.isConnected(); }, 20000));
        }
        ASSERT_EQ(before.manager()->connection().status(),
                  upBefore ? TunnelStatus::Connected : TunnelStatus::Connecting);
        const std::optional<pid_t> provider = FakeTunnelProvider::runningPid();

        VPNManager again;
        Screen screen;
        ASSERT_EQ(enter(again, 1, &screen), QString());
        EXPECT_EQ(screen.connectedCalls, upBefore ? 1 : 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen.connectedCalls > 0; }, 20000));
        QTest::qWait(0);
        EXPECT_EQ(screen.connectedCalls, 1);
        EXPECT_EQ(FakeTunnelProvider::runningPid(), provider);

        again.disconnect();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return again.manager()->connection().status() == TunnelStatus::Disconnected; }, 20000));
    }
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
