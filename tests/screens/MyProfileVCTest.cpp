#include "screens/social/MyProfileVC.h"

#include "ScreensFixture.h"
#include "backend/CacheController.h"
#include "model/ChatSocialType.h"
#include "model/ChatUser.h"
#include "model/JsonMapper.h"
#include "platform/social/SocialNetworkClient.h"
#include "platform/ui/ActionSheetStringPicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/RemoteImageView.h"

#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrlQuery>

using platform::social::SocialNetworkClient;

namespace {

// The test plays the system browser: it follows the sign-in page's redirects, with the consent a click
// would give, up to the program's loopback listener.
class TestBrowser {
public:
    QString extraQuery; // "login_hint=..." to consent as that account, "deny=1" to refuse
    int opened = 0;

    void open(const QUrl& start) {
        ++opened;
        QUrl url = start;
        QUrlQuery query(url);
        for (const auto& [key, value] : QUrlQuery(extraQuery).queryItems())
            query.addQueryItem(key, value);
        url.setQuery(query);
        if (extraQuery.startsWith(QLatin1String("deny")))
            url.setPath(url.path().replace(QLatin1String("/authorize"), QLatin1String("/consent")));
        for (int hop = 0; hop < 5 && url.isValid(); ++hop) {
            QNetworkRequest request(url);
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            tls.addCaCertificates(QSslCertificate::fromPath(
                QString::fromStdString(testsupport::TestCertificates::get().caFile())));
            request.setSslConfiguration(tls);
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                 QNetworkRequest::ManualRedirectPolicy);
            QNetworkReply* reply = access_.get(request);
            if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 30000))
                return;
            const QUrl next = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
            reply->deleteLater();
            url = next.isValid() ? url.resolved(next) : QUrl();
        }
    }

private:
    QNetworkAccessManager access_;
};

} // namespace

class MyProfileVCTest : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        platform::UserDefaults::standard().setValue(
            QStringLiteral("VELTRANO_SOCIAL_BASE_URL"),
            QStringLiteral("https://localhost:%1").arg(server->port()));
        platform::UserDefaults::standard().setValue(
            QStringLiteral("VELTRANO_SOCIAL_CA_FILE"),
            QString::fromStdString(testsupport::TestCertificates::get().caFile()));
        static const bool keychainSet = [] {
            SocialNetworkClient::setSharedKeychain(std::make_shared<platform::keychain::MemoryKeychain>());
            devserver::SocialNetworks& networks = server->socialNetworks();
            networks.addAccount(
                "facebook", {"100001", "Ann Facebook", "https://facebook.example.org/ann", "", {"100002"}});
            networks.addAccount("facebook", {"100002", "Bob Facebook", "", "", {"100001"}});
            networks.addAccount("googleplus",
                                {"200002", "Bob Plus", "", "https://plus.example.org/bob.jpg", {}});
            return true;
        }();
        (void)keychainSet;
        SocialNetworkClient::setBrowser([this](const QUrl& url) { browser.open(url); });
        SocialNetworkClient::facebook().closeSession();
        SocialNetworkClient::googlePlus().closeSession();
        RecordList<ChatSocialType> types;
        for (const auto& [id, stringId, name] :
             {std::tuple{1, "facebook", "Facebook"}, std::tuple{2, "googleplus", "Google+"},
              std::tuple{3, "gamecenter", "Game Center"}})
            types.append(JsonMapper::recordFromJson<ChatSocialType>(
                QJsonObject{{"id", id}, {"string_id", stringId}, {"name", name}, {"enabled", "1"}}));
        CacheController::getInstance().setSocial_types(types);
        CacheController::getInstance().setSocial_types_temp(types);
        userId = signInSharedClient();
        delegate->setUserLoggedIn(JsonMapper::recordFromJson<ChatUser>(
            QJsonObject{{"id", userId}, {"name", "G_me"}, {"alias", "Me"}}));
        profile = show<MyProfileVC>(MyProfileVC::storyboardID);
    }

    QString lastAlertMessage() {
        platform::Alert* alert = waitForAlert();
        return alert ? alert->message() : QString();
    }

    TestBrowser browser;
    int userId = 0;
    MyProfileVC* profile = nullptr;
};

TEST_F(MyProfileVCTest, StarsShowTheTruncatedRatingOrAllWhite) {
    const struct {
        int n;
        int black;
    } cases[] = {{3, 3}, {5, 5}, {1, 1}, {0, 0}, {7, 0}, {-1, 0}};
    for (const auto& c : cases) {
        profile->setRating(c.n);
        for (int number = 1; number <= 5; ++number)
            EXPECT_EQ(profile->star(number)->imageName(),
                      number <= c.black ? QStringLiteral("star_black.png") : QStringLiteral("star_white.png"))
                << "n " << c.n << " star " << number;
    }
}

TEST_F(MyProfileVCTest, PasswordFormChecksInOrderAndSendsNothingUntilValid) {
    profile->onBtnChangePassword();
    EXPECT_TRUE(profile->btnBack()->isVisibleTo(profile));
    EXPECT_FALSE(profile->btnFacebook()->isVisibleTo(profile));
    profile->onBtnChangeDone();
    EXPECT_EQ(lastAlertMessage(), QStringLiteral("Please specify your current password."));
    alerts().last()->tapButton(QStringLiteral("OK"));
    profile->txtCurPassword()->setText(QStringLiteral("old"));
    profile->onBtnChangeDone();
    EXPECT_EQ(lastAlertMessage(), QStringLiteral("Please specify your new password."));
    alerts().last()->tapButton(QStringLiteral("OK"));
    profile->txtNewPassword()->setText(QStringLiteral("new1"));
    profile->txtConPassword()->setText(QStringLiteral("new2"));
    profile->onBtnChangeDone();
    EXPECT_EQ(lastAlertMessage(),
              QStringLiteral("Your confirmation password doesn't match with new password."));
    EXPECT_EQ(profile->txtCurPassword()->text(), QStringLiteral("old"));
    EXPECT_TRUE(profile->txtNewPassword()->text().isEmpty());
    EXPECT_TRUE(profile->txtConPassword()->text().isEmpty());
    EXPECT_TRUE(requestsFor("changepw").empty());
}

TEST_F(MyProfileVCTest, FacebookLinksThroughTheBrowserAndThenRefusesASecondLink) {
    browser.extraQuery = QStringLiteral("login_hint=100001");
    profile->onBtnFacebook();
    EXPECT_EQ(lastAlertMessage(), QStringLiteral("Successfully associated social account."));
    const auto linked = requestsFor("addsocial");
    ASSERT_EQ(linked.size(), 1u);
    EXPECT_EQ(linked[0].field("social_id"), "100001");
    EXPECT_EQ(linked[0].field("image_url"), "https://facebook.example.org/ann");
    EXPECT_EQ(linked[0].field("social_type_id"), "1");
    ASSERT_TRUE(delegate->userLoggedIn()->getSocialInfoForId(QStringLiteral("facebook")));
    alerts().last()->tapButton(QStringLiteral("OK"));

    // On its next appearance the screen knows the link: no session is opened again.
    profile->setValue(delegate->userLoggedIn());
    SocialNetworkClient::facebook().closeSession();
    const int opened = browser.opened;
    profile->onBtnFacebook();
    EXPECT_EQ(lastAlertMessage(), QStringLiteral("Your account is already associated with Facebook."));
    EXPECT_EQ(browser.opened, opened);
    EXPECT_FALSE(SocialNetworkClient::facebook().isSessionOpen());
}

TEST_F(MyProfileVCTest, GooglePlusLinksWithThePictureAddress) {
    browser.extraQuery = QStringLiteral("login_hint=200002");
    profile->onBtnGooglePlus();
    EXPECT_EQ(lastAlertMessage(), QStringLiteral("Successfully associated social account."));
    const auto linked = requestsFor("addsocial");
    ASSERT_EQ(linked.size(), 1u);
    EXPECT_EQ(linked[0].field("social_id"), "200002");
    EXPECT_EQ(linked[0].field("image_url"), "https://plus.example.org/bob.jpg");
    EXPECT_EQ(linked[0].field("social_type_id"), "2");
}

TEST_F(MyProfileVCTest, ARefusedConsentShowsTheNetworksTextAndLinksNothing) {
    browser.extraQuery = QStringLiteral("deny=1");
    profile->onBtnFacebook();
    platform::Alert* alert = waitForAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), QStringLiteral("Error"));
    EXPECT_EQ(alert->message(), QStringLiteral("The user refused"));
    EXPECT_TRUE(requestsFor("addsocial").empty());
    EXPECT_FALSE(SocialNetworkClient::facebook().isSessionOpen());
}

TEST_F(MyProfileVCTest, AnExpiredTokenIsReportedAndClosesTheSession) {
    browser.extraQuery = QStringLiteral("login_hint=100002");
    bool opened = false;
    SocialNetworkClient::facebook().openSession([&](const QString& error) { opened = error.isEmpty(); });
    waitFor([&] { return opened; });
    server->socialNetworks().expireTokens();
    profile->onBtnFacebook();
    EXPECT_EQ(lastAlertMessage(), QStringLiteral("Error getting facebook user info."));
    EXPECT_FALSE(SocialNetworkClient::facebook().isSessionOpen());
    EXPECT_TRUE(requestsFor("addsocial").empty());
}

TEST_F(MyProfileVCTest, GameCenterFromThePickerSendsNothing) {
    profile->onBtnSocialLogin();
    const auto pickers = platform::ActionSheetStringPicker::presentedIn(window.get());
    ASSERT_EQ(pickers.size(), 1);
    EXPECT_EQ(pickers[0]->title(), QStringLiteral("select a source"));
    ASSERT_TRUE(pickers[0]->selectRow(2));
    pickers[0]->done();
    QTest::qWait(50);
    EXPECT_TRUE(requestsFor("addsocial").empty());
    EXPECT_EQ(browser.opened, 0);
}

TEST_F(MyProfileVCTest, AFailedUploadKeepsTheNewPictureOnScreen) {
    server->setCannedReply("/chatserver/apis/users.php", 200,
                           R"({"success": false, "data": null, "error": "Upload refused"})");
    QImage picked(40, 20, QImage::Format_RGB32);
    picked.fill(Qt::red);
    profile->didFinishPickingImage(picked);
    EXPECT_EQ(lastAlertMessage(), QStringLiteral("Upload refused"));
    EXPECT_FALSE(profile->imgUser()->showsPlaceholder());
    EXPECT_EQ(profile->imgUser()->picture().toImage().pixelColor(0, 0), QColor(Qt::red));
}
