/*
 * Tests UserDefaults suites kept in a temporary profile. A value set in a suite persists in that
 * suite's .ini file and is seen by a new object opened on the same name, and so is a removal.
 * standard() is the suite named defaults, apart from the others.
 */
#include "platform/UserDefaults.h"

#include "platform/Profile.h"
#include "support/TemporaryProfile.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::useTemporaryProfile(); }
};

TEST_F(UserDefaultsTest, ValuesPersistInTheSuiteFileOfTheProfile) {
    {
        platform::UserDefaults group(QStringLiteral("group.test"));
        group.setValue(QStringLiteral("vpn_error"), QStringLiteral("Tunnel failed"));
        group.setValue(QStringLiteral("count"), 3);
    }
    // The first object is out of scope by now, so this one reads what was saved.
    platform::UserDefaults reopened(QStringLiteral("group.test"));
    EXPECT_EQ(reopened.string(QStringLiteral("vpn_error")), QStringLiteral("Tunnel failed"));
    EXPECT_EQ(reopened.value(QStringLiteral("count")).toInt(), 3);
    EXPECT_TRUE(QFileInfo::exists(platform::Profile::filePath(QStringLiteral("group.test.ini"))));

    reopened.remove(QStringLiteral("vpn_error"));
    EXPECT_FALSE(platform::UserDefaults(QStringLiteral("group.test")).contains(QStringLiteral("vpn_error")));
}

TEST_F(UserDefaultsTest, MissingKeyGivesANullTextAndStandardIsItsOwnSuite) {
    platform::UserDefaults& standard = platform::UserDefaults::standard();
    EXPECT_TRUE(standard.string(QStringLiteral("never-set")).isNull());
    standard.setValue(QStringLiteral("token"), QStringLiteral("abc"));
    EXPECT_EQ(platform::UserDefaults(QStringLiteral("defaults")).string(QStringLiteral("token")), "abc");
    EXPECT_FALSE(platform::UserDefaults(QStringLiteral("group.test")).contains(QStringLiteral("token")));
    // Removed so the key does not stay in the standard suite.
    standard.remove(QStringLiteral("token"));
}

} // namespace
