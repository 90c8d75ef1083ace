#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class AppDelegate;
class ChatController;
class FriendsVC;
class HomeVC;

namespace devserver {
class RestServer;
}

namespace platform {
class Screen;
class Storyboard;
} // namespace platform

namespace testsupport {
class ConsentingBrowser;
}

// Renders every screen of a storyboard the way the running program shows it into PNG files of the phone
// window's size, signed in against a backend, plus the alerts and sheets that a screen shows without a
// network fault. Each screen is reached as a user reaches it: the side menu's screens in the centre of the
// home container (the menu as its open left panel), every other one pushed from the screen before it. The
// player hosts a chat with two other players in it and has a saved server; a friend in the chat talks in the
// lobby, the other player in it asked for friendship, a friend outside hosts a server and invited the player,
// and another player is banned from the chat. Needs a QApplication, a profile folder and a Secret Service for
// the keychain; the process's account session and lobby are signed in afterwards, and its Google+ session
// opens. Talks only to the given backend (also the social networks) and name service, both on this machine.
class ScreenGallery {
public:
    struct Settings {
        // host:port of the backend's REST service and the CA file that signed its certificate.
        QString backendHost;
        QString caFile;
        // Where the pictures go: NN-<storyboard id>.png, and NN-<storyboard id>-<scene>.png.
        QString outputFolder;
        // The Game Center player the gallery signs in as.
        QString playerID = QStringLiteral("G:100000001");
        QString alias = QStringLiteral("Player");
        // The backend run in this process, where the other players of the pictures get their accounts, and
        // the UDP port of its name service on 127.0.0.1, which the lobbies connect to.
        devserver::RestServer* backend = nullptr;
        quint16 nameServicePort = 0;
    };

    // A way to bring up an alert or a sheet on a screen that is on show.
    struct Scene {
        QString screenID;
        QString name;
        std::function<void(platform::Screen* screen)> show;
    };

    explicit ScreenGallery(Settings settings);
    ~ScreenGallery();

    // Signs in and renders every screen the storyboard holds; gives what could not be shown, empty when all
    // were. The files written are in written().
    QStringList run(platform::Storyboard& storyboard);
    QStringList written() const { return written_; }
    // The screens that came up with an alert of their own (a failed load shows one): worth a look.
    QStringList alertsOnLoad() const { return alertsOnLoad_; }

    // The alerts and sheets of the screens that have any.
    static QList<Scene> scenes();

private:
    // Another player of the pictures; the one who talks has a lobby of its own.
    struct Companion {
        QString alias;
        std::unique_ptr<ChatController> lobby;
    };

    QString signIn();
    // The player hosts a chat and saves a server; the other players do their parts in the backend.
    QString stage();
    // Brings the screen up as the user meets it; null when the storyboard cannot make it or the way there
    // failed.
    platform::Screen* open(const QString& identifier, HomeVC* home);
    // The Google+ people's list, reached by the friends screen's add button and its sheet's Google+.
    platform::Screen* pickGooglePlusPeople(FriendsVC* friends);
    // A few lines both ways in the lobby on show.
    void talk(platform::Screen* lobby);
    // Shows the screen in a fresh window, lets it load, runs the scene when given, and saves the window.
    QString render(const QString& identifier, const QString& fileName, const Scene* scene);

    Settings settings_;
    std::unique_ptr<AppDelegate> delegate_;
    std::vector<std::unique_ptr<Companion>> companions_;
    // Answers the social networks' sign-in pages for the player.
    std::unique_ptr<testsupport::ConsentingBrowser> browser_;
    QStringList written_;
    QStringList alertsOnLoad_;
};
