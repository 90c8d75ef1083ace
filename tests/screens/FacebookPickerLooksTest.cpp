// The Facebook friend picker as the user meets it: My Friends > + > Facebook, over the friends tabs.

#include "OwnAccountSession.h"
#include "SocialFixture.h"
#include "platform/ui/TabBarController.h"
#include "screens/friends/FacebookFriendPickerVC.h"
#include "screens/friends/FriendsImport.h"
#include "screens/friends/FriendsTabs.h"
#include "screens/friends/FriendsVC.h"

#include <QImage>

class FacebookPickerLooksTest : public SocialFixture {
protected:
    void SetUp() override {
        SocialFixture::SetUp();
        session = std::make_unique<OwnAccountSession>(keychainStore);
        session->signUp(freshName());
    }

    void TearDown() override {
        window->setRootScreen(new platform::Screen);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SocialFixture::TearDown();
        session.reset();
    }

    std::unique_ptr<OwnAccountSession> session;
};

// The picker paints the whole window: what the window shows with it on top is what it shows with the friends
// tabs beneath taken away (no tile, status dot or tab of theirs shows through).
TEST_F(FacebookPickerLooksTest, ThePickerCoversTheFriendsScreenBeneathIt) {
    platform::Screen* tabs = makeFriendsTabs(platform::Storyboard::main());
    window->setRootScreen(tabs);
    auto* friendsStack = qobject_cast<platform::NavigationController*>(
        qobject_cast<platform::TabBarController*>(tabs)->screens().at(0));
    auto* friends = qobject_cast<FriendsVC*>(friendsStack->screens().first());
    ASSERT_NE(friends, nullptr);
    waitUntilLoaded(friends);

    browser.extraQuery = QStringLiteral("login_hint=100001");
    friends->friendsImport()->addFriends();
    platform::Alert* sheet = waitForAlert();
    ASSERT_NE(sheet, nullptr);
    sheet->tapButton(QStringLiteral("Facebook"));
    waitFor([&] {
        const FacebookFriendPickerVC* picker = friends->friendsImport()->friendPickerController();
        return picker && picker->friends().size() == 1 && picker->isVisible();
    });
    QTest::qWait(0);

    const QImage withFriendsBeneath = window->grab().toImage();
    tabs->hide();
    const QImage alone = window->grab().toImage();
    tabs->show();
    EXPECT_EQ(withFriendsBeneath, alone);
}
