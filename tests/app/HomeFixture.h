#pragma once

#include "AppFixture.h"
#include "app/AppAuthenticationEnvironment.h"
#include "app/HomeVC.h"
#include "backend/AuthenticationManager.h"
#include "backend/ChatAPIHandler.h"
#include "kit/MemoryAudioDevice.h"
#include "lobby/ChatController.h"
#include "nameservice/NameServiceServer.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Alert.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressOverlay.h"
#include "rest/RestServer.h"
#include "support/TestCertificates.h"

#include <QTest>
#include <algorithm>
#include <memory>
#include <string>

// The start-up against a real backend: the devserver's REST service runs in-process over HTTPS (test CA) and
// its name service on loopback; the application delegate, the keychain (in memory) and Game Center (scripted)
// are those of AppFixture. Each start makes a new REST client, account session and lobby controller, as a new
// process would, over the same keychain.
class HomeFixture : public AppFixture {
protected:
    static constexpr const char* outdatedClient = "0badc11e-0000-4000-8000-000000000000";

    static void SetUpTestSuite() {
        const auto& certificates = testsupport::TestCertificates::get();
        devserver::RestSettings settings;
        settings.certificateFile = certificates.serverCertificate();
        settings.keyFile = certificates.serverKey();
        settings.keepRequests = true;
        settings.outdatedClients.insert(outdatedClient);
        rest = std::make_unique<devserver::RestServer>(settings);
        std::string reason;
        ASSERT_TRUE(rest->start("127.0.0.1", 0, reason)) << reason;
        devserver::NameServiceConfig config;
        config.listen = {kit::SocketAddress(kit::IPAddress::loopbackIPv4(), 0)};
        nameService = devserver::NameServiceServer::start(config, reason);
        ASSERT_TRUE(nameService) << reason;
    }

    static void TearDownTestSuite() {
        nameService.reset();
        rest.reset();
    }

    void SetUp() override {
        AppFixture::SetUp();
        setDefault("ORRINDALE_OVERRIDE_BACKEND_HOST", QStringLiteral("localhost:%1").arg(rest->port()));
        setDefault("VELTRANO_BACKEND_CA_FILE",
                   QString::fromStdString(testsupport::TestCertificates::get().caFile()));
        setDefault("VELTRANO_SWITCH_PORT", 0);
        setDefault("VELTRANO_SWITCH_INTERFACES", QStringLiteral("lo"));
        setDefault("VELTRANO_NAME_SERVICE_PORT", nameService->addresses().at(0).port());
        rest->clearRequests();
    }

    void TearDown() override {
        stop();
        for (const QString& key : std::as_const(defaultsSet))
            platform::UserDefaults::standard().remove(key);
        AppFixture::TearDown();
    }

    void setDefault(const char* key, const QVariant& value) {
        platform::UserDefaults::standard().setValue(QLatin1String(key), value);
        defaultsSet.append(QLatin1String(key));
    }

    // What one start of the application makes anew.
    struct Start {
        std::unique_ptr<ChatAPIHandler> api = std::make_unique<ChatAPIHandler>();
        std::unique_ptr<ChatController> lobby =
            std::make_unique<ChatController>(kit::MemoryAudioDevice::create());
        std::unique_ptr<AuthenticationManager> authentication;
    };

    // Makes anew what one start of the application uses, with checks every `interval`.
    HomeVC::Services makeServices(std::chrono::milliseconds interval = std::chrono::milliseconds(1000)) {
        stop();
        current = std::make_unique<Start>();
        current->authentication =
            std::make_unique<AuthenticationManager>(*current->api, SharedKeychain(keychainStore));
        current->authentication->setEnvironment(
            std::make_shared<AppAuthenticationEnvironment>(*current->lobby));
        return {current->api.get(), current->authentication.get(), current->lobby.get(), interval};
    }

    // Puts a new home container in the window.
    HomeVC* start(std::chrono::milliseconds interval = std::chrono::milliseconds(1000)) {
        const HomeVC::Services services = makeServices(interval);
        home = new HomeVC(services);
        window->setRootScreen(new platform::NavigationController(home));
        return home;
    }

    // The home container goes before what it uses.
    void stop() {
        if (!current)
            return;
        window->setRootScreen(new platform::Screen);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        current.reset();
        // The next start's look-up installs a handler of its own.
        gameCenter->setAuthenticateHandler({});
    }

    // Waits until the address look-up has installed the Game Center handler, then lets Game Center report
    // the local player authenticated.
    void authenticateWithGameCenter() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return gameCenter->hasAuthenticateHandler(); }, 15000));
        gameCenter->callAuthenticateHandler(nullptr, QString());
    }

    // Once the lobby's switch has connected, runs the sign-in's check as its timer would, and waits until the
    // sign-in has ended. The timer itself is stopped, so the number of checks does not depend on how fast
    // the name service answers.
    bool checkOnceConnected(HomeVC* container) {
        if (!QTest::qWaitFor([&] { return container->connectionTimer() != nullptr; }, 15000))
            return false;
        QPointer<QTimer> timer = container->connectionTimer();
        timer->stop();
        if (!QTest::qWaitFor([&] { return current->lobby->isConnected(); }, 15000))
            return false;
        QMetaObject::invokeMethod(timer, "timeout");
        return QTest::qWaitFor([&] { return !timer; }, 15000);
    }

    QList<platform::Alert*> alerts() const { return platform::Alert::presentedIn(window.get()); }
    bool loadingViewShown() const { return !platform::ProgressOverlay::shownOver(home).isEmpty(); }

    // The actions of the users.php requests the devserver read, in order.
    static std::vector<std::string> accountActions() {
        std::vector<std::string> actions;
        for (const auto& request : rest->requests()) {
            if (request.path == "/chatserver/apis/users.php")
                actions.push_back(request.action);
        }
        return actions;
    }

    static inline std::unique_ptr<devserver::RestServer> rest;
    static inline std::unique_ptr<devserver::NameServiceServer> nameService;
    QStringList defaultsSet;
    std::unique_ptr<Start> current;
    HomeVC* home = nullptr;
};
