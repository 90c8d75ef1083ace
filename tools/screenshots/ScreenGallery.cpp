#include "ScreenGallery.h"

#include "app/AppAuthenticationEnvironment.h"
#include "app/AppDelegate.h"
#include "app/HomeVC.h"
#include "app/PlaceholderScreen.h"
#include "backend/AuthenticationManager.h"
#include "backend/ChatAPIHandler.h"
#include "backend/NormalizedPlayerID.h"
#include "lobby/ChatController.h"
#include "platform/Application.h"
#include "platform/UserDefaults.h"
#include "platform/gamecenter/LocalGameCenter.h"
#include "platform/ui/ActionSheetStringPicker.h"
#include "platform/ui/Alert.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Storyboard.h"
#include "screens/account/HelpVC.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QPixmap>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

// How long a screen may take to load its content, and an alert or sheet to come up.
constexpr auto kLoadLimit = 5s;
constexpr auto kSignInLimit = 30s;
// Queued steps (loading views, replies already in) get this long to run before a picture is taken.
constexpr auto kSettleTime = 150ms;

const char* const overriddenDefaults[] = {"ORRINDALE_OVERRIDE_BACKEND_HOST", "VELTRANO_BACKEND_CA_FILE",
                                          HelpVC::kHelpPageKey};

void runEventLoopFor(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limit.count())
            return false;
        runEventLoopFor(10ms);
    }
    return true;
}

bool loadingViewShown(QWidget* window) {
    const QList<platform::ProgressOverlay*> overlays = window->findChildren<platform::ProgressOverlay*>();
    return std::any_of(overlays.begin(), overlays.end(),
                       [](const platform::ProgressOverlay* overlay) { return overlay->isVisible(); });
}

bool alertOrSheetShown(QWidget* window) {
    return !platform::Alert::presentedIn(window).isEmpty() ||
           !platform::ActionSheetStringPicker::presentedIn(window).isEmpty();
}

} // namespace

ScreenGallery::ScreenGallery(Settings settings) : settings_(std::move(settings)) {}

ScreenGallery::~ScreenGallery() {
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
    platform::GameCenter::setShared(std::make_shared<platform::LocalGameCenter>(
        platform::Player{settings_.playerID, settings_.alias, {}}, platform::PlayerDirectory(), QString()));
    delegate_ = std::make_unique<AppDelegate>();
    platform::Application::shared().setDelegate(delegate_.get());

    if (!QDir().mkpath(settings_.outputFolder))
        return {QStringLiteral("cannot make the folder %1").arg(settings_.outputFolder)};
    if (const QString failure = signIn(); !failure.isEmpty())
        return {failure};

    QStringList failures;
    const QStringList identifiers = storyboard.identifiers();
    const QList<Scene> allScenes = scenes();
    for (qsizetype index = 0; index < identifiers.size(); ++index) {
        const QString& identifier = identifiers.at(index);
        const QString prefix =
            QStringLiteral("%1-%2").arg(index + 1, 2, 10, QLatin1Char('0')).arg(identifier);
        if (const QString failure = render(identifier, prefix + QStringLiteral(".png"), nullptr);
            !failure.isEmpty())
            failures.append(failure);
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
    visitARoom();
    return QString();
}

void ScreenGallery::visitARoom() {
    // The first open room of the backend's list goes into the player's history. Without rooms the history
    // stays empty, which is a picture too.
    ChatAPIHandler& api = ChatAPIHandler::sharedAPIClient();
    bool done = false;
    QVariant roomId;
    api.getRooms(
        QVariant(), false, 0, 0,
        [&](const QJsonValue& rooms) {
            roomId = rooms.toArray().first().toObject().value(QStringLiteral("id")).toVariant();
            done = true;
        },
        [&](const QString&) { done = true; });
    waitUntil([&] { return done; }, kLoadLimit);
    if (roomId.isNull())
        return;
    done = false;
    api.joinRoom(
        roomId, false, 0, [&](const QJsonValue&) { done = true; }, [&](const QString&) { done = true; });
    waitUntil([&] { return done; }, kLoadLimit);
}

QString ScreenGallery::render(const QString& identifier, const QString& fileName, const Scene* scene) {
    const QString what = scene ? QStringLiteral("%1 (%2)").arg(identifier, scene->name) : identifier;
    auto window = std::make_unique<platform::MainWindow>();
    delegate_->setWindow(window.get());
    window->show();
    // The screen as the program shows it: opened from the side menu into the home container's centre.
    auto* home = new HomeVC;
    auto* root = new platform::NavigationController(home);
    root->setNavigationBarHidden(true, false);
    window->setRootScreen(root);
    platform::Screen* screen = nullptr;
    if (identifier == HomeVC::sidePanelID) {
        home->showLeftPanel(false);
        screen = home->leftPanel();
    } else {
        screen = home->setCenterPanelWithStoryBoardID(identifier);
    }
    QString failure;
    if (!screen || qobject_cast<PlaceholderScreen*>(screen)) {
        failure = QStringLiteral("%1: the storyboard cannot make this screen").arg(what);
    } else {
        runEventLoopFor(kSettleTime);
        // A screen that keeps its loading view (one waiting for the lobby) is taken as it is.
        waitUntil([&] { return !loadingViewShown(window.get()); }, kLoadLimit);
        for (const platform::Alert* alert : platform::Alert::presentedIn(window.get()))
            alertsOnLoad_.append(QStringLiteral("%1: \"%2\" %3").arg(what, alert->title(), alert->message()));
        if (scene) {
            scene->show(screen);
            if (!waitUntil([&] { return alertOrSheetShown(window.get()); }, kLoadLimit))
                failure = QStringLiteral("%1: nothing came up").arg(what);
        }
        runEventLoopFor(kSettleTime);
    }
    if (failure.isEmpty()) {
        const QString path = QDir(settings_.outputFolder).filePath(fileName);
        const QPixmap picture = window->grab();
        if (picture.isNull() || !picture.save(path, "PNG"))
            failure = QStringLiteral("%1: cannot write %2").arg(what, path);
        else
            written_.append(path);
    }
    delegate_->setWindow(nullptr);
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return failure;
}
