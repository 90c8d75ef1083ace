/*
 * Checks one set of keychain rules against both an in-memory keychain and a Secret Service
 * keychain, then checks the Secret Service keychain when no service is reachable and when the
 * keyring stops answering. The parameterized suite gets each keychain from a factory that takes a
 * service name. It starts one shared Secret Service session for the whole suite and empties the
 * keychain before each test. The stopped-keyring test changes two static settings of
 * SecretServiceKeychain, the handler for unavailable messages and the time limit, and puts them
 * back before it ends.
 */
#include "platform/keychain/MemoryKeychain.h"
#include "platform/keychain/SecretServiceKeychain.h"
#include "support/SecretServiceSession.h"
#include "support/TemporaryProfile.h"

#include <QTest>
#include <QTimer>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using platform::keychain::Keychain;
using KeychainMaker = std::function<std::shared_ptr<Keychain>(const QString& service)>;

// The same contract holds for the in-memory keychain and the desktop Secret Service.
class KeychainTest : public ::testing::TestWithParam<KeychainMaker> {
protected:
    // Runs once before every test of the suite. `start` returns what is missing as text, and an
    // empty string means the session is up.
    static void SetUpTestSuite() {
        testsupport::useTemporaryProfile();
        const std::string missing = testsupport::SecretServiceSession::start();
        ASSERT_TRUE(missing.empty()) << missing;
    }

    void SetUp() override {
        // Each test gets a new keychain for the tests' service. `removeAll` clears items left by
        // earlier runs, so every test starts from an empty store.
        keychain = GetParam()(QStringLiteral("app.veltrano.tests"));
        ASSERT_TRUE(keychain->removeAll());
    }

    std::shared_ptr<Keychain> keychain;
};

TEST_P(KeychainTest, StoresReplacesAndRemovesBinaryValues) {
    // The length is given as 10 so that the array keeps the NUL and the 0xff byte: "pass" is 4
    // bytes, then the NUL, "word" is 4 more, and 0xff makes 10.
    const QByteArray value("pass\0word\xff", 10);
    ASSERT_TRUE(keychain->setItem(QStringLiteral("PASSWORD"), value));
    auto stored = keychain->item(QStringLiteral("PASSWORD"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value, value);
    EXPECT_FALSE(stored->persistentRef.isEmpty());

    ASSERT_TRUE(keychain->setItem(QStringLiteral("PASSWORD"), "second"));
    EXPECT_EQ(keychain->item(QStringLiteral("PASSWORD"))->value, "second");

    ASSERT_TRUE(keychain->removeItem(QStringLiteral("PASSWORD")));
    EXPECT_FALSE(keychain->item(QStringLiteral("PASSWORD")));
    // Removing an item that is not there counts as success, so a repeated remove returns true.
    EXPECT_TRUE(keychain->removeItem(QStringLiteral("PASSWORD"))) << "removing a missing item is no failure";
}

TEST_P(KeychainTest, RemoveAllEmptiesOnlyItsOwnService) {
    // Both keychains come from the same factory. For the memory maker, which ignores the name,
    // this is simply a second store.
    auto other = GetParam()(QStringLiteral("app.veltrano.other"));
    ASSERT_TRUE(keychain->setItem(QStringLiteral("USER_ID"), "G_1"));
    ASSERT_TRUE(keychain->setItem(QStringLiteral("SECRET"), "abc"));
    ASSERT_TRUE(other->setItem(QStringLiteral("USER_ID"), "G_2"));

    ASSERT_TRUE(keychain->removeAll());
    EXPECT_FALSE(keychain->item(QStringLiteral("USER_ID")));
    EXPECT_FALSE(keychain->item(QStringLiteral("SECRET")));
    EXPECT_EQ(other->item(QStringLiteral("USER_ID"))->value, "G_2");
    // Clears the other service's item so it is not left behind. The result is not checked.
    other->removeAll();
}

INSTANTIATE_TEST_SUITE_P(
    Stores, KeychainTest,
    ::testing::Values(KeychainMaker([](const QString&) -> std::shared_ptr<Keychain> {
                          return std::make_shared<platform::keychain::MemoryKeychain>();
                      }),
                      KeychainMaker([](const QString& service) -> std::shared_ptr<Keychain> {
                          return std::make_shared<platform::keychain::SecretServiceKeychain>(service);
                      })),
    [](const ::testing::TestParamInfo<KeychainMaker>& info) {
        // Index 0 is the memory maker and index 1 the Secret Service one, in the order given to
        // `Values`.
        return info.index == 0 ? std::string("Memory") : std::string("SecretService");
    });

// Without a Secret Service the keychain answers as if empty and says what to start; it keeps nothing in the
// clear.
TEST(SecretServiceKeychainDeathTest, MissingServiceSaysWhatToStart) {
    // The threadsafe style runs the statement in a newly started copy of the test binary. The bus
    // address change therefore touches only that child, which exits with 0 only if both calls
    // failed, and its stderr must contain the start hint.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            testsupport::useTemporaryProfile();
            setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/veltrano-test-bus", 1);
            platform::keychain::SecretServiceKeychain keychain(QStringLiteral("app.veltrano.tests"));
            const bool stored = keychain.setItem(QStringLiteral("PASSWORD"), "secret");
            const bool found = keychain.item(QStringLiteral("PASSWORD")).has_value();
            std::exit(!stored && !found ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "Start a Secret Service");
}

// A keyring that does not answer (it waits for the user to type its password) holds no caller for ever, the
// main thread's event loop keeps turning while it waits, and the user learns what to do.
TEST(SecretServiceKeychainTest, AKeyringThatDoesNotAnswerHoldsNothingUpAndSaysWhatToDo) {
    using platform::keychain::SecretServiceKeychain;
    testsupport::useTemporaryProfile();
    const std::string missing = testsupport::SecretServiceSession::start();
    ASSERT_TRUE(missing.empty()) << missing;
    // A service name of its own, separate from the suite's. The first store is made while the
    // keyring still answers, so the later failures come only from the stop.
    SecretServiceKeychain keychain(QStringLiteral("app.veltrano.silent"));
    ASSERT_TRUE(keychain.setItem(QStringLiteral("USER_ID"), "G_1"));

    QStringList told;
    SecretServiceKeychain::setUnavailableHandler([&told](const QString& whatToDo) { told.append(whatToDo); });
    // Shortens the wait to 300 ms. It is a static setting, so it is reset to `defaultTimeLimit`
    // right after the two calls.
    SecretServiceKeychain::setTimeLimit(std::chrono::milliseconds(300));
    int turns = 0;
    QTimer ticker;
    ticker.setInterval(10);
    // The test itself runs no event loop until `qWaitFor`. Any tick counted before then must come
    // from the keychain turning the loop while it waits.
    QObject::connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
    ticker.start();
    const pid_t keyring = testsupport::SecretServiceSession::keyringPid();
    // SIGSTOP freezes the keyring process, so calls to it get no reply. SIGCONT resumes it before
    // any expectation is checked.
    ASSERT_EQ(kill(keyring, SIGSTOP), 0);
    const bool stored = keychain.setItem(QStringLiteral("USER_ID"), "G_2");
    const bool found = keychain.item(QStringLiteral("USER_ID")).has_value();
    kill(keyring, SIGCONT);
    SecretServiceKeychain::setTimeLimit(SecretServiceKeychain::defaultTimeLimit);

    EXPECT_FALSE(stored);
    EXPECT_FALSE(found);
    EXPECT_GT(turns, 0) << "the event loop stood still while the keychain waited";
    // `qWaitFor` turns the event loop until both calls that ran out of time have reported, one
    // message each.
    EXPECT_TRUE(QTest::qWaitFor([&told] { return told.size() == 2; }));
    // The handler holds `told` by reference, so it is cleared before `told` goes out of scope.
    SecretServiceKeychain::setUnavailableHandler({});
    ASSERT_FALSE(told.isEmpty());
    EXPECT_TRUE(told[0].contains(QStringLiteral("did not answer within"))) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("unlock it"))) << told[0].toStdString();
    // Once the keyring answers again, so does the keychain.
    EXPECT_TRUE(keychain.item(QStringLiteral("USER_ID")).has_value());
    // Removes the item again so the silent service stays empty for later runs.
    keychain.removeAll();
}

} // namespace
