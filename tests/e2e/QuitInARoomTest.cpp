// A guest who quits the program while in the room, as a desktop user closes it, is seen leaving by the host:
// the program itself says so on its way out.

#include "TwoPlayerFixture.h"

namespace {

class QuitInARoomTest : public TwoPlayerFixture {
protected:
    void SetUp() override { startLab(netns::NatLab::Mapping::PortPreserving); }
};

TEST_F(QuitInARoomTest, TheHostSeesAGuestWhoQuitsLeave) {
    const QString topic = QStringLiteral("Quiet Island");
    signIn();
    hostServer(topic);
    joinServer(topic);
    waitFor(*alex, "wait", kStepSeconds, QStringLiteral("A new user Bea joined"));
    ASSERT_FALSE(HasFailure());

    ASSERT_TRUE(bea->quit(kStepSeconds * 1000)) << "Bea's program did not end";
    waitFor(*alex, "bubble", kStepSeconds, QStringLiteral("User Bea left"));
}

} // namespace
