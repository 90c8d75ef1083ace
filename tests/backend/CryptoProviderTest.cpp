/*
 * Checks CryptoProvider's MD5 digest, its password generation and the dataWithHexString helper
 * against fixed expectations. Each fixture test first points the platform settings at a temporary
 * profile and afterwards drops the password-salt setting, so a salt set by one test cannot reach
 * the next. A password is expected as fifteen salt letters followed by the lower-case MD5 of the
 * ID with that salt appended. The salt test also reads the profile's log file to see what a
 * rejected setting leaves there, and the hex cases pin how odd lengths and non-hex characters are
 * treated.
 */
#include "backend/CryptoProvider.h"

#include "backend/HexString.h"
#include "platform/Profile.h"
#include "platform/UserDefaults.h"
#include "support/TemporaryProfile.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

class CryptoProviderTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::useTemporaryProfile(); }
    void TearDown() override {
        platform::UserDefaults::standard().remove(QStringLiteral("VELTRANO_PASSWORD_SALT"));
    }
};

TEST_F(CryptoProviderTest, MD5IsTheStandardDigestInLowerCaseHex) {
    // Both expected values are the widely published MD5 vectors for the empty string and this
    // pangram, and they fix the output as 32 lower-case hex digits.
    EXPECT_EQ(CryptoProvider::generateMD5ForString(QString()),
              QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(
        CryptoProvider::generateMD5ForString(QStringLiteral("The quick brown fox jumps over the lazy dog")),
        QStringLiteral("9e107d9d372bb6826bd81d3542a419d6"));
    // UTF-8 bytes, not UTF-16: "é" is c3 a9.
    EXPECT_EQ(CryptoProvider::generateMD5ForString(QStringLiteral("é")),
              CryptoProvider::generateMD5ForString(QString::fromUtf8("\xc3\xa9")));
}

TEST_F(CryptoProviderTest, PasswordIsSaltThenDigestOfNameAndSalt) {
    // Fifteen ASCII letters of salt, then a 32-digit lower-case hex digest, 47 characters in all.
    static const QRegularExpression form(QStringLiteral("^[A-Za-z]{15}[0-9a-f]{32}$"));
    const QString password = CryptoProvider::generatePasswordForID(QStringLiteral("G_123456"));
    ASSERT_TRUE(form.match(password).hasMatch()) << password.toStdString();
    const QString salt = password.left(15);
    // The tail must equal the digest of the ID with the salt appended, e.g. MD5 of "G_123456"
    // followed by the 15 salt letters; the next two checks make the result repeat for one ID and
    // differ for a neighbouring one.
    EXPECT_EQ(password.mid(15), CryptoProvider::generateMD5ForString(QStringLiteral("G_123456") + salt));
    EXPECT_EQ(CryptoProvider::generatePasswordForID(QStringLiteral("G_123456")), password);
    EXPECT_NE(CryptoProvider::generatePasswordForID(QStringLiteral("G_123457")), password);
}

TEST_F(CryptoProviderTest, SaltIsASettingAndAMalformedOneIsIgnoredWithoutLoggingIt) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.setValue(QStringLiteral("VELTRANO_PASSWORD_SALT"), QStringLiteral("AbcdefghijKLMNO"));
    // A well-formed 15-letter setting is used as the salt exactly as written.
    EXPECT_TRUE(CryptoProvider::generatePasswordForID(QStringLiteral("G_1")).startsWith("AbcdefghijKLMNO"));

    // The built-in salt is read with the setting removed, so the later comparison has a known
    // prefix to match.
    const QString builtIn = [&] {
        defaults.remove(QStringLiteral("VELTRANO_PASSWORD_SALT"));
        return CryptoProvider::generatePasswordForID(QStringLiteral("G_1")).left(15);
    }();
    // This value has 13 characters and contains a digit, so it fails the 15-letter form and the
    // built-in salt is expected instead.
    defaults.setValue(QStringLiteral("VELTRANO_PASSWORD_SALT"), QStringLiteral("tooShortSalt9"));
    EXPECT_TRUE(CryptoProvider::generatePasswordForID(QStringLiteral("G_1")).startsWith(builtIn));

    QFile log(platform::Profile::filePath(QStringLiteral("veltrano.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // The log must name the rejected setting but hold neither its value nor the built-in salt.
    EXPECT_TRUE(text.contains("VELTRANO_PASSWORD_SALT"));
    EXPECT_FALSE(text.contains("tooShortSalt9"));
    EXPECT_FALSE(text.contains(builtIn.toUtf8()));
}

TEST(HexStringTest, PairsBecomeBytes) {
    struct Case {
        const char* text;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"0aFF10", QByteArray("\x0a\xff\x10", 3)},
        {"", QByteArray()},
        {"abc", QByteArray("\xab", 1)},      // a trailing odd character is ignored
        {"zz10", QByteArray("\x00\x10", 2)}, // a pair that starts with a non-digit gives 0
        {"a_0x", QByteArray("\x0a\x00", 2)}, // otherwise its leading digits count
        {"é1", QByteArray("\x00", 1)},
    };
    // Each text is read as UTF-8 and split into pairs, e.g. "a_0x" gives "a_" as 0x0a and "0x" as
    // 0x00, while "é1" is one pair starting with a non-digit and so gives a single zero byte.
    for (const Case& c : cases)
        EXPECT_EQ(dataWithHexString(QString::fromUtf8(c.text)), c.bytes) << c.text;
}

} // namespace
