#include "platform/social/SocialNetworkClient.h"

#include "platform/UserDefaults.h"
#include "platform/keychain/MemoryKeychain.h"
#include "support/TemporaryProfile.h"

#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace {

using platform::keychain::KeychainItem;
using platform::keychain::MemoryKeychain;
using platform::social::SocialNetwork;
using platform::social::SocialNetworkClient;

// A keychain that takes its time to forget an item, as the desktop keychain may.
class SlowToForgetKeychain : public platform::keychain::Keychain {
public:
    bool setItem(const QString& key, const QByteArray& value) override { return items_.setItem(key, value); }
    std::optional<KeychainItem> item(const QString& key) override { return items_.item(key); }
    bool removeItem(const QString& key) override {
        QThread::msleep(200);
        return items_.removeItem(key);
    }
    bool removeAll() override { return items_.removeAll(); }

private:
    MemoryKeychain items_;
};

TEST(SocialNetworkClientTest, ASessionOpenedRightAfterACloseNeverTakesTheClosedToken) {
    testsupport::useTemporaryProfile();
    // Nothing is fetched: the test's browser only keeps the page's address.
    platform::UserDefaults::standard().setValue(QStringLiteral("VELTRANO_SOCIAL_BASE_URL"),
                                                QStringLiteral("https://127.0.0.1:1"));
    auto keychain = std::make_shared<SlowToForgetKeychain>();
    ASSERT_TRUE(keychain->setItem(QStringLiteral("facebook.access_token"), "closed-token"));
    SocialNetworkClient client(SocialNetwork::Facebook, keychain);
    QList<QUrl> pages;
    SocialNetworkClient::setBrowser([&pages](const QUrl& url) {
        pages.append(url);
        return true;
    });

    client.closeSession();
    bool opened = false;
    client.openSession([&opened](const QString& error) { opened = error.isEmpty(); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pages.isEmpty() || opened; }, 10000));
    EXPECT_EQ(pages.size(), 1);
    EXPECT_FALSE(client.isSessionOpen());
    SocialNetworkClient::setBrowser([](const QUrl&) { return true; });
}

} // namespace
