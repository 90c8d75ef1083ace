/*
 * Drives the gallery as a whole. run points the app's settings, social sign-in browser, game
 * centre and lobby at local services, then signs in and stages the backend. It then renders one
 * picture per storyboard identifier and one more per scene listed for it. Each render builds a
 * fresh window and home container, opens the screen, settles, saves a PNG and then tears
 * everything down again. The destructor undoes the process-wide settings that run made.
 */
#include "ScreenGallery.h"

#include "GalleryCast.h"
#include "GalleryWaits.h"
#include "app/AppAuthenticationEnvironment.h"
#include "app/AppDelegate.h"
#include "app/HomeVC.h"
#include "app/PlaceholderScreen.h"
#include "backend/AuthenticationManager.h"
#include "backend/NormalizedPlayerID.h"
#include "lobby/ChatController.h"
#include "lobby/LobbySettings.h"
#include "platform/Application.h"
#include "platform/UserDefaults.h"
#include "platform/gamecenter/LocalGameCenter.h"
#include "platform/social/SocialNetworkClient.h"
#include "platform/ui/ActionSheetStringPicker.h"
#include "platform/ui/Alert.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "screens/account/HelpVC.h"
#include "support/ConsentingBrowser.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QTimer>

using namespace gallery;

namespace {

// Every user default that run writes is listed here so the destructor can remove it; a key added
// to run belongs here too.
const char* const overriddenDefaults[] = {
    "ORRINDALE_OVERRIDE_BACKEND_HOST", "VELTRANO_BACKEND_CA_FILE", HelpVC::kHelpPageKey,
    "VELTRANO_NAME_SERVICE_PORT",      "VELTRANO_SWITCH_PORT",     "VELTRANO_SWITCH_INTERFACES",
    "VELTRANO_SOCIAL_BASE_URL"};

// A scene counts as shown when either an alert or a string-picker sheet is presented in the
// window.
bool alertOrSheetShown(QWidget* window) {
    return !platform::Alert::presentedIn(window).isEmpty() ||
           !platform::ActionSheetStringPicker::presentedIn(window).isEmpty();
}

} // namespace

ScreenGallery::ScreenGallery(Settings settings) : settings_(std::move(settings)) {}

ScreenGallery::~ScreenGallery() {
    // No sign-in page opens in a browser that is gone.
    platform::social::SocialNetworkClient::setBrowser([](const QUrl&) { return false; });
    // The companion lobbies are destroyed before the shared lobby releases its resources.
    companions_.clear();
    if (ChatController::getInstance().initialized())
        ChatController::getInstance().releaseResource();
    // The application's delegate is cleared only while it is still the one this gallery installed.
    if (delegate_ && platform::Application::shared().delegate() == delegate_.get())
        platform::Application::shared().setDelegate(nullptr);
    for (const char* key : overriddenDefaults)
        platform::UserDefaults::standard().remove(QLatin1String(key));
}

QStringList ScreenGallery::run(platform::Storyboard& storyboard) {
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    defaults.setValue(QStringLiteral("ORRINDALE_OVERRIDE_BACKEND_HOST"), settings_.backendHost);
    defaults.setValue(QStringLiteral("VELTRANO_BACKEND_CA_FILE"), settings_.caFile);
    // The help page comes from the same backend, so nothing leaves the machine.
    defaults.setValue(QLatin1String(HelpVC::kHelpPageKey),
                      QStringLiteral("https://%1/help").arg(settings_.backendHost));
    // So are the social networks, whose sign-in pages the gallery answers as the player's browser.
    defaults.setValue(QStringLiteral("VELTRANO_SOCIAL_BASE_URL"),
                      QStringLiteral("https://%1").arg(settings_.backendHost));
    // The gallery owns the browser, and the sign-in hook holds only its raw pointer. The
    // destructor replaces the hook before the browser goes.
    browser_ = std::make_unique<testsupport::ConsentingBrowser>();
    browser_->extraQuery = QStringLiteral("login_hint=%1").arg(QLatin1String(kPlayersGooglePlusID));
    platform::social::SocialNetworkClient::setBrowser([browser = browser_.get()](const QUrl& url) {
        // A browser opens the page on its own time, not inside the program's call.
        QTimer::singleShot(0, &browser->context, [browser, url] { browser->open(url); });
        return true;
    });
    // The local game centre knows each companion by the same id and alias that stage signs them up
    // with.
    platform::PlayerDirectory players;
    for (const CompanionPlayer& companion : companionPlayers)
        players.add({QString::fromLatin1(companion.playerID), QString::fromLatin1(companion.alias), {}});
    platform::GameCenter::setShared(std::make_shared<platform::LocalGameCenter>(
        platform::Player{settings_.playerID, settings_.alias, {}}, std::move(players), QString()));
    // The lobby on the name service of this machine, as the start-up connects it before signing in.
    defaults.setValue(QStringLiteral("VELTRANO_NAME_SERVICE_PORT"), settings_.nameServicePort);
    defaults.setValue(QStringLiteral("VELTRANO_SWITCH_PORT"), 0);
    defaults.setValue(QStringLiteral("VELTRANO_SWITCH_INTERFACES"), QStringLiteral("lo"));
    ChatController& lobby = ChatController::getInstance();
    // The shared lobby is initialized at most once per process. When it is already initialized, it
    // is reused, but it must still connect within kSignInLimit.
    if (!lobby.initialized() &&
        !lobby.initChatControllerWithDomain(QStringLiteral("127.0.0.1"), LobbySettings::fromUserDefaults()))
        return {QStringLiteral("the lobby's switch cannot start")};
    if (!waitUntil([&] { return lobby.isConnected(); }, kSignInLimit))
        return {QStringLiteral("the lobby cannot reach the name service on port %1")
                    .arg(settings_.nameServicePort)};
    delegate_ = std::make_unique<AppDelegate>();
    platform::Application::shared().setDelegate(delegate_.get());

    // Set-up failures return a single message at once. From the loop on, failures are collected
    // and the run goes on.
    if (!QDir().mkpath(settings_.outputFolder))
        return {QStringLiteral("cannot make the folder %1").arg(settings_.outputFolder)};
    if (const QString failure = signIn(); !failure.isEmpty())
        return {failure};

    QStringList failures;
    const QStringList identifiers = storyboard.identifiers();
    const QList<Scene> allScenes = scenes();
    // Pictures are numbered by the identifier's position, padded to two digits. For example,
    // LoginVC as the third identifier gives 03-LoginVC.png, and its scene gives
    // 03-LoginVC-empty-fields.png.
    for (qsizetype index = 0; index < identifiers.size(); ++index) {
        const QString& identifier = identifiers.at(index);
        const QString prefix =
            QStringLiteral("%1-%2").arg(index + 1, 2, 10, QLatin1Char('0')).arg(identifier);
        if (const QString failure = render(identifier, prefix + QStringLiteral(".png"), nullptr);
            !failure.isEmpty())
            failures.append(failure);
        // Each scene renders the screen again in a new window, so the plain picture never shows a
        // scene's alert.
        for (const Scene& scene : allScenes) {
            if (scene.screenID != identifier)
                continue;
            const QString fileName = QStringLiteral("%1-%2.png").arg(prefix, scene.name);
            if (const QString failure = render(identifier, fileName, &scene); !failure.isEmpty())
                failures.append(failure);
        }
    }
    return failures;
}

// Sets an authentication environment bound to the shared lobby, then signs up the player under the
// normalized id. A timeout and a failure give different messages. On success, staging runs, and
// its message becomes this method's result.
QString ScreenGallery::signIn() {
    AuthenticationManager& authentication = AuthenticationManager::sharedInstance();
    authentication.setEnvironment(
        std::make_shared<AppAuthenticationEnvironment>(ChatController::getInstance()));
    bool done = false;
    QString error;
    authentication.signupUser(normalizedPlayerID(settings_.playerID), settings_.alias,
                              [&](const std::optional<ChatAPIError>& failure) {
                                  if (failure)
                                      error = failure->localizedDescription;
                                  done = true;
                              });
    if (!waitUntil([&] { return done; }, kSignInLimit))
        return QStringLiteral("signing in at %1 took too long; is the backend running?")
            .arg(settings_.backendHost);
    if (!error.isEmpty())
        return QStringLiteral("signing in at %1 failed: %2").arg(settings_.backendHost, error);
    return stage();
}

QString ScreenGallery::render(const QString& identifier, const QString& fileName, const Scene* scene) {
    const QString what = scene ? QStringLiteral("%1 (%2)").arg(identifier, scene->name) : identifier;
    auto window = std::make_unique<platform::MainWindow>();
    delegate_->setWindow(window.get());
    window->show();
    // The screen as the program shows it: opened from the side menu into the home container's centre.
    auto* home = new HomeVC;
    // The home container is the root of a navigation controller whose bar is hidden, so screens
    // pushed on the way get their own bars.
    auto* root = new platform::NavigationController(home);
    root->setNavigationBarHidden(true, false);
    window->setRootScreen(root);
    platform::Screen* screen = open(identifier, home);
    QString failure;
    // A null screen and a storyboard placeholder both count as failures, and no picture is written
    // for them.
    if (!screen || qobject_cast<PlaceholderScreen*>(screen)) {
        failure =
            QStringLiteral("%1: the storyboard cannot make this screen, or the way to it failed").arg(what);
    } else {
        // A screen that keeps its loading view (one waiting for the lobby) is taken as it is.
        settle(window.get());
        // Alerts already up after settling are recorded in alertsOnLoad_ rather than failing the
        // picture.
        for (const platform::Alert* alert : platform::Alert::presentedIn(window.get()))
            alertsOnLoad_.append(QStringLiteral("%1: \"%2\" %3").arg(what, alert->title(), alert->message()));
        if (scene) {
            scene->show(screen);
            // A scene that brings up no alert or sheet within kLoadLimit fails, and nothing is
            // written for it.
            if (!waitUntil([&] { return alertOrSheetShown(window.get()); }, kLoadLimit))
                failure = QStringLiteral("%1: nothing came up").arg(what);
        }
        runEventLoopFor(kSettleTime);
    }
    if (failure.isEmpty()) {
        const QString path = QDir(settings_.outputFolder).filePath(fileName);
        // A null grab or a failed save fails the picture. Only written paths are added to
        // written_.
        const QPixmap picture = window->grab();
        if (picture.isNull() || !picture.save(path, "PNG"))
            failure = QStringLiteral("%1: cannot write %2").arg(what, path);
        else
            written_.append(path);
    }
    // A lobby on show started the lobby's communication; the next picture starts it again if it needs it.
    ChatController::getInstance().setDelegate(nullptr);
    // Stopping the lobby after every picture, even a failed one, means each picture starts from a
    // lobby that is not communicating.
    ChatController::getInstance().stopCommunication();
    delegate_->setWindow(nullptr);
    window.reset();
    // Runs the pending deferred deletions now, so the screens of the window just destroyed are
    // gone before the next render builds a new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return failure;
}
