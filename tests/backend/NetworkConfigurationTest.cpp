/*
 * Checks how NetworkConfiguration reads its server settings from user defaults: which VPN server
 * it picks, what backend address it resolves and when it counts as development. Each test uses a
 * temporary profile and removes the four settings it may set, so values do not carry over between
 * tests.
 */
#include "backend/NetworkConfiguration.h"

#include "platform/UserDefaults.h"
#include "support/TemporaryProfile.h"

#include <gtest/gtest.h>

namespace {

class NetworkConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::useTemporaryProfile(); }
    void TearDown() override {
        for (const char* key : {"VELTRANO_DEV_VPN_SERVER", "VELTRANO_LIVE_VPN_SERVER",
                                "VELTRANO_BACKEND_HOST_NAME", "VELTRANO_DEV_BACKEND_ADDRESS"})
            platform::UserDefaults::standard().remove(QLatin1String(key));
    }
    static void set(const char* key, const char* value) {
        platform::UserDefaults::standard().setValue(QLatin1String(key), QString::fromUtf8(value));
    }
};

TEST_F(NetworkConfigurationTest, RetrievePicksTheDevelopmentServerOnlyForTheDevelopmentBackend) {
    set("VELTRANO_DEV_VPN_SERVER", "10.1.0.1");
    set("VELTRANO_LIVE_VPN_SERVER", "10.2.0.1");
    set("VELTRANO_BACKEND_HOST_NAME", "localhost");

    NetworkConfiguration configuration;
    // No development backend address is set yet, so even a resolvable host gives the live VPN
    // server.
    EXPECT_FALSE(configuration.isDev());
    EXPECT_EQ(configuration.vpnServer(), QStringLiteral("10.2.0.1"));

    set("VELTRANO_DEV_BACKEND_ADDRESS", "127.0.0.1");
    // retrieve rereads the settings; the resolved address now equals the development address and
    // the development VPN server is chosen.
    configuration.retrieve();
    EXPECT_EQ(configuration.address(), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(configuration.isDev());
    EXPECT_EQ(configuration.vpnServer(), QStringLiteral("10.1.0.1"));

    set("VELTRANO_BACKEND_HOST_NAME", "no-such-host.invalid");
    configuration.retrieve();
    // An unresolvable host leaves the address empty and falls back to the live server.
    EXPECT_TRUE(configuration.address().isEmpty());
    EXPECT_FALSE(configuration.isDev());
    EXPECT_EQ(configuration.vpnServer(), QStringLiteral("10.2.0.1"));
}

TEST_F(NetworkConfigurationTest, MalformedServerSettingsFallBackToTheDefaults) {
    const QString builtInLive = NetworkConfiguration().vpnServer();
    set("VELTRANO_LIVE_VPN_SERVER", "10.2.0.1; rm -rf /");
    EXPECT_EQ(NetworkConfiguration().vpnServer(), builtInLive);
    EXPECT_EQ(NetworkConfiguration::getAddressForHost(QStringLiteral("localhost")),
              QStringLiteral("127.0.0.1"));
}

} // namespace
