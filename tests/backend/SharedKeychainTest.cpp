/*
 * Tests that SharedKeychain stores, overwrites, reads back, removes and resets account items. The
 * bool parameter runs every case twice: once on an in-memory keychain and once on the desktop
 * Secret Service. keychain() builds a new SharedKeychain on each call, so every check reads
 * through a different instance from the one that wrote. SetUp resets the items before each case.
 * One case switches the profile folder to show that the Secret Service keeps a separate account
 * for each profile.
 */
#include "backend/SharedKeychain.h"

#include "platform/keychain/MemoryKeychain.h"
#include "support/SecretServiceSession.h"
#include "support/TemporaryProfile.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each case runs on the in-memory keychain and on the desktop Secret Service of a private session bus.
class SharedKeychainTest : public ::testing::TestWithParam<bool> {
protected:
    // Runs once for the whole suite. It sets up the temporary profile and the desktop file name,
    // then starts the session. If start() returns a message, the assertion stops the suite and
    // prints that message.
    static void SetUpTestSuite() {
        testsupport::useTemporaryProfile();
        QGuiApplication::setDesktopFileName(QStringLiteral("app.veltrano.backend-tests"));
        const std::string missing = testsupport::SecretServiceSession::start();
        ASSERT_TRUE(missing.empty()) << missing;
    }

    void SetUp() override {
        // A new MemoryKeychain for each case keeps memory runs apart. The reset through a new
        // store clears Secret Service items left by an earlier case.
        memory = std::make_shared<platform::keychain::MemoryKeychain>();
        keychain().reset();
    }

    bool secretService() const { return GetParam(); }
    // A new store on the same items each time, as the session and the launch each make their own.
    SharedKeychain keychain() const { return secretService() ? SharedKeychain() : SharedKeychain(memory); }

    std::shared_ptr<platform::keychain::MemoryKeychain> memory;
};

TEST_P(SharedKeychainTest, AccountItemsRoundTripAcrossStores) {
    SharedKeychain writer = keychain();
    writer.setString(QStringLiteral("G_42"), QStringLiteral("USER_ID"));
    writer.setString(QStringLiteral("old"), QStringLiteral("PASSWORD"));
    // The second write to PASSWORD replaces "old", and the non-ASCII character must survive the
    // round trip.
    writer.setString(QStringLiteral("new-ü"), QStringLiteral("PASSWORD"));
    // The length 3 is given explicitly because the embedded zero byte would otherwise end the
    // literal after one byte.
    writer.setData(QByteArray("\x01\x00\x02", 3), QStringLiteral("SECRET"));

    const SharedKeychain reader = keychain();
    EXPECT_EQ(reader.getString(QStringLiteral("USER_ID")), QStringLiteral("G_42"));
    EXPECT_EQ(reader.getString(QStringLiteral("PASSWORD")), QStringLiteral("new-ü"));
    EXPECT_EQ(reader.getData(QStringLiteral("SECRET")), QByteArray("\x01\x00\x02", 3));
    // A stored item yields a non-empty persistent reference, while an item that was never stored
    // yields a null one.
    EXPECT_FALSE(reader.getPersistentRef(QStringLiteral("PASSWORD")).isEmpty());
    EXPECT_TRUE(reader.getPersistentRef(QStringLiteral("NEVER_STORED")).isNull());
    EXPECT_TRUE(reader.getString(QStringLiteral("NEVER_STORED")).isEmpty());

    writer.removeItem(QStringLiteral("SECRET"));
    // The removal goes through the writer and is seen through the reader, so neither instance
    // keeps its own copy.
    EXPECT_TRUE(reader.getData(QStringLiteral("SECRET")).isEmpty());
    EXPECT_TRUE(reader.getPersistentRef(QStringLiteral("SECRET")).isEmpty());
}

TEST_P(SharedKeychainTest, ResetEmptiesTheAccount) {
    SharedKeychain store = keychain();
    store.setString(QStringLiteral("G_42"), QStringLiteral("USER_ID"));
    store.setString(QStringLiteral("pw"), QStringLiteral("PASSWORD"));
    // Reset runs through a separate instance, yet the older store reads nothing afterwards.
    keychain().reset();
    EXPECT_TRUE(store.getString(QStringLiteral("USER_ID")).isEmpty());
    EXPECT_TRUE(store.getString(QStringLiteral("PASSWORD")).isEmpty());
}

TEST_P(SharedKeychainTest, EachProfileKeepsItsOwnAccount) {
    // The memory keychain has no notion of a profile.
    if (!secretService())
        GTEST_SKIP() << "profiles address the desktop Secret Service only";
    const QString firstProfile = platform::Profile::folder();
    keychain().setString(QStringLiteral("G_1"), QStringLiteral("USER_ID"));
    QTemporaryDir secondProfile;
    platform::Profile::setFolder(secondProfile.path());
    EXPECT_TRUE(keychain().getString(QStringLiteral("USER_ID")).isEmpty());
    keychain().setString(QStringLiteral("G_2"), QStringLiteral("USER_ID"));
    // This reset clears only the second profile's account, so G_1 is still there after switching
    // back.
    keychain().reset();
    platform::Profile::setFolder(firstProfile);
    EXPECT_EQ(keychain().getString(QStringLiteral("USER_ID")), QStringLiteral("G_1"));
}

// In test names, false is labelled Memory and true is labelled SecretService.
INSTANTIATE_TEST_SUITE_P(Stores, SharedKeychainTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("SecretService") : std::string("Memory");
                         });

} // namespace
