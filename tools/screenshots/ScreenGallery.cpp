#include "ScreenGallery.h"

#include "app/AppAuthenticationEnvironment.h"
#include "app/AppDelegate.h"
#include "app/HomeVC.h"
#include "app/JoinHandOff.h"
#include "app/PlaceholderScreen.h"
#include "backend/AuthenticationManager.h"
#include "backend/ChatAPIHandler.h"
#include "backend/NormalizedPlayerID.h"
#include "backend/Utils.h"
#include "kit/MemoryAudioDevice.h"
#include "lobby/ChatController.h"
#include "lobby/ChatPeerConnectionManager.h"
#include "lobby/LobbySettings.h"
#include "model/ChatRoom.h"
#include "model/JsonMapper.h"
#include "platform/Application.h"
#include "platform/UserDefaults.h"
#include "platform/gamecenter/LocalGameCenter.h"
#include "platform/ui/ActionSheetStringPicker.h"
#include "platform/ui/Alert.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Storyboard.h"
#include "rest/RestServer.h"
#include "screens/account/HelpVC.h"
#include "screens/account/LoginVC.h"
#include "screens/account/SignupVC.h"
#include "screens/lobby/ChatVC.h"
#include "screens/lobby/EditRoomVC.h"
#include "screens/people/InviteFriendsVC.h"
#include "screens/people/UsersListVC.h"
#include "screens/rooms/RoomEditVC.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPixmap>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

// How long a screen may take to load its content, and an alert or sheet to come up.
constexpr auto kLoadLimit = 5s;
constexpr auto kSignInLimit = 30s;
// Queued steps (loading views, replies already in) get this long to run before a picture is taken.
constexpr auto kSettleTime = 150ms;

const char* const overriddenDefaults[] = {
    "ORRINDALE_OVERRIDE_BACKEND_HOST", "VELTRANO_BACKEND_CA_FILE", HelpVC::kHelpPageKey,
    "VELTRANO_NAME_SERVICE_PORT",      "VELTRANO_SWITCH_PORT",     "VELTRANO_SWITCH_INTERFACES"};

// The other players of the pictures: two in the player's chat (the first with a lobby that talks), one a
// friend outside it, so that there is someone to invite.
struct CompanionPlayer {
    const char* playerID;
    const char* alias;
    bool inTheRoom;
    bool talks;
};
const CompanionPlayer companionPlayers[] = {
    {"G:100000002", "Ann", true, true},
    {"G:100000003", "Bob", true, false},
    {"G:100000004", "Cid", false, false},
};

// What the lobby shows: who says it (0 the player, 1 Ann) and the text, in order.
const std::pair<int, const char*> conversation[] = {
    {0, "Hi all! Who is in for the castle tonight?"},
    {1, "Me! I'll bring stone and torches."},
    {0, "Great. The north tower needs glass: "
        "glassglassglassglassglassglassglassglassglassglassglassglassglassglass"},
    {1, "On my way \u2013 see you at spawn."},
};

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

// Another player of the pictures; the one who talks has a lobby of its own.
struct ScreenGallery::Companion {
    QString alias;
    std::unique_ptr<ChatController> lobby;
};

ScreenGallery::ScreenGallery(Settings settings) : settings_(std::move(settings)) {}

ScreenGallery::~ScreenGallery() {
    companions_.clear();
    if (ChatController::getInstance().initialized())
        ChatController::getInstance().releaseResource();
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
    if (!lobby.initialized() &&
        !lobby.initChatControllerWithDomain(QStringLiteral("127.0.0.1"), LobbySettings::fromUserDefaults()))
        return {QStringLiteral("the lobby's switch cannot start")};
    if (!waitUntil([&] { return lobby.isConnected(); }, kSignInLimit))
        return {QStringLiteral("the lobby cannot reach the name service on port %1")
                    .arg(settings_.nameServicePort)};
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
    return hostARoom();
}

QString ScreenGallery::hostARoom() {
    ChatAPIHandler& api = ChatAPIHandler::sharedAPIClient();
    QString error;
    bool done = false;
    std::shared_ptr<ChatRoom> room;
    api.createNewRoom(
        3, QStringLiteral("Castle builders"), QStringLiteral("Stone walls, glass towers, one moat"), 6, true,
        true, false, {}, true, 1,
        [&](const QJsonValue& data) {
            room = JsonMapper::recordFromData<ChatRoom>(Utils::getDataFromObject(data));
            done = true;
        },
        [&](const QString& failure) {
            error = failure;
            done = true;
        });
    if (!waitUntil([&] { return done; }, kLoadLimit) || !room)
        return QStringLiteral("making the gallery's chat failed: %1").arg(error);
    const QVariant roomId = room->id().json().toVariant();
    const QVariant userId =
        AuthenticationManager::sharedInstance().getUserCredentials().value(AuthenticationManager::userIdKey);
    done = false;
    api.createHub(
        room->hub_id(), userId, roomId, true, 1, [&](const QJsonValue&) { done = true; },
        [&](const QString& failure) {
            error = failure;
            done = true;
        });
    if (!waitUntil([&] { return done; }, kLoadLimit) || !error.isEmpty())
        return QStringLiteral("hosting the gallery's chat failed: %1").arg(error);

    // The companions: accounts that name their lobbies' sessions, friends of the player, two in the room.
    nlohmann::json friendships = nlohmann::json::array();
    const std::string player = normalizedPlayerID(settings_.playerID).toStdString();
    for (const CompanionPlayer& companion : companionPlayers) {
        auto seated = std::make_unique<Companion>();
        seated->alias = QString::fromLatin1(companion.alias);
        if (companion.talks) {
            seated->lobby = std::make_unique<ChatController>(kit::MemoryAudioDevice::create());
            seated->lobby->initChatControllerWithDomain(QStringLiteral("127.0.0.1"),
                                                        LobbySettings::fromUserDefaults());
            seated->lobby->setClientName(seated->alias);
        }
        const std::string name = normalizedPlayerID(QString::fromLatin1(companion.playerID)).toStdString();
        const std::string session = seated->lobby ? seated->lobby->clientSessionID().toStdString() : "";
        const int id = settings_.backend->accounts()
                           .signUp(name, name + "@example.org", "gallery", {session, "", companion.alias})
                           .at("userinfo")
                           .at("id");
        if (companion.inTheRoom)
            settings_.backend->rooms().join(id, roomId.toInt(), {});
        friendships.push_back({player, name});
        if (seated->lobby) {
            seated->lobby->setSessionIDs({ChatController::getInstance().clientSessionID()});
            seated->lobby->startCommunication();
        }
        companions_.push_back(std::move(seated));
    }
    settings_.backend->friends().seed({{"friends", friendships}});

    // The room as the hand-off gives it to the lobby, with everyone in it.
    done = false;
    api.getRoomDetail(
        roomId, [&](const QJsonValue& data) { handleJoinRoom(data.toObject(), [&] { done = true; }); },
        [&](const QString& failure) {
            error = failure;
            done = true;
        });
    if (!waitUntil([&] { return done; }, kLoadLimit) || !error.isEmpty())
        return QStringLiteral("reading the gallery's chat failed: %1").arg(error);
    return QString();
}

platform::Screen* ScreenGallery::open(const QString& identifier, HomeVC* home) {
    if (identifier == HomeVC::sidePanelID) {
        home->showLeftPanel(false);
        return home->leftPanel();
    }
    // The sign-up form is reached from the log-in form.
    if (identifier == SignupVC::storyboardID) {
        auto* logIn = qobject_cast<LoginVC*>(home->setCenterPanelWithStoryBoardID(LoginVC::storyboardID));
        if (!logIn)
            return nullptr;
        logIn->onBtnSignupTapped();
        return logIn->navigationController()->topScreen();
    }
    // The room's screens as the user reaches them, from the lobby of the room: its settings, the room form
    // with the users' button, the users, and inviting friends from there.
    const QStringList fromTheLobby{ChatVC::storyboardID, EditRoomVC::storyboardID, UsersListVC::storyboardID,
                                   InviteFriendsVC::storyboardID};
    if (!fromTheLobby.contains(identifier))
        return home->setCenterPanelWithStoryBoardID(identifier);
    auto* lobby = qobject_cast<ChatVC*>(home->setCenterPanelWithStoryBoardID(ChatVC::storyboardID));
    if (!lobby)
        return nullptr;
    platform::NavigationController* navigation = lobby->navigationController();
    const auto settle = [&] {
        runEventLoopFor(kSettleTime);
        waitUntil([&] { return !loadingViewShown(home->window()); }, kLoadLimit);
    };
    settle();
    if (identifier == ChatVC::storyboardID) {
        talk(lobby);
        return lobby;
    }
    if (identifier == EditRoomVC::storyboardID) {
        lobby->roomDetail();
        return navigation->topScreen();
    }
    lobby->performSegue(QStringLiteral("showRoomInfo"), nullptr);
    auto* form = qobject_cast<RoomEditVC*>(navigation->topScreen());
    if (!form)
        return nullptr;
    settle();
    form->onBtnUsersTapped();
    auto* users = qobject_cast<UsersListVC*>(navigation->topScreen());
    if (!users || identifier == UsersListVC::storyboardID)
        return users;
    settle();
    users->onInviteButtonTapped();
    return navigation->topScreen();
}

void ScreenGallery::talk(platform::Screen* screen) {
    auto* lobby = qobject_cast<ChatVC*>(screen);
    const Companion* ann = companions_.empty() ? nullptr : companions_.front().get();
    if (!lobby || !ann || !ann->lobby)
        return;
    ChatController& own = ChatController::getInstance();
    // Both lobbies have heard of each other before anyone says a word.
    waitUntil(
        [&] {
            return own.peerConnectionManager()->isPeerConfirmed(ann->lobby->clientSessionID()) &&
                   ann->lobby->peerConnectionManager()->isPeerConfirmed(own.clientSessionID());
        },
        kSignInLimit);
    for (const auto& [speaker, text] : conversation) {
        const qsizetype before = lobby->messages().size();
        if (speaker == 0) {
            lobby->txtMessageToSend()->setText(QString::fromUtf8(text));
            lobby->onBtnSend();
        } else {
            ann->lobby->sendMessage(QString::fromUtf8(text));
        }
        waitUntil([&] { return lobby->messages().size() > before; }, kLoadLimit);
    }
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
    platform::Screen* screen = open(identifier, home);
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
    // A lobby on show started the lobby's communication; the next picture starts it again if it needs it.
    ChatController::getInstance().setDelegate(nullptr);
    ChatController::getInstance().stopCommunication();
    delegate_->setWindow(nullptr);
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return failure;
}
