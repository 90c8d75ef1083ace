/*
 * Tests the profile screen against the devserver. SetUp shows the screen from its storyboard id,
 * and each test calls its handlers directly. The results are read from the alerts shown, the
 * requests the backend recorded, and the social clients' session and timer state. The fixture's
 * browser answers sign-in pages, and its extraQuery picks the account id reported or a refusal.
 * setBrowser replaces that browser when a test needs pages left unanswered or no browser at all.
 * The camera tests drive the capture dialog's signals by hand.
 */
#include "screens/account/MyProfileVC.h"

#include "SocialFixture.h"
#include "backend/ChatAPIHandler.h"
#include "model/ChatUser.h"
#include "platform/ui/ActionSheetStringPicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/RemoteImageView.h"
#include "screens/account/CameraCaptureDialog.h"

#include <QCameraDevice>
#include <QFileDialog>
#include <QImageCapture>
#include <QLabel>
#include <QLineEdit>
#include <QMediaDevices>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

using platform::social::SocialNetworkClient;

class MyProfileVCTest : public SocialFixture {
protected:
    // The fixture's SetUp must run first, since show needs the window and the server it prepares.
    void SetUp() override {
        SocialFixture::SetUp();
        profile = show<MyProfileVC>(MyProfileVC::storyboardID);
    }

    // The screen under test, shown again in each test's SetUp.
    MyProfileVC* profile = nullptr;
};

TEST_F(MyProfileVCTest, StarsShowTheTruncatedRatingOrAllWhite) {
    // n is the rating given to setRating and black is how many stars must be black; 7 and -1 are
    // out of range and give all white, not five or none by clamping.
    const struct {
        int n;
        int black;
    } cases[] = {{3, 3}, {5, 5}, {1, 1}, {0, 0}, {7, 0}, {-1, 0}};
    for (const auto& c : cases) {
        profile->setRating(c.n);
        // Star k is black when k is at most black; with n 3, stars 1 to 3 are black and 4 and 5
        // are white.
        for (int number = 1; number <= 5; ++number)
            EXPECT_EQ(profile->star(number)->imageName(),
                      number <= c.black ? QStringLiteral("star_black.png") : QStringLiteral("star_white.png"))
                << "n " << c.n << " star " << number;
    }
}

TEST_F(MyProfileVCTest, PasswordFormChecksInOrderAndSendsNothingUntilValid) {
    // Enters password mode, which shows the back button and hides the Facebook button; the test
    // later reads the back button as the sign of that mode.
    profile->onBtnChangePassword();
    EXPECT_TRUE(profile->btnBack()->isVisibleTo(profile));
    EXPECT_FALSE(profile->btnFacebook()->isVisibleTo(profile));
    // With every field empty, the current password is checked first.
    profile->onBtnChangeDone();
    EXPECT_EQ(lastAlertMessage(), QStringLiteral("Please specify your current password."));
    alerts().last()->tapButton(QStringLiteral("OK"));
    profile->txtCurPassword()->setText(QStringLiteral("old"));
    profile->onBtnChangeDone();
    EXPECT_EQ(lastAlertMessage(), QStringLiteral("Please specify your new password."));
    alerts().last()->tapButton(QStringLiteral("OK"));
    profile->txtNewPassword()->setText(QStringLiteral("new1"));
    profile->txtConPassword()->setText(QStringLiteral("new2"));
    // A mismatch empties the new and confirmation fields but keeps the current password.
    profile->onBtnChangeDone();
    EXPECT_EQ(lastAlertMessage(),
              QStringLiteral("Your confirmation password doesn't match with new password."));
    EXPECT_EQ(profile->txtCurPassword()->text(), QStringLiteral("old"));
    EXPECT_TRUE(profile->txtNewPassword()->text().isEmpty());
    EXPECT_TRUE(profile->txtConPassword()->text().isEmpty());
    // None of the refused forms sent a change to the backend.
    EXPECT_TRUE(requestsFor("changepw").empty());
}

// A change the backend takes ends the password mode and says so, in the backend's words when it sends some; a
// refused one says why, empties the current password and stays in the password mode.
TEST_F(MyProfileVCTest, APasswordChangeSaysItWorkedOrWhyNot) {
    struct Case {
        const char* name;
        const char* current;
        const char* reply; // nullptr: the devserver's own
        const char* title;
        const char* message;
        bool stays;
    };
    // The cases run in order against one account: the first changes the password to new1, so the
    // second sends new1, and the third sends the old password and is refused.
    const Case cases[] = {
        {"taken", "pw", nullptr, "Change Password", "Your password has been changed.", false},
        {"taken with a text", "new1", R"({"success": true, "data": "Password updated", "error": null})",
         "Change Password", "Password updated", false},
        {"refused", "pw", nullptr, "Error", "Wrong password", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The canned reply replaces the devserver's answer on users.php for this case only; it is
        // cleared at the end of each pass.
        if (c.reply)
            server->setCannedReply("/chatserver/apis/users.php", 200, c.reply);
        profile->onBtnChangePassword();
        profile->txtCurPassword()->setText(QLatin1String(c.current));
        profile->txtNewPassword()->setText(QStringLiteral("new1"));
        profile->txtConPassword()->setText(QStringLiteral("new1"));
        profile->onBtnChangeDone();
        answerAlert(QLatin1String(c.title), QLatin1String(c.message));
        // Only a refused change stays in password mode, where the back button is visible.
        EXPECT_EQ(profile->btnBack()->isVisibleTo(profile), c.stays);
        EXPECT_EQ(profile->txtCurPassword()->text().isEmpty(), c.stays);
        server->clearCannedReplies();
    }
}

TEST_F(MyProfileVCTest, FacebookLinksThroughTheBrowserAndThenRefusesASecondLink) {
    // login_hint picks the account the sign-in reports: 100001 comes back as social_id.
    browser.extraQuery = QStringLiteral("login_hint=100001");
    profile->onBtnFacebook();
    EXPECT_EQ(lastAlertMessage(), QStringLiteral("Successfully associated social account."));
    const auto linked = requestsFor("addsocial");
    ASSERT_EQ(linked.size(), 1u);
    EXPECT_EQ(linked[0].field("social_id"), "100001");
    EXPECT_EQ(linked[0].field("image_url"), "https://facebook.example.org/ann");
    // Type 1 is Facebook here; the Google Plus test below expects 2.
    EXPECT_EQ(linked[0].field("social_type_id"), "1");
    // The network's token proves the account is the user's.
    EXPECT_EQ(linked[0].field("access_token"), SocialNetworkClient::facebook().accessToken().toStdString());
    ASSERT_TRUE(delegate->userLoggedIn()->getSocialInfoForId(QStringLiteral("facebook")));
    alerts().last()->tapButton(QStringLiteral("OK"));

    // The screen holds the linked user at once, named as the game knows the player: pressing Facebook again
    // says so, and opens no session again.
    EXPECT_EQ(profile->currentUser(), delegate->userLoggedIn());
    EXPECT_EQ(profile->lblUserName()->text(), QStringLiteral("Local Hero"));
    // Closes the network session, so a second press that signed in again would show up as an open
    // session or another browser page.
    SocialNetworkClient::facebook().closeSession();
    // Pages the browser opened so far; the second press must not add one.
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
    EXPECT_EQ(linked[0].field("image_url"), "https://127.0.0.1:1/bob.jpg");
    EXPECT_EQ(linked[0].field("social_type_id"), "2");
    alerts().last()->tapButton(QStringLiteral("OK"));

    // Pressed again at once, the button knows the link.
    profile->onBtnGooglePlus();
    EXPECT_EQ(lastAlertMessage(), QStringLiteral("Your account is already associated with Google Plus."));
    // Still one addsocial request: the second press sent nothing.
    EXPECT_EQ(requestsFor("addsocial").size(), 1u);
}

TEST_F(MyProfileVCTest, ARefusedConsentShowsTheNetworksTextAndLinksNothing) {
    // deny=1 makes the sign-in page refuse, and the network's text is shown as is.
    browser.extraQuery = QStringLiteral("deny=1");
    profile->onBtnFacebook();
    platform::Alert* alert = waitForAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), QStringLiteral("Error"));
    EXPECT_EQ(alert->message(), QStringLiteral("The user refused"));
    EXPECT_TRUE(requestsFor("addsocial").empty());
    EXPECT_FALSE(SocialNetworkClient::facebook().isSessionOpen());
}

// Whether something listens on that port of 127.0.0.1.
static bool listens(int port) {
    // Waits up to 10 seconds for the socket to end up connected or unconnected; a refused
    // connection ends unconnected, so the function returns true only when something accepted.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    return QTest::qWaitFor(
               [&] {
                   return socket.state() == QAbstractSocket::ConnectedState ||
                          socket.state() == QAbstractSocket::UnconnectedState;
               },
               10000) &&
           socket.state() == QAbstractSocket::ConnectedState;
}

TEST_F(MyProfileVCTest, AnUnansweredSignInPageTimesOutAndATryAgainOpensANewPage) {
    // This browser records each page and reports success, but never answers a page.
    QList<QUrl> pages; // a browser whose user never answers
    SocialNetworkClient::setBrowser([&pages](const QUrl& url) {
        pages.append(url);
        return true;
    });
    // The sign-in listener's port is read from the page's redirect_uri query, decoded first.
    const auto listenerPort = [](const QUrl& page) {
        return QUrl(QUrlQuery(page).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded))
            .port();
    };
    profile->onBtnFacebook();
    waitFor([&] { return pages.size() == 1; });
    QTimer* limit = SocialNetworkClient::facebook().signInTimer();
    EXPECT_TRUE(limit->isActive());
    // Five minutes in milliseconds: 300000.
    EXPECT_EQ(limit->interval(), 5 * 60 * 1000);
    EXPECT_TRUE(listens(listenerPort(pages[0])));

    // Emits the timer's timeout at once instead of waiting five minutes.
    ASSERT_TRUE(QMetaObject::invokeMethod(limit, "timeout"));
    platform::Alert* alert = waitForAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), QStringLiteral("Error"));
    EXPECT_EQ(alert->message(),
              QStringLiteral("The facebook sign-in page was not answered in time. Please try again."));
    // After the timeout, the listener on the first page's port no longer accepts connections.
    EXPECT_FALSE(listens(listenerPort(pages[0])));
    EXPECT_FALSE(SocialNetworkClient::facebook().isSessionOpen());
    alert->tapButton(QStringLiteral("OK"));

    profile->onBtnFacebook();
    waitFor([&] { return pages.size() == 2; });
    // A retry builds a new page instead of reusing the timed-out one.
    EXPECT_NE(pages[1], pages[0]);
    browser.extraQuery = QStringLiteral("login_hint=100001");
    // The fixture's browser answers the second page as the account 100001.
    browser.open(pages[1]);
    EXPECT_EQ(lastAlertMessage(), QStringLiteral("Successfully associated social account."));
    // A sign-in that is answered stops the timer.
    EXPECT_FALSE(limit->isActive());
}

TEST_F(MyProfileVCTest, WithoutABrowserTheSignInFailsAtOnceAndSaysWhatToInstall) {
    QUrl page;
    SocialNetworkClient::setBrowser([&page](const QUrl& url) {
        page = url;
        // Returning false reports that no browser could be started.
        return false;
    });
    profile->onBtnFacebook();
    platform::Alert* alert = waitForAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(),
              QStringLiteral("No web browser could be started for the facebook sign-in page. "
                             "Install one (xdg-open) and try again."));
    // The failure is immediate: no timer runs, and no listener is left on the page's port.
    EXPECT_FALSE(SocialNetworkClient::facebook().signInTimer()->isActive());
    EXPECT_FALSE(listens(
        QUrl(QUrlQuery(page).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded)).port()));
}

TEST_F(MyProfileVCTest, AnExpiredTokenIsReportedAndClosesTheSession) {
    browser.extraQuery = QStringLiteral("login_hint=100002");
    bool opened = false;
    // Opens the session first; the callback gets an empty error on success.
    SocialNetworkClient::facebook().openSession([&](const QString& error) { opened = error.isEmpty(); });
    waitFor([&] { return opened; });
    // Tokens expire after the session is open, so the press finds an open session whose token no
    // longer works.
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
    // Gives any request 50 ms to go out before checking that none did.
    QTest::qWait(50);
    EXPECT_TRUE(requestsFor("addsocial").empty());
    EXPECT_EQ(browser.opened, 0);
}

TEST_F(MyProfileVCTest, AFailedUploadSaysWhyAndKeepsTheNewPictureOnScreen) {
    struct Case {
        const char* name;
        int status;
        const char* body;
        QString message;
    };
    // A 413 with an empty body is expected to show ChatAPIHandler::tooLargeErrorText.
    const Case cases[] = {
        {"the backend's refusal", 200, R"({"success": false, "data": null, "error": "Upload refused"})",
         QStringLiteral("Upload refused")},
        {"a body the server would not take", 413, "", ChatAPIHandler::tooLargeErrorText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->setCannedReply("/chatserver/apis/users.php", c.status, c.body);
        // A 40 by 20 red picture: after the failure, its top-left pixel must still be red on
        // screen.
        QImage picked(40, 20, QImage::Format_RGB32);
        picked.fill(Qt::red);
        profile->didFinishPickingImage(picked);
        EXPECT_EQ(lastAlertMessage(), c.message);
        EXPECT_FALSE(profile->imgUser()->showsPlaceholder());
        EXPECT_EQ(profile->imgUser()->picture().toImage().pixelColor(0, 0), QColor(Qt::red));
        // Dismisses every alert so the next case starts with none.
        for (platform::Alert* alert : alerts())
            alert->tapButton(QStringLiteral("OK"));
    }
}

TEST_F(MyProfileVCTest, ADetailedCameraPhotoIsUploadedAsTheEditedSquare) {
    // Noise is what a detailed photo is to JPEG: whole, it would pass the backend's upload limit. The user
    // picks its file as a camera saved it, through the picture's sheet and the file dialog.
    QImage photo(3000, 3000, QImage::Format_RGB32);
    // Seed 7 gives the same photo on every run; fillRange writes 3000 random 32-bit pixels into
    // each row.
    QRandomGenerator noise(7);
    for (int y = 0; y < photo.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(photo.scanLine(y));
        noise.fillRange(row, photo.width());
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("photo.jpg"));
    // Quality 95 keeps the noisy file large.
    ASSERT_TRUE(photo.save(path, "JPEG", 95));
    profile->onBtnImageUpdate();
    platform::Alert* sheet = waitForAlert();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->tapButton(QStringLiteral("Pick from gallery")));
    QFileDialog* dialog = nullptr;
    waitFor([&] { return (dialog = profile->findChild<QFileDialog*>()) != nullptr; });
    dialog->selectFile(path);
    // Holds the upload's reply so the screen can be checked while the upload is still under way.
    server->holdReplies("/chatserver/apis/users.php");
    static_cast<QDialog*>(dialog)->accept();

    // The edited square shows at once, while it goes to the backend.
    waitFor([&] { return server->heldReplies() == 1; });
    EXPECT_EQ(profile->imgUser()->picture().width(), MyProfileVC::kEditedPictureSide);
    server->releaseReplies();
    waitUntilLoaded(profile);
    EXPECT_TRUE(alerts().isEmpty()) << lastAlertMessage().toStdString();
    ASSERT_EQ(requestsFor("setimage").size(), 1u);
    // The image address comes from the upload's reply.
    EXPECT_FALSE(QString(profile->currentUser()->image_url()).isEmpty());
}

TEST_F(MyProfileVCTest, WithoutACameraTakingAPictureSaysSoAndSendsNothing) {
    // Runs only where no video input is found.
    if (!QMediaDevices::videoInputs().isEmpty())
        GTEST_SKIP() << "this machine has a camera";
    profile->onBtnImageUpdate();
    platform::Alert* sheet = waitForAlert();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), QStringLiteral("SELECT IMAGE SOURCE"));
    ASSERT_TRUE(sheet->tapButton(QStringLiteral("Take a picture")));
    // Waits for a single alert that is not the sheet, which means the sheet has closed and the
    // camera message has taken its place.
    waitFor([&] { return alerts().size() == 1 && alerts()[0] != sheet; });
    EXPECT_EQ(alerts()[0]->message(),
              QStringLiteral("No camera was found. Connect a camera, or pick a picture from the gallery."));
    EXPECT_TRUE(requestsFor("setimage").empty());
}

TEST_F(MyProfileVCTest, APictureTakenWithTheCameraIsShownAndUploaded) {
    // No camera here: the dialog's capture answers as a camera's would.
    QPointer<CameraCaptureDialog> dialog = profile->takePictureWith(QCameraDevice());
    dialog->open();
    QImage nothing;
    // A null image keeps the dialog open and asks for another try.
    emit dialog->imageCapture()->imageCaptured(1, nothing);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->lblStatus()->text(), QStringLiteral("The camera gave no picture. Please try again."));

    QImage taken(64, 48, QImage::Format_RGB32);
    taken.fill(Qt::blue);
    emit dialog->imageCapture()->imageCaptured(2, taken);
    waitFor([&] { return dialog.isNull(); });
    EXPECT_EQ(profile->imgUser()->picture().toImage().pixelColor(0, 0), QColor(Qt::blue));
    // A 64 by 48 picture is cut to its centre square, whose side is the shorter one: 48.
    EXPECT_EQ(profile->imgUser()->picture().width(), 48); // the centre square
    waitUntilLoaded(profile);
    ASSERT_EQ(requestsFor("setimage").size(), 1u);
}
