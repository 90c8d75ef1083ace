/*
 * Tests small Utils helpers against fixed inputs. They cover hex colour parsing and formatting,
 * and turning JSON into bytes for JsonMapper. They also cover relative and formatted date texts
 * measured from a fixed moment. Two decisions on whether the device counts as on Wi-Fi are tested:
 * one from network information, one from raw interface links. A user-defaults setting overrides
 * both, and normalizedPlayerID's colon replacement is checked last.
 */
#include "backend/Utils.h"

#include "backend/NormalizedPlayerID.h"
#include "model/ChatUser.h"
#include "model/JsonMapper.h"
#include "platform/UserDefaults.h"
#include "support/TemporaryProfile.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

TEST(Utils, ColourFromHexText) {
    // Each byte pair is hex: 0x72 = 7*16+2 = 114, 0xb2 = 178 and 0x49 = 73. With no alpha given,
    // alpha is 255.
    const QColor green = Utils::colorFromHexString("#72b249");
    ASSERT_TRUE(green.isValid());
    EXPECT_EQ(green.red(), 114);
    EXPECT_EQ(green.green(), 178);
    EXPECT_EQ(green.blue(), 73);
    EXPECT_EQ(green.alpha(), 255);
    // The leading # is optional and hex digits are case-insensitive.
    EXPECT_EQ(Utils::colorFromHexString("72b249"), green);
    EXPECT_EQ(Utils::colorFromHexString("#72B249"), green);
    EXPECT_EQ(Utils::appWideColorGreen(), green);
    // Rejected inputs: too few or too many digits, a non-hex digit, a misplaced #, a sign, a 0x
    // prefix, empty text and a lone #.
    for (const char* bad : {"#72b24", "#72b24g", "#72b2490", "72#b249", "#+2b249", "#0x2b49", "", "#"}) {
        EXPECT_FALSE(Utils::colorFromHexString(bad).isValid()) << bad;
    }
    // Output is always upper case with a leading #.
    EXPECT_EQ(Utils::hexStringFromColor(Qt::white), "#FFFFFF");
    EXPECT_EQ(Utils::hexStringFromColor(green), "#72B249");
}

TEST(Utils, DataFromObjectFeedsTheMapper) {
    const QByteArray data = Utils::getDataFromObject(QJsonObject{{"id", 5}, {"name", "G_1"}});
    // The newline shows that the bytes are indented JSON, which JsonMapper reads as a record.
    EXPECT_TRUE(data.contains('\n'));
    EXPECT_EQ(JsonMapper::recordFromData<ChatUser>(data)->name(), "G_1");
    EXPECT_EQ(
        JsonMapper::recordsFromData<ChatUser>(Utils::getDataFromObject(QJsonArray{QJsonObject{}})).size(), 1);
    // Only objects and arrays produce bytes; a null or a number gives an empty result.
    EXPECT_TRUE(Utils::getDataFromObject(QJsonValue()).isEmpty());
    EXPECT_TRUE(Utils::getDataFromObject(QJsonValue(5)).isEmpty());
}

TEST(Utils, RelativeDates) {
    // A fixed now keeps the expected texts independent of the clock.
    const QDateTime now(QDate(2026, 6, 15), QTime(12, 0));
    struct Case {
        QDateTime date;
        const char* text;
    };
    // Weeks and years are whole counts: 9 days gives 1 week and 400 days gives 1 year. Two days
    // ahead still reads "Today", while two years ahead gives "-2 years ago".
    const Case cases[] = {
        {now.addSecs(-3600), "Today"},      {now.addSecs(-36 * 3600), "Yesterday"},
        {now.addDays(-3), "3 days ago"},    {now.addDays(-9), "1 weeks ago"},
        {now.addDays(-20), "2 weeks ago"},  {now.addMonths(-2), "2 months ago"},
        {now.addDays(-400), "1 years ago"}, {now.addDays(2), "Today"},
        {now.addYears(2), "-2 years ago"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utils::relativeDateStringForDate(c.date, now), c.text) << c.date.toString().toStdString();
    }
    // An invalid date gives an empty text.
    EXPECT_EQ(Utils::relativeDateStringForDate(QDateTime(), now), "");
}

TEST(Utils, DateTexts) {
    const QDateTime date(QDate(2026, 6, 15), QTime(12, 0));
    EXPECT_EQ(Utils::getStringRepOfDate(date, "yyyy-MM-dd HH:mm"), "2026-06-15 12:00");
    // Without a format, the text follows the system locale's long date form.
    EXPECT_EQ(Utils::getStringRepOfDate(date), QLocale::system().toString(date, "dddd, dd. MMMM yyyy"));
    EXPECT_EQ(Utils::getStringRepOfDate(QDateTime()), "");
}

TEST(Utils, WifiIsAnyReachableConnectionButAMobileOne) {
    using R = QNetworkInformation::Reachability;
    using M = QNetworkInformation::TransportMedium;
    // Online or site reachability counts over any medium except cellular, including an unknown
    // medium. Disconnected or unknown reachability never counts.
    EXPECT_TRUE(Utils::reachableViaWifi(R::Online, M::WiFi));
    EXPECT_TRUE(Utils::reachableViaWifi(R::Online, M::Ethernet));
    EXPECT_TRUE(Utils::reachableViaWifi(R::Site, M::Unknown));
    EXPECT_FALSE(Utils::reachableViaWifi(R::Online, M::Cellular));
    EXPECT_FALSE(Utils::reachableViaWifi(R::Disconnected, M::WiFi));
    EXPECT_FALSE(Utils::reachableViaWifi(R::Unknown, M::WiFi));
}

// A desktop often has no system service that reports the network (no NetworkManager): then the kernel's links
// decide, and a working wired or wireless link counts as Wi-Fi.
TEST(Utils, WithoutNetworkInformationAWorkingWiredOrWirelessLinkCountsAsWifi) {
    using I = QNetworkInterface;
    // A link works only when it is both up and running.
    const QNetworkInterface::InterfaceFlags working = I::IsUp | I::IsRunning;
    const QHostAddress lan(QStringLiteral("192.168.1.20"));
    // A link-local IPv6 address alone does not count as having an address.
    const QHostAddress linkLocal(QStringLiteral("fe80::1"));
    const Utils::NetworkLink loopback{I::Loopback, working | I::IsLoopBack, {QHostAddress::LocalHost}};
    const struct {
        const char* what;
        QList<Utils::NetworkLink> links;
        bool wifi;
    } cases[] = {
        {"a wired link", {loopback, {I::Ethernet, working, {lan}}}, true},
        {"a wireless link", {{I::Wifi, working, {lan}}}, true},
        {"loopback only", {loopback}, false},
        {"a cable unplugged", {{I::Ethernet, I::IsUp, {lan}}}, false},
        {"a link without an address yet", {{I::Ethernet, working, {linkLocal}}}, false},
        {"a mobile modem", {{I::Ppp, working, {lan}}}, false},
        {"nothing", {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utils::linksCountAsWifi(c.links), c.wifi) << c.what;
}

// The setting lives in the profile's user defaults, where every other setting of the program is.
TEST(Utils, WifiSettingOverridesTheNetworkState) {
    testsupport::useTemporaryProfile();
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    // The override wins in both directions: true forces connectedViaWifi to true, false forces it
    // to false. The key is removed afterwards so later tests see no override.
    defaults.setValue(QLatin1String(Utils::kWifiOverrideKey), true);
    EXPECT_TRUE(Utils::connectedViaWifi());
    defaults.setValue(QLatin1String(Utils::kWifiOverrideKey), false);
    EXPECT_FALSE(Utils::connectedViaWifi());
    defaults.remove(QLatin1String(Utils::kWifiOverrideKey));
}

TEST(NormalizedPlayerID, ReplacesEveryColon) {
    // Every colon is replaced, not only the first, and text without colons is unchanged.
    EXPECT_EQ(normalizedPlayerID("G:123"), "G_123");
    EXPECT_EQ(normalizedPlayerID("G:1:2"), "G_1_2");
    EXPECT_EQ(normalizedPlayerID("plain"), "plain");
}

} // namespace
