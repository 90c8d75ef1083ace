// The switch and name-service values and their user-defaults overrides.
#include "lobby/LobbySettings.h"

#include "p2p/HnsDefaults.h"
#include "platform/UserDefaults.h"
#include "support/TemporaryProfile.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

class LobbySettingsTest : public ::testing::Test {
protected:
    // The keys any test may store; TearDown removes every one of them so that an override cannot
    // leak into the next test, which reads the same standard user defaults.
    static constexpr const char* kKeys[] = {
        "VELTRANO_SWITCH_PORT",           "VELTRANO_SWITCH_HOST_TIMEOUT",
        "VELTRANO_SWITCH_CHECK_INTERVAL", "VELTRANO_SWITCH_INTERFACES",
        "VELTRANO_NAME_SERVICE",          "VELTRANO_NAME_SERVICE_PORT",
        "VELTRANO_NAME_SERVICE_KEY",      "VELTRANO_NAME_SERVICE_RSA_MODULUS"};

    // Each test runs on a temporary profile, whose folder also holds the log file read at the end
    // of the third test.
    void SetUp() override { testsupport::useTemporaryProfile(); }
    void TearDown() override {
        for (const char* key : kKeys)
            defaults().remove(QLatin1String(key));
    }
    static platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }
};

// With none of the keys stored, fromUserDefaults gives the built-in values; the service key and
// RSA modulus must equal the name-service defaults, the modulus compared as hex text.
TEST_F(LobbySettingsTest, BuiltInValuesWithoutSettings) {
    const LobbySettings settings = LobbySettings::fromUserDefaults();
    EXPECT_EQ(settings.switchPort, 15000u);
    EXPECT_EQ(settings.hostTimeout, 20000u);
    EXPECT_EQ(settings.checkInterval, 5000u);
    EXPECT_EQ(settings.serviceName, "GS");
    EXPECT_EQ(settings.servicePort, 12000u);
    EXPECT_EQ(settings.serviceKey, kit::HnsDefaults::kServiceKey);
    EXPECT_EQ(settings.serviceRsaKey.modulus.hex(), kit::HnsDefaults::serviceRsaKey().modulus.hex());
    EXPECT_TRUE(settings.switchInterfaces.empty()) << "every interface";
}

TEST_F(LobbySettingsTest, SwitchInterfacesAreACommaSeparatedListOfNames) {
    // Spaces around names are trimmed and empty entries dropped, so " eth0, ,lo," yields just the
    // two names.
    defaults().setValue(QLatin1String("VELTRANO_SWITCH_INTERFACES"), QStringLiteral(" eth0, ,lo,"));
    EXPECT_EQ(LobbySettings::fromUserDefaults().switchInterfaces, (std::vector<std::string>{"eth0", "lo"}));
}

// Each row stores one value, and taken says whether it replaces the built-in one: a negative
// timeout, an empty service name, a port of 70000 (beyond the 16-bit port range) and a modulus
// that is not hex are all refused.
TEST_F(LobbySettingsTest, StoredValuesReplaceThemUnlessOfTheWrongFormWhichIsLoggedByKeyOnly) {
    struct Case {
        const char* key;
        const char* stored;
        bool taken;
    };
    const Case cases[] = {
        {"VELTRANO_SWITCH_PORT", "0", true},
        {"VELTRANO_SWITCH_HOST_TIMEOUT", "-5", false},
        {"VELTRANO_SWITCH_CHECK_INTERVAL", "750", true},
        {"VELTRANO_NAME_SERVICE", "", false},
        {"VELTRANO_NAME_SERVICE_PORT", "70000", false},
        {"VELTRANO_NAME_SERVICE_KEY", "OTHER_KEY_X", true},
        {"VELTRANO_NAME_SERVICE_RSA_MODULUS", "SECRET-NOT-HEX", false},
    };
    for (const Case& row : cases)
        defaults().setValue(QLatin1String(row.key), QString::fromLatin1(row.stored));
    const LobbySettings settings = LobbySettings::fromUserDefaults();
    // A default-constructed LobbySettings holds the built-in values, so each refused key is
    // checked against it.
    const LobbySettings builtIn;
    EXPECT_EQ(settings.switchPort, 0u);
    EXPECT_EQ(settings.hostTimeout, builtIn.hostTimeout);
    EXPECT_EQ(settings.checkInterval, 750u);
    EXPECT_EQ(settings.serviceName, builtIn.serviceName);
    EXPECT_EQ(settings.servicePort, builtIn.servicePort);
    EXPECT_EQ(settings.serviceKey, "OTHER_KEY_X");
    EXPECT_EQ(settings.serviceRsaKey.modulus.hex(), builtIn.serviceRsaKey.modulus.hex());

    // The log file lies in the profile folder whose path useTemporaryProfile returns.
    QFile log(testsupport::useTemporaryProfile() + "/veltrano.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray lines = log.readAll();
    // Every refused key must be named in the log, and no taken one.
    for (const Case& row : cases)
        EXPECT_EQ(lines.contains(row.key), !row.taken) << row.key;
    // The refused value itself never reaches the log, only its key.
    EXPECT_FALSE(lines.contains("SECRET-NOT-HEX"));
}

} // namespace
