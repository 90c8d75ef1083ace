// Two players on two NATed networks sign in, meet in a room, chat, talk and are told how their games see
// each other: every part of the main road, run as the program runs, through real NAT routers.

#include "TwoPlayerFixture.h"

#include <cstdio>

namespace {

using Mapping = netns::NatLab::Mapping;

class TwoPlayersTest : public TwoPlayerFixture, public testing::WithParamInterface<Mapping> {
protected:
    void SetUp() override { startLab(GetParam()); }
};

TEST_P(TwoPlayersTest, TwoPlayersMeetInAHostedServerChatTalkAndPart) {
    const QString topic = QStringLiteral("Sky Island");
    const auto [signInAlex, signInBea] = signIn();
    ASSERT_FALSE(HasFailure());
    hostServer(topic);
    const qint64 hostToListed = joinServer(topic);
    ASSERT_FALSE(HasFailure());

    // Each lobby shows the other's arrival: the guest's join text, and the host's answer to it.
    const qint64 joinToFirstText =
        std::max(waitFor(*alex, "wait", kStepSeconds, QStringLiteral("A new user Bea joined")).first,
                 waitFor(*bea, "wait", kStepSeconds, QStringLiteral("Alex is online at the moment")).first);

    // Text both ways, each in an incoming bubble, typed as soon as each lobby shows the other.
    step(*alex, QStringLiteral("fill txtMessageToSend|Hello from the island"));
    step(*alex, QStringLiteral("tap Send"));
    waitFor(*bea, "bubble", kStepSeconds, QStringLiteral("Hello from the island"));
    step(*bea, QStringLiteral("fill txtMessageToSend|Hi Alex"));
    step(*bea, QStringLiteral("tap Send"));
    waitFor(*alex, "bubble", kStepSeconds, QStringLiteral("Hi Alex"));

    // Each side's tunnel was started for this room, and the alert tells the host and the guest what to do.
    waitFor(*alex, "wait", kStepSeconds, QStringLiteral("All Set!"));
    waitFor(*bea, "wait", kStepSeconds, QStringLiteral("All Set!"));
    const QString hostSet = step(*alex, QStringLiteral("alert"));
    const QString guestSet = step(*bea, QStringLiteral("alert"));
    EXPECT_TRUE(hostSet.startsWith(QStringLiteral("All Set!|"))) << hostSet.toStdString();
    EXPECT_TRUE(hostSet.contains(QStringLiteral("the \u2018World\u2019 you would like to host")))
        << hostSet.toStdString();
    EXPECT_TRUE(guestSet.startsWith(QStringLiteral("All Set!|"))) << guestSet.toStdString();
    EXPECT_TRUE(guestSet.contains(QStringLiteral("select \u2018Veltrano\u2019 from the list")))
        << guestSet.toStdString();
    const qint64 hostedRoom = roomOfTunnel(*alex);
    EXPECT_GT(hostedRoom, 0);
    EXPECT_EQ(roomOfTunnel(*bea), hostedRoom);
    step(*alex, QStringLiteral("tap OK"));
    step(*bea, QStringLiteral("tap OK"));

    // Alex talks; Bea's lobby plays it.
    speak();
    const HeardSpeech heard = heardByBea();
    EXPECT_GE(heard.shareAtLeast(0.9), 0.9)
        << "lowest window " << heard.lowest() << "; " << heard.heardSamples << " samples heard";

    // Alex leaves: Bea is told and, after "OK", is back on the list.
    step(*alex, QStringLiteral("tap Back"));
    EXPECT_EQ(step(*alex, QStringLiteral("alert")).toStdString(),
              "Info|If you leave the Lobby, the server will be taken offline.|Leave,Cancel");
    step(*alex, QStringLiteral("tap Leave"));
    waitFor(*bea, "wait", kStepSeconds, QStringLiteral("Host has left the lobby"));
    step(*bea, QStringLiteral("tap OK"));
    EXPECT_TRUE(step(*bea, QStringLiteral("screen")).endsWith(QStringLiteral("JoinServersVC")));

    std::printf(
        "[e2e] %s: sign-in Alex %lld ms, Bea %lld ms; host-to-listed %lld ms; join-to-first-text %lld ms; "
        "first direct delivery %lld ms (-1: relay only); voice capture-to-mixer about %lld ms; voice windows "
        ">= 0.9: %.0f %% of %zu (lowest %.3f)\n",
        GetParam() == Mapping::PortPreserving ? "port-preserving" : "fully random", signInAlex, signInBea,
        hostToListed, joinToFirstText, firstDirectDelivery(), voiceDelay(heard),
        heard.shareAtLeast(0.9) * 100, heard.windows.size(), heard.lowest());
}

INSTANTIATE_TEST_SUITE_P(Routers, TwoPlayersTest,
                         testing::Values(Mapping::PortPreserving, Mapping::FullyRandom),
                         [](const testing::TestParamInfo<Mapping>& info) {
                             return info.param == Mapping::PortPreserving ? "PortPreserving" : "FullyRandom";
                         });

} // namespace
