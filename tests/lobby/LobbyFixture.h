#pragma once

// Lobbies on real switches: every controller and raw peer opens its own switch on a free loopback port and
// registers with the development name service running in-process, so messages go relayed at first and
// directly once the switches have found each other.

#include "kit/Logger.h"
#include "kit/MemoryAudioDevice.h"
#include "lobby/ChatController.h"
#include "lobby/ChatControllerDelegate.h"
#include "lobby/ChatPeerConnectionManager.h"
#include "model/JsonMapper.h"
#include "nameservice/NameServiceServer.h"
#include "support/CoreApplication.h"
#include "support/DevNameServiceParam.h"
#include "support/RecordingSwitchListener.h"
#include "support/TemporaryProfile.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>
#include <list>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

// Keeps what the controller delivers.
class RecordingDelegate : public QObject, public ChatControllerDelegate {
public:
    struct Delivery {
        std::shared_ptr<ChatMessage> message;
        QString fromID;
    };

    void onReceivedMessage(const std::shared_ptr<ChatMessage>& message, const QString& fromID) override {
        onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        deliveries.push_back({message, fromID});
    }

    // The deliveries of one message type (0: typed text, which has none).
    std::vector<Delivery> ofType(int type) const {
        std::vector<Delivery> found;
        for (const Delivery& delivery : deliveries) {
            const ModelValue messageType = delivery.message->messageType();
            if ((messageType.isEmpty() ? 0 : messageType.toInt()) == type)
                found.push_back(delivery);
        }
        return found;
    }

    std::vector<Delivery> deliveries;
    bool onMainThread = true;
};

// A bare switch with a recording listener: a peer that sends exactly the bytes a test gives and keeps
// exactly the bytes it receives.
struct RawPeer {
    RawPeer(const std::string& name, std::uint32_t servicePort) : name(name) {
        kit::P2PSwitchParam param;
        param.hostName = name;
        param.port = 0;
        param.listener = listener.get();
        param.listenerRef = kit::Ref<kit::Referable>(listener);
        param.checkInterval = 500;
        param.interfaceNames = {"lo"};
        sw = kit::P2PSwitch::create(param);
        if (sw)
            sw->connectToService(testsupport::devNameServiceParam("127.0.0.1", servicePort));
    }
    ~RawPeer() {
        if (sw)
            sw->close();
    }

    void send(const std::string& to, const QByteArray& payload, std::uint64_t messageId = 1) {
        sw->addHost(to);
        sw->sendMessage(to, messageId, payload.constData(), static_cast<std::uint32_t>(payload.size()),
                        kit::P2PSwitchSendMode::DirectOrRelay);
    }
    // The lobby messages received, as JSON objects.
    std::vector<QJsonObject> lobbyMessages() const {
        std::vector<QJsonObject> objects;
        for (const auto& message : listener->messages()) {
            if (message.id == ChatController::kLobbyMessageId)
                objects.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(message.data)).object());
        }
        return objects;
    }

    const std::string name;
    const kit::Ref<testsupport::RecordingSwitchListener> listener =
        std::make_shared<testsupport::RecordingSwitchListener>();
    kit::Ref<kit::P2PSwitch> sw;
};

class LobbyFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testsupport::ensureCoreApplication();
        testsupport::useTemporaryProfile();
    }

    void SetUp() override {
        devserver::NameServiceConfig config;
        config.listen = {kit::SocketAddress(kit::IPAddress::loopbackIPv4(), 0)};
        std::string error;
        nameService = devserver::NameServiceServer::start(config, error);
        ASSERT_TRUE(nameService) << error;
        settings.switchPort = 0;
        settings.switchInterfaces = {"lo"};
        settings.servicePort = nameService->addresses().at(0).port();
        // Quicker look-ups than a phone needs, so that peers find each other within a test.
        settings.checkInterval = 500;
        kit::setLogSink([this](std::string_view tag, std::string_view message) {
            std::lock_guard guard(logMutex);
            logLines.push_back(std::string(tag) + " " + std::string(message));
        });
    }

    void TearDown() override {
        parties.clear();
        kit::setLogSink({});
    }

    bool logged(const std::string& line) {
        std::lock_guard guard(logMutex);
        return std::find(logLines.begin(), logLines.end(), line) != logLines.end();
    }
    bool loggedSomethingWith(const std::string& part) {
        std::lock_guard guard(logMutex);
        return std::any_of(logLines.begin(), logLines.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }

    // An initialised controller on a free port, connected to the name service, with a recording delegate.
    ChatController& addController() {
        auto& party = parties.emplace_back();
        party.controller = std::make_unique<ChatController>(party.audio);
        EXPECT_TRUE(
            party.controller->initChatControllerWithDomain(QStringLiteral("127.0.0.1:8443"), settings));
        party.controller->setDelegate(party.delegate.get());
        EXPECT_TRUE(waitUntil([&] { return party.controller->isConnected(); }));
        return *party.controller;
    }
    std::unique_ptr<RawPeer> addRawPeer(const std::string& name) {
        auto peer = std::make_unique<RawPeer>(name, settings.servicePort);
        EXPECT_TRUE(peer->sw);
        EXPECT_TRUE(peer->listener->waitForConnectedServices(1));
        return peer;
    }
    // Both in one room's lobby, each listing the other.
    static void enterRoom(ChatController& one, ChatController& other) {
        one.setSessionIDs({other.clientSessionID()});
        other.setSessionIDs({one.clientSessionID()});
        one.startCommunication();
        other.startCommunication();
    }
    RecordingDelegate& delegateOf(const ChatController& controller) {
        for (auto& party : parties) {
            if (party.controller.get() == &controller)
                return *party.delegate;
        }
        throw std::logic_error("not a controller of this test");
    }
    kit::MemoryAudioDevice& audioOf(const ChatController& controller) {
        for (auto& party : parties) {
            if (party.controller.get() == &controller)
                return *party.audio;
        }
        throw std::logic_error("not a controller of this test");
    }

    // Runs the event loop until condition holds; the limit only guards against a hang.
    template <class Condition> static bool waitUntil(Condition condition) {
        return QTest::qWaitFor(condition, 15000);
    }

    struct Party {
        kit::Ref<kit::MemoryAudioDevice> audio = kit::MemoryAudioDevice::create();
        std::unique_ptr<RecordingDelegate> delegate = std::make_unique<RecordingDelegate>();
        std::unique_ptr<ChatController> controller;
    };

    std::unique_ptr<devserver::NameServiceServer> nameService;
    LobbySettings settings;
    // Controllers go before the name service.
    std::list<Party> parties;
    std::mutex logMutex;
    std::vector<std::string> logLines;
};
