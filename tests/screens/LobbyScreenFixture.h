#pragma once

#include "ScreensFixture.h"
#include "app/AppAuthenticationEnvironment.h"
#include "app/JoinHandOff.h"
#include "backend/AuthenticationManager.h"
#include "backend/Utils.h"
#include "kit/MemoryAudioDevice.h"
#include "lobby/ChatController.h"
#include "lobby/ChatControllerDelegate.h"
#include "lobby/ChatPeerConnectionManager.h"
#include "model/ChatMessage.h"
#include "model/ChatRoom.h"
#include "model/ChatUser.h"
#include "nameservice/NameServiceServer.h"
#include "platform/UserDefaults.h"
#include "platform/ui/TableView.h"
#include "screens/lobby/ChatVC.h"
#include "screens/lobby/MessageTVCell.h"
#include "support/DevNameServiceParam.h"
#include "support/FakeTunnelProvider.h"
#include "support/TemporaryProfile.h"
#include "support/RecordingSwitchListener.h"
#include "vpn/MCPECommsHandler.h"
#include "vpn/VPNManager.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <list>

// Last: it undefines Qt's "signals", which the Qt headers of the test files after it need back.
#include "support/SecretServiceSession.h"
#define signals Q_SIGNALS

// Keeps the lobby messages a controller delivers.
class LobbyRecorder : public QObject, public ChatControllerDelegate {
public:
    void onReceivedMessage(const std::shared_ptr<ChatMessage>& message, const QString&) override {
        messages.push_back(message);
    }
    // The messages of one type (0: typed text).
    std::vector<std::shared_ptr<ChatMessage>> ofType(int type) const {
        std::vector<std::shared_ptr<ChatMessage>> found;
        for (const auto& message : messages) {
            const ModelValue kind = message->messageType();
            if ((kind.isEmpty() ? 0 : kind.toInt()) == type)
                found.push_back(message);
        }
        return found;
    }
    std::vector<std::shared_ptr<ChatMessage>> messages;
};

// The lobby screen with everything it talks to real: the devserver over HTTPS for the rooms, the
// development name service and real switches on loopback for the lobby, the fake tunnel provider for the
// VPN. The application's lobby controller is the signed-in user's device; other players are lobby
// controllers of their own, each with a devserver account that names its session.
class LobbyScreenFixture : public ScreensFixture {
protected:
    struct Player {
        int id = 0;
        std::unique_ptr<ChatController> lobby;
        std::unique_ptr<LobbyRecorder> recorder = std::make_unique<LobbyRecorder>();
        QString session() const { return lobby->clientSessionID(); }
    };

    // A device that is nothing but a switch: it sends exactly the JSON a test gives and keeps every datagram
    // it receives. Its account, when it has one, names its session as a real player's does.
    struct BareDevice {
        BareDevice() {
            kit::P2PSwitchParam param;
            param.hostName = session.toStdString();
            param.port = 0;
            param.listener = listener.get();
            param.listenerRef = kit::Ref<kit::Referable>(listener);
            param.checkInterval = 500;
            sw = kit::P2PSwitch::create(param);
            if (sw)
                sw->connectToService(
                    testsupport::devNameServiceParam("127.0.0.1", lobbySettings.servicePort));
        }
        ~BareDevice() {
            if (sw)
                sw->close();
        }
        void send(const QString& to, const QJsonObject& message, std::uint64_t messageId = 1) {
            const QByteArray payload = QJsonDocument(message).toJson();
            sw->addHost(to.toStdString());
            sw->sendMessage(to.toStdString(), messageId, payload.constData(),
                            static_cast<std::uint32_t>(payload.size()),
                            kit::P2PSwitchSendMode::DirectOrRelay);
        }
        // The datagrams received of one message identifier.
        std::vector<testsupport::RecordingSwitchListener::Message> received(std::uint64_t messageId) const {
            std::vector<testsupport::RecordingSwitchListener::Message> found;
            for (const auto& message : listener->messages()) {
                if (message.id == messageId)
                    found.push_back(message);
            }
            return found;
        }

        int id = 0;
        const QString session = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const kit::Ref<testsupport::RecordingSwitchListener> listener =
            std::make_shared<testsupport::RecordingSwitchListener>();
        kit::Ref<kit::P2PSwitch> sw;
    };

    // A lobby message as a device writes it.
    static QJsonObject lobbyMessage(int type, const QString& from, const QString& text) {
        QJsonObject message{{"fromName", from}, {"to", "All"}, {"message", text}, {"isComingMsg", false}};
        if (type != 0)
            message.insert("messageType", type);
        return message;
    }

    static void SetUpTestSuite() {
        ScreensFixture::SetUpTestSuite();
        devserver::NameServiceConfig config;
        config.listen = {kit::SocketAddress(kit::IPAddress::loopbackIPv4(), 0)};
        std::string error;
        nameService = devserver::NameServiceServer::start(config, error);
        ASSERT_TRUE(nameService) << error;
        lobbySettings.switchPort = 0;
        lobbySettings.servicePort = nameService->addresses().at(0).port();
        lobbySettings.checkInterval = 500;
        // The machine's sound device is a stand-in: a microphone that hears silence and a speaker into a
        // file.
        platform::UserDefaults::standard().setValue(
            QStringLiteral("VELTRANO_SOUND_OUTPUT_FILE"),
            QDir(testsupport::useTemporaryProfile()).filePath(QStringLiteral("speaker.wav")));
        ChatController& lobby = ChatController::getInstance();
        ASSERT_TRUE(lobby.initChatControllerWithDomain(QStringLiteral("127.0.0.1"), lobbySettings));
        ASSERT_TRUE(QTest::qWaitFor([&] { return lobby.isConnected(); }, 30000));
        ASSERT_EQ(testsupport::SecretServiceSession::start(), "");
    }

    static void TearDownTestSuite() {
        ChatController::getInstance().releaseResource();
        nameService.reset();
        ScreensFixture::TearDownTestSuite();
    }

    void SetUp() override {
        ScreensFixture::SetUp();
        AuthenticationManager::sharedInstance().setEnvironment(
            std::make_shared<AppAuthenticationEnvironment>(ChatController::getInstance()));
        testsupport::FakeTunnelProvider::setUpFor(VPNManager::providerBundleIdentifier);
        testsupport::FakeTunnelProvider::script("");
        setWifi(false);
        std::optional<bool> signedIn;
        AuthenticationManager::sharedInstance().signupUser(
            QString::fromStdString(freshName()), QStringLiteral("Local Hero"),
            [&](const std::optional<ChatAPIError>& error) { signedIn = !error; });
        waitFor([&] { return signedIn.has_value(); });
        ASSERT_TRUE(*signedIn);
        ASSERT_TRUE(delegate->userLoggedIn());
        me = static_cast<int>(delegate->userLoggedIn()->id().toInt());
    }

    void TearDown() override {
        ChatController& lobby = ChatController::getInstance();
        lobby.setVoiceEnabled(false);
        lobby.stopCommunication();
        lobby.setDelegate(nullptr);
        lobby.setRoomHostSessionID(QString());
        lobby.setReceiveClock(nullptr);
        MCPECommsHandler::sharedInstance().setMode(MCPECommsHandler::idle);
        window.reset();
        players.clear();
        devices.clear();
        platform::UserDefaults::standard().remove(QLatin1String(Utils::kWifiOverrideKey));
        ScreensFixture::TearDown();
    }

    static void setWifi(bool wifi) {
        platform::UserDefaults::standard().setValue(QLatin1String(Utils::kWifiOverrideKey), wifi);
    }

    // Another player with a device in the lobby, listening for the signed-in user.
    Player& addPlayer(const QString& alias) {
        Player& player = players.emplace_back();
        player.lobby = std::make_unique<ChatController>(kit::MemoryAudioDevice::create());
        EXPECT_TRUE(player.lobby->initChatControllerWithDomain(QStringLiteral("127.0.0.1"), lobbySettings));
        player.lobby->setDelegate(player.recorder.get());
        player.lobby->setClientName(alias);
        EXPECT_TRUE(QTest::qWaitFor([&] { return player.lobby->isConnected(); }, 30000));
        const std::string name = freshName();
        player.id = server->accounts()
                        .signUp(name, name + "@example.org", "pw",
                                {player.session().toStdString(), "", alias.toStdString()})
                        .at("userinfo")
                        .at("id");
        gameCenter->addPlayer({QString::fromStdString("G:" + name.substr(2)), alias, {}});
        // The player's lobby knows the signed-in user's device as its room's, and looks the room up again on
        // a join it does not list, as the player's own lobby screen would.
        const QString hostDevice = ChatController::getInstance().clientSessionID();
        player.lobby->setSessionIDs({hostDevice});
        QObject::connect(player.lobby.get(), &ChatController::unlistedJoin, player.lobby.get(),
                         [lobby = player.lobby.get(), hostDevice] { lobby->setSessionIDs({hostDevice}); });
        player.lobby->startCommunication();
        return player;
    }

    // A bare device connected to the name service; with an account when alias is given.
    BareDevice& addDevice(const QString& alias = QString()) {
        BareDevice& device = devices.emplace_back();
        EXPECT_TRUE(device.sw);
        EXPECT_TRUE(device.listener->waitForConnectedServices(1, 30000));
        if (!alias.isEmpty()) {
            const std::string name = freshName();
            device.id = server->accounts()
                            .signUp(name, name + "@example.org", "pw",
                                    {device.session.toStdString(), "", alias.toStdString()})
                            .at("userinfo")
                            .at("id");
            gameCenter->addPlayer({QString::fromStdString("G:" + name.substr(2)), alias, {}});
        }
        return device;
    }

    // Enters the room as the signed-in user the way a join does (the backend's join, the hand-off), then
    // shows the lobby over a list screen, as the join paths' segue does.
    ChatVC* openLobby(int room, const std::function<void(nlohmann::json&)>& changeReply = {}) {
        nlohmann::json reply = server->rooms().join(me, room, {});
        if (changeReply)
            changeReply(reply);
        closeLobby();
        bool handedOff = false;
        handleJoinRoom(QJsonDocument::fromJson(QByteArray::fromStdString(reply.dump())).object(),
                       [&] { handedOff = true; });
        waitFor([&] { return handedOff; });
        navigation = new platform::NavigationController(new platform::Screen);
        window->setRootScreen(navigation);
        auto* chat = qobject_cast<ChatVC*>(platform::Storyboard::main().instantiate(ChatVC::storyboardID));
        navigation->pushScreen(chat, false);
        return chat;
    }

    // Takes the screens on show away at once, so that nothing of an earlier lobby answers any more.
    void closeLobby() {
        if (navigation) {
            window->setRootScreen(new platform::Screen);
            delete navigation;
            navigation = nullptr;
        }
    }

    // The lobby of the room, once the player and the lobby have heard of each other and the lobby has no
    // loading or refresh left.
    ChatVC* openSettledLobby(int room, const Player& player) {
        ChatVC* chat = openLobby(room);
        waitUntilConfirmed(player);
        waitUntilLoaded(chat);
        waitFor([&] { return !chat->isRefreshingSessions(); });
        return chat;
    }

    // Until both devices have heard of each other.
    void waitUntilConfirmed(const Player& player) {
        ChatController& lobby = ChatController::getInstance();
        waitFor([&]() -> bool {
            return lobby.peerConnectionManager()->isPeerConfirmed(player.session()) &&
                   player.lobby->peerConnectionManager()->isPeerConfirmed(lobby.clientSessionID());
        });
    }

    // An open room of the host with the host in it.
    int hostedRoom(int host, int category, const std::string& topic, bool voice = false) {
        const int room = addRoom(host, category, topic, 6, voice);
        server->rooms().join(host, room, {});
        return room;
    }

    platform::Alert* waitForAlertTitled(const QString& title) {
        platform::Alert* found = nullptr;
        waitFor([&] {
            for (platform::Alert* alert : alerts()) {
                if (alert->title() == title)
                    found = alert;
            }
            return found != nullptr;
        });
        return found;
    }

    // The texts of the lobby's table rows with the prototype each row uses.
    static std::vector<std::pair<QString, QString>> rowsShown(ChatVC* chat) {
        std::vector<std::pair<QString, QString>> rows;
        for (int row = 0; row < chat->tvMessages()->numberOfRows(0); ++row) {
            auto* cell = static_cast<MessageTVCell*>(chat->tvMessages()->cellForRow({0, row}));
            rows.emplace_back(cell->reuseIdentifier(), cell->txtMessage()->text());
        }
        return rows;
    }

    // Whether a row of the lobby shows the text.
    static bool shows(ChatVC* chat, const QString& text) {
        const auto rows = rowsShown(chat);
        return std::any_of(rows.begin(), rows.end(), [&](const auto& row) { return row.second == text; });
    }

    bool lobbyOnShow() const { return qobject_cast<ChatVC*>(navigation->topScreen()) != nullptr; }

    static inline std::unique_ptr<devserver::NameServiceServer> nameService;
    static inline LobbySettings lobbySettings;
    int me = 0;
    std::list<Player> players;
    std::list<BareDevice> devices;
};
