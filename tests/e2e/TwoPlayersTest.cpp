// Two players on two NATed networks sign in, meet in a room, chat and are told how their games see each
// other: every part of the main road, run as the program runs, through real NAT routers.

#include "TwoPlayerLab.h"
#include "support/CoreApplication.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

// Last: it undefines Qt's "signals".
#include "support/SecretServiceSession.h"

namespace {

using Mapping = netns::NatLab::Mapping;

// Generous limits: they only keep a broken run from hanging.
constexpr int kSignInSeconds = 60;
constexpr int kStepSeconds = 30;

class TwoPlayersTest : public testing::TestWithParam<Mapping> {
protected:
    void SetUp() override {
        const std::string missing = netns::NetworkNamespaces::unavailableReason();
        if (!missing.empty())
            GTEST_SKIP() << "the two-player test needs network namespaces: " << missing;
        testsupport::ensureCoreApplication();
        ASSERT_EQ(testsupport::SecretServiceSession::start(), "");
        lab = std::make_unique<TwoPlayerLab>(GetParam());
        ASSERT_EQ(lab->error(), "");
        alex = lab->player(QStringLiteral("Alex"));
        bea = lab->player(QStringLiteral("Bea"));
    }

    // Runs a driver command that must succeed; gives its reply.
    // Once a step has failed, the later ones are not tried: each would only wait for its limit.
    QString step(PlayerProcess& player, const QString& command, int limitMillis = 90000) {
        if (HasFailure())
            return QString();
        const PlayerProcess::Reply reply = player.command(command, limitMillis);
        EXPECT_TRUE(reply.ok) << player.name().toStdString() << ": " << command.toStdString() << ": "
                              << reply.text.toStdString() << "\n--- log of " << player.name().toStdString()
                              << " ---\n"
                              << player.log().right(4000).toStdString();
        return reply.ok ? reply.text : QString();
    }
    // A wait command; gives how long it waited and how long the player has run, in milliseconds.
    std::pair<qint64, qint64> waitFor(PlayerProcess& player, const char* kind, int seconds,
                                      const QString& text = QString()) {
        const QStringList times =
            step(player, QStringLiteral("%1 %2 %3").arg(QLatin1String(kind)).arg(seconds).arg(text))
                .split(' ');
        return {times.value(0).toLongLong(), times.value(1).toLongLong()};
    }

    std::unique_ptr<TwoPlayerLab> lab;
    std::unique_ptr<PlayerProcess> alex, bea;
};

TEST_P(TwoPlayersTest, TwoPlayersMeetInAHostedServerTalkAndPart) {
    const QString topic = QStringLiteral("Sky Island");
    ASSERT_TRUE(alex->start(lab->nat.peerA, QStringLiteral("G:200000001"), QStringLiteral("Alex")));
    ASSERT_TRUE(bea->start(lab->nat.peerB, QStringLiteral("G:200000002"), QStringLiteral("Bea")));

    // Both sign in, and the start-up's loading view goes without an alert.
    const qint64 signInAlex = waitFor(*alex, "signed-in", kSignInSeconds).second;
    const qint64 signInBea = waitFor(*bea, "signed-in", kSignInSeconds).second;
    waitFor(*alex, "gone", kStepSeconds, QStringLiteral("Connecting to service..."));
    waitFor(*bea, "gone", kStepSeconds, QStringLiteral("Connecting to service..."));
    ASSERT_EQ(step(*alex, QStringLiteral("alert")), QString());
    ASSERT_EQ(step(*bea, QStringLiteral("alert")), QString());

    // Alex hosts a new server: own rooms, the room form, then a tap on the saved room.
    step(*alex, QStringLiteral("tap Host a Server"));
    step(*alex, QStringLiteral("tap barBtnNewRoom"));
    step(*alex, QStringLiteral("fill Server Title|") + topic);
    step(*alex, QStringLiteral("fill Server Description|A world in the clouds"));
    step(*alex, QStringLiteral("tap Done"));
    waitFor(*alex, "wait", kStepSeconds, topic);
    step(*alex, QStringLiteral("row ") + topic);
    QElapsedTimer clock;
    clock.start();
    ASSERT_FALSE(HasFailure());

    // Bea finds it in the join list and joins.
    step(*bea, QStringLiteral("tap Join a Server"));
    waitFor(*bea, "wait", kStepSeconds, topic);
    const qint64 hostToListed = clock.elapsed();
    step(*bea, QStringLiteral("row ") + topic);
    clock.restart();
    ASSERT_FALSE(HasFailure());

    // Each lobby shows the other's arrival: the guest's join text, and the host's answer to it.
    waitFor(*alex, "wait", kStepSeconds, QStringLiteral("A new user Bea joined"));
    waitFor(*bea, "wait", kStepSeconds, QStringLiteral("Alex is online at the moment"));
    const qint64 joinToFirstText = clock.elapsed();

    // Text both ways, each in an incoming bubble.
    step(*alex, QStringLiteral("fill txtMessageToSend|Hello from the island"));
    step(*alex, QStringLiteral("tap Send"));
    waitFor(*bea, "bubble", kStepSeconds, QStringLiteral("Hello from the island"));
    step(*bea, QStringLiteral("fill txtMessageToSend|Hi Alex"));
    step(*bea, QStringLiteral("tap Send"));
    waitFor(*alex, "bubble", kStepSeconds, QStringLiteral("Hi Alex"));

    // Each side's tunnel was started with this room's hub, and says so.
    waitFor(*alex, "wait", kStepSeconds, QStringLiteral("All Set!"));
    waitFor(*bea, "wait", kStepSeconds, QStringLiteral("All Set!"));
    const QString hostSet = step(*alex, QStringLiteral("alert"));
    const QString guestSet = step(*bea, QStringLiteral("alert"));
    EXPECT_TRUE(hostSet.startsWith(QStringLiteral("All Set!|"))) << hostSet.toStdString();
    EXPECT_TRUE(guestSet.startsWith(QStringLiteral("All Set!|"))) << guestSet.toStdString();
    EXPECT_NE(hostSet, guestSet) << "the host and the guest get their own instruction";
    for (const PlayerProcess* player : {alex.get(), bea.get()}) {
        QFile options(player->tunnelRecord());
        ASSERT_TRUE(options.open(QIODevice::ReadOnly)) << player->name().toStdString();
        EXPECT_FALSE(options.readAll().isEmpty()) << player->name().toStdString();
    }
    step(*alex, QStringLiteral("tap OK"));
    step(*bea, QStringLiteral("tap OK"));

    // Alex leaves: Bea is told and, after "OK", is back on the list.
    step(*alex, QStringLiteral("tap Back"));
    EXPECT_EQ(step(*alex, QStringLiteral("alert")),
              QStringLiteral("Info|If you leave the Lobby, the server will be taken offline.|Leave,Cancel"));
    step(*alex, QStringLiteral("tap Leave"));
    waitFor(*bea, "wait", kStepSeconds, QStringLiteral("Host has left the lobby"));
    step(*bea, QStringLiteral("tap OK"));
    EXPECT_TRUE(step(*bea, QStringLiteral("screen")).endsWith(QStringLiteral("JoinServersVC")));

    std::printf(
        "[e2e] %s: sign-in Alex %lld ms, Bea %lld ms; host-to-listed %lld ms; join-to-first-text %lld ms\n",
        GetParam() == Mapping::PortPreserving ? "port-preserving" : "fully random", signInAlex, signInBea,
        hostToListed, joinToFirstText);
}

INSTANTIATE_TEST_SUITE_P(Routers, TwoPlayersTest,
                         testing::Values(Mapping::PortPreserving, Mapping::FullyRandom),
                         [](const testing::TestParamInfo<Mapping>& info) {
                             return info.param == Mapping::PortPreserving ? "PortPreserving" : "FullyRandom";
                         });

} // namespace
