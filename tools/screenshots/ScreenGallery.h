#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class AppDelegate;
class ChatController;
class HomeVC;

namespace devserver {
class RestServer;
}

namespace platform {
class Screen;
class Storyboard;
} // namespace platform

// Renders every screen of a storyboard the way the running program shows it (the centre of the home
// container, the side menu as its open left panel) into PNG files of the phone window's size, signed in
// against a backend, plus the alerts and sheets that a screen shows without a network fault. The player hosts
// a chat with two other players in it, friends of the player: the lobby shows a conversation, and the room's
// screens (settings, users, inviting) are opened from that lobby as a user opens them. Needs a QApplication,
// a profile folder and a Secret Service for the keychain; the process's account session and lobby are signed
// in afterwards. Talks only to the given backend and name service, both on this machine.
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
    struct Companion;

    QString signIn();
    // The player hosts a chat; the companions sit in it with lobbies of their own.
    QString hostARoom();
    // Brings the screen up as the user meets it; null when the storyboard cannot make it.
    platform::Screen* open(const QString& identifier, HomeVC* home);
    // A few lines both ways in the lobby on show.
    void talk(platform::Screen* lobby);
    // Shows the screen in a fresh window, lets it load, runs the scene when given, and saves the window.
    QString render(const QString& identifier, const QString& fileName, const Scene* scene);

    Settings settings_;
    std::unique_ptr<AppDelegate> delegate_;
    std::vector<std::unique_ptr<Companion>> companions_;
    QStringList written_;
    QStringList alertsOnLoad_;
};
