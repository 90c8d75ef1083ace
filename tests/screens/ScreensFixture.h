#pragma once

#include "HeldGameCenter.h"
#include "app/AppDelegate.h"
#include "backend/BackendFixture.h"
#include "platform/Application.h"
#include "platform/gamecenter/ScriptedGameCenter.h"
#include "platform/keychain/MemoryKeychain.h"
#include "platform/ui/Alert.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Storyboard.h"
#include "screens/ScreensStoryboard.h"

#include <QGuiApplication>
#include <QLabel>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>

// Screens as the user meets them: made from the main storyboard, shown in a navigation controller of a
// phone-sized offscreen window, talking to the devserver over HTTPS through the shared REST client. The
// screens are registered as the program registers them. Game Center is scripted.
class ScreensFixture : public BackendFixture {
protected:
    void SetUp() override {
        BackendFixture::SetUp();
        // The account session's keychain is named after the application.
        QGuiApplication::setDesktopFileName(QStringLiteral("com.quellorin.veltrano.screens-tests"));
        registerOnce();
        keychainStore = std::make_shared<platform::keychain::MemoryKeychain>();
        delegate = std::make_unique<AppDelegate>([store = keychainStore] { return SharedKeychain(store); });
        platform::Application::shared().setDelegate(delegate.get());
        gameCenter = std::make_shared<platform::ScriptedGameCenter>();
        gameCenter->setLocalPlayer({"G:1000", "Local Hero", {}}, true);
        platform::GameCenter::setShared(gameCenter);
        window = std::make_unique<platform::MainWindow>();
        delegate->setWindow(window.get());
        window->show();
    }

    void TearDown() override {
        // The devserver lives for the whole suite; the next test starts without this one's rooms (a room the
        // test entered twice is named twice).
        std::sort(rooms.begin(), rooms.end());
        rooms.erase(std::unique(rooms.begin(), rooms.end()), rooms.end());
        for (const auto& [host, room] : rooms) {
            server->rooms().remove(host, room);
        }
        window.reset();
        platform::Application::shared().setDelegate(nullptr);
        delegate.reset();
        BackendFixture::TearDown();
    }

    // The program's registration (main's), once per process; no stand-ins, so the tests navigate only where
    // the program can.
    static void registerOnce() {
        static const bool registered = [] {
            platform::Storyboard& storyboard = platform::Storyboard::main();
            registerScreens(storyboard);
            return true;
        }();
        (void)registered;
        // A screen whose identifier was still empty when it was registered would hide here.
        ASSERT_FALSE(platform::Storyboard::main().hasScreen(QString()));
    }

    // Seeds the suite's devserver with the example seed of local runs.
    static void seedExample() {
        std::ifstream seed(VELTRANO_EXAMPLE_SEED);
        ASSERT_TRUE(seed) << VELTRANO_EXAMPLE_SEED;
        server->seed(nlohmann::json::parse(seed));
    }

    // A fresh account name: the devserver keeps its accounts for the whole suite.
    static std::string freshName() {
        static int next = 1000;
        return "G_" + std::to_string(next++);
    }

    // A fresh account signed in on the shared REST client; gives its user identifier.
    int signInSharedClient() {
        const int id = signUp(QString::fromStdString(freshName()));
        ChatAPIHandler::sharedAPIClient().updateUserToken(client->userToken());
        return id;
    }

    // A user of the devserver whose Game Center player has that alias; gives its identifier.
    int addHost(const QString& alias) {
        const std::string name = freshName();
        gameCenter->addPlayer({QString::fromStdString("G:" + name.substr(2)), alias, {}});
        return server->accounts().signUp(name, name + "@example.org", "pw", {}).at("userinfo").at("id");
    }

    // An open room of the host; gives its identifier.
    int addRoom(int host, int category, const std::string& topic, int places, bool voice = false,
                bool isPublic = true) {
        devserver::RoomStore::Settings settings = hostedChat(topic, places);
        settings.categoryId = category;
        settings.voiceEnabled = voice;
        settings.isPublic = isPublic;
        const int room = server->rooms().create(host, settings, {}).at("id");
        rooms.emplace_back(host, room);
        return room;
    }

    // Shows the screen of that storyboard identifier as the root of a navigation controller; prepare runs
    // before it appears.
    template <typename Screen>
    Screen* show(const QString& identifier, const std::function<void(Screen&)>& prepare = {}) {
        auto* screen = qobject_cast<Screen*>(platform::Storyboard::main().instantiate(identifier));
        if (prepare) {
            prepare(*screen);
        }
        navigation = new platform::NavigationController(screen);
        window->setRootScreen(navigation);
        return screen;
    }

    // Runs the event loop until the condition holds (a guard against a hang, never a timing check).
    static void waitFor(const std::function<bool()>& condition) {
        ASSERT_TRUE(QTest::qWaitFor(condition, 30000));
    }

    // Waits until the screen has no loading view left, and the requests queued before it have come back.
    static void waitUntilLoaded(QWidget* screen) {
        QTest::qWait(0);
        waitFor([screen] { return platform::ProgressOverlay::shownOver(screen).isEmpty(); });
    }

    // The parts of a table's row keep clear of the row's edges.
    static void expectClearOfEdges(QWidget* row, std::initializer_list<QWidget*> parts) {
        for (QWidget* part : parts) {
            const auto* label = qobject_cast<QLabel*>(part);
            const std::string name = label ? label->text().toStdString() : part->metaObject()->className();
            const QRect inRow(part->mapTo(row, QPoint(0, 0)), part->size());
            EXPECT_GE(inRow.left(), 10) << name;
            EXPECT_LE(inRow.right(), row->width() - 10) << name;
        }
    }

    QList<platform::Alert*> alerts() const { return platform::Alert::presentedIn(window.get()); }
    platform::Alert* waitForAlert() {
        platform::Alert* alert = nullptr;
        [&] { waitFor([&] { return !alerts().isEmpty(); }); }();
        if (!alerts().isEmpty()) {
            alert = alerts().last();
        }
        return alert;
    }
    // Waits for an alert, checks what it says and answers it with "OK".
    void answerAlert(const QString& title, const QString& message) {
        platform::Alert* alert = waitForAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), title);
        EXPECT_EQ(alert->message(), message);
        alert->tapButton(QStringLiteral("OK"));
    }

    // The requests of an operation (such as "list") that the devserver read so far.
    static std::vector<devserver::ApiRequest> requestsFor(const std::string& action) {
        std::vector<devserver::ApiRequest> found;
        for (const devserver::ApiRequest& request : server->requests()) {
            if (request.action == action) {
                found.push_back(request);
            }
        }
        return found;
    }

    // Puts a game network whose player look-ups can be kept back in place of the scripted one, with the same
    // local player.
    std::shared_ptr<HeldGameCenter> holdGameCenter() {
        auto held = std::make_shared<HeldGameCenter>();
        held->setLocalPlayer(gameCenter->localPlayer(), true);
        gameCenter = held;
        platform::GameCenter::setShared(held);
        return held;
    }

    std::shared_ptr<platform::keychain::MemoryKeychain> keychainStore;
    std::unique_ptr<AppDelegate> delegate;
    std::shared_ptr<platform::ScriptedGameCenter> gameCenter;
    std::unique_ptr<platform::MainWindow> window;
    platform::NavigationController* navigation = nullptr;
    std::vector<std::pair<int, int>> rooms; // (host, room) made by the test
};
