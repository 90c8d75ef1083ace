#include "platform/social/SocialNetworkClient.h"

#include "platform/UserDefaults.h"
#include "platform/keychain/MemoryKeychain.h"
#include "support/TemporaryProfile.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QThread>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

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
        // The pause widens the time in which a close is still removing the token, so an open that
        // read the keychain too early would still find it.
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
    // The stored token stands for the session that closeSession ends just below.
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
    // Either outcome ends the wait: a recorded page means a fresh sign-in began, while opened
    // means the old token was taken. The checks below accept only the first.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pages.isEmpty() || opened; }, 10000));
    EXPECT_EQ(pages.size(), 1);
    EXPECT_FALSE(client.isSessionOpen());
    // setBrowser is static; resetting it drops the lambda that refers to the local pages list
    // before that list goes out of scope.
    SocialNetworkClient::setBrowser([](const QUrl&) { return true; });
}

// The listener on 127.0.0.1 can be reached by anything on the machine: a redirect without the state of the
// sign-in in progress is ignored whatever it carries, and the network's text is shown decoded.
TEST(SocialNetworkClientTest, TheListenerTakesOnlyARedirectWithTheSignInsState) {
    testsupport::useTemporaryProfile();
    platform::UserDefaults::standard().setValue(QStringLiteral("VELTRANO_SOCIAL_BASE_URL"),
                                                QStringLiteral("https://127.0.0.1:1"));
    SocialNetworkClient client(SocialNetwork::Facebook, std::make_shared<MemoryKeychain>());
    QList<QUrl> pages;
    SocialNetworkClient::setBrowser([&pages](const QUrl& url) {
        pages.append(url);
        return true;
    });
    std::optional<QString> outcome;
    client.openSession([&outcome](const QString& error) { outcome = error; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pages.isEmpty(); }, 10000));
    const QUrlQuery page(pages.first());
    // The sign-in page's query names the listener a redirect must reach and the state it must
    // bring back.
    const QUrl listener(page.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    const QString state = page.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    ASSERT_EQ(listener.host(), QStringLiteral("127.0.0.1"));
    ASSERT_FALSE(state.isEmpty());

    QNetworkAccessManager sender;
    const auto redirect = [&](const QString& query) {
        QUrl url(listener);
        url.setQuery(query);
        QNetworkReply* reply = sender.get(QNetworkRequest(url));
        EXPECT_TRUE(QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000));
        reply->deleteLater();
        // A zero wait lets queued events run, so the client has handled the request before outcome
        // is checked.
        QTest::qWait(0);
    };
    // Three strays: one with no state, one with a wrong state and one with an empty state. None
    // may end the sign-in, whatever error or code it carries.
    for (const QString& stray :
         {QStringLiteral("error=access_denied&error_description=Sign%20in%20at%20evil.example"),
          QStringLiteral("error=access_denied&state=not-the-state"), QStringLiteral("code=abc&state=")}) {
        SCOPED_TRACE(stray.toStdString());
        redirect(stray);
        EXPECT_FALSE(outcome.has_value()) << outcome.value_or(QString()).toStdString();
    }
    // The listener's address given directly without a state is reported as handled, yet the
    // sign-in stays open.
    EXPECT_TRUE(client.handleOpenURL(QUrl(listener.toString() + QStringLiteral("?error=access_denied"))));
    EXPECT_FALSE(outcome.has_value());

    // The description decodes '+' to a space and %2C, %20, %25 and %2B to ',', ' ', '%' and '+',
    // giving the text checked below. The state is percent-encoded so any reserved character in it
    // survives the query.
    redirect(
        QStringLiteral("error=access_denied&error_description=The+user+refused%2C%20100%25%2Bsure&state=") +
        QString::fromLatin1(QUrl::toPercentEncoding(state)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 10000));
    EXPECT_EQ(*outcome, QStringLiteral("The user refused, 100%+sure"));
    EXPECT_FALSE(client.isSessionOpen());
    SocialNetworkClient::setBrowser([](const QUrl&) { return true; });
}

} // namespace
