#pragma once

#include "app/AppDelegate.h"
#include "platform/Application.h"
#include "platform/gamecenter/ScriptedGameCenter.h"
#include "platform/keychain/MemoryKeychain.h"
#include "platform/ui/MainWindow.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

// An application delegate installed as the shared application's, over an in-memory keychain, a scripted Game
// Center whose local player is "G:1000" ("Local Hero"), and a phone-sized window with a plain root screen.
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        keychainStore = std::make_shared<platform::keychain::MemoryKeychain>();
        delegate = std::make_unique<AppDelegate>([store = keychainStore] { return SharedKeychain(store); });
        platform::Application::shared().setDelegate(delegate.get());
        gameCenter = std::make_shared<platform::ScriptedGameCenter>();
        gameCenter->setLocalPlayer({"G:1000", "Local Hero", {}}, true);
        platform::GameCenter::setShared(gameCenter);
        window = std::make_unique<platform::MainWindow>();
        window->setRootScreen(new platform::Screen);
        delegate->setWindow(window.get());
    }

    void TearDown() override {
        platform::Application::shared().setDelegate(nullptr);
        // What a launch queued on the shared application ends here, with no delegate, instead of reaching the
        // next test's.
        QCoreApplication::sendPostedEvents(&platform::Application::shared(), QEvent::MetaCall);
        platform::Application::shared().setState(platform::Application::State::Inactive);
        window.reset();
        delegate.reset();
    }

    std::shared_ptr<platform::keychain::MemoryKeychain> keychainStore;
    std::unique_ptr<AppDelegate> delegate;
    std::shared_ptr<platform::ScriptedGameCenter> gameCenter;
    std::unique_ptr<platform::MainWindow> window;
};
