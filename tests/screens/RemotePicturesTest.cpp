// Pictures from the network as the program loads them: trusted through the program's own CA setting alone,
// and only from http(s) addresses.
#include "SocialFixture.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/RemoteImageView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "screens/account/MyProfileVC.h"
#include "screens/friends/FriendsImport.h"
#include "screens/friends/ListPeopleViewController.h"

#include <QBuffer>
#include <QLabel>
#include <QTemporaryDir>

class RemotePicturesTest : public SocialFixture {
protected:
    static QByteArray jpegOf(const QColor& colour) {
        QImage image(48, 48, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
        return jpeg;
    }

    static bool isGreen(const QColor& colour) {
        return colour.green() > 200 && colour.red() < 60 && colour.blue() < 60;
    }
};

// The backend's CA is trusted only through the setting that a local run writes (the fixture's
// "VELTRANO_BACKEND_CA_FILE"); nothing else in the process trusts it. Each picture picked is the one that
// comes back and shows, the second as the first; a transparent one is laid over white, as the circle shows
// it.
TEST_F(RemotePicturesTest, EachUploadedProfilePictureComesBackFromTheBackendAndShows) {
    struct Case {
        const char* name;
        QColor fill;
        QColor shown;
    };
    const Case cases[] = {
        {"a green picture", Qt::green, Qt::green},
        {"then a blue one", Qt::blue, Qt::blue},
        {"then a transparent one", Qt::transparent, Qt::white},
    };
    MyProfileVC* profile = show<MyProfileVC>(MyProfileVC::storyboardID);
    platform::RemoteImageView* picture = profile->imgUser();
    QUrl previous;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage picked(64, 64, QImage::Format_ARGB32);
        picked.fill(c.fill);
        profile->didFinishPickingImage(picked);
        waitFor([&] {
            return picture->imageUrl() != previous &&
                   picture->imageUrl().path().startsWith(QLatin1String("/images/"));
        });
        previous = picture->imageUrl();
        waitFor([&] { return !picture->isLoading(); });
        EXPECT_FALSE(picture->showsPlaceholder());
        const QImage shown = picture->picture().toImage();
        const QColor centre = shown.pixelColor(shown.width() / 2, shown.height() / 2);
        for (const auto& [got, wanted] :
             {std::pair{centre.red(), c.shown.red()}, std::pair{centre.green(), c.shown.green()},
              std::pair{centre.blue(), c.shown.blue()}})
            EXPECT_NEAR(got, wanted, 40) << centre.name().toStdString();
    }
}

// The people picker loads a person's picture from the web only: an address of a local file or of the
// program's own resources that came in a social network's reply is never read.
TEST_F(RemotePicturesTest, ThePeoplePickerLoadsPicturesFromWebAddressesOnly) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString localFile = folder.filePath(QStringLiteral("local.png"));
    QImage red(48, 48, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(localFile));
    const std::string webPicture = server->accounts().setPicture(userId, jpegOf(Qt::green).toStdString(),
                                                                 "https://" + serverHost().toStdString());
    devserver::SocialNetworks& networks = server->socialNetworks();
    networks.addAccount("googleplus", {"200101", "Pat Plus", "", "", {"200102", "200103", "200104"}});
    networks.addAccount(
        "googleplus",
        {"200102", "File Pic", "", QUrl::fromLocalFile(localFile).toString().toStdString(), {}});
    networks.addAccount("googleplus", {"200103", "Resource Pic", "", "qrc:/images/icon_check.svg", {}});
    networks.addAccount("googleplus", {"200104", "Web Pic", "", webPicture, {}});

    auto* host = new platform::Screen;
    navigation = new platform::NavigationController(host);
    window->setRootScreen(navigation);
    FriendsImport import(host, nullptr, [](const QJsonValue&) {});
    browser.extraQuery = QStringLiteral("login_hint=200101");
    import.showGooglePlus();
    ListPeopleViewController* people = nullptr;
    waitFor([&] {
        people = qobject_cast<ListPeopleViewController*>(navigation->topScreen());
        return people && people->peopleList().size() == 3;
    });

    // What each row's picture shows, by the person's name: null while it is the placeholder.
    const QImage placeholder = platform::ImageStore::image(QStringLiteral("icon_user.jpeg")).toImage();
    const auto picturesShown = [&] {
        QMap<QString, QImage> shown;
        for (int row = 0; row < 3; ++row) {
            platform::TableViewCell* cell = people->tableView()->cellForRow({0, row});
            QString name;
            QImage picture;
            for (QLabel* label : cell->findChildren<QLabel*>()) {
                if (!label->pixmap().isNull())
                    picture = label->pixmap().toImage();
                else if (!label->text().isEmpty() && label->text() != QStringLiteral("\u2713"))
                    name = label->text();
            }
            shown.insert(name, picture == placeholder ? QImage() : picture);
        }
        return shown;
    };
    // Pictures load one after another, in the list's order: the web picture is the last.
    waitFor([&] { return !picturesShown().value(QStringLiteral("Web Pic")).isNull(); });
    const auto shown = picturesShown();
    EXPECT_TRUE(shown.value(QStringLiteral("File Pic")).isNull());
    EXPECT_TRUE(shown.value(QStringLiteral("Resource Pic")).isNull());
    const QImage web = shown.value(QStringLiteral("Web Pic"));
    EXPECT_TRUE(isGreen(web.pixelColor(web.width() / 2, web.height() / 2)));
}
