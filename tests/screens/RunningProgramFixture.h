#pragma once

#include "ScreensFixture.h"
#include "app/LaunchArguments.h"
#include "app/VeltranoApplication.h"
#include "backend/AuthenticationManager.h"
#include "lobby/ChatController.h"
#include "support/LoopbackNameService.h"

// Last: it undefines Qt's "signals", which the Qt headers of the test files after it need back.
#include "support/SecretServiceSession.h"
#define signals Q_SIGNALS

// The application started as main starts it (its screens, its account session, its lobby) against the
// devserver over HTTPS and the development name service, with its account in a Secret Service of the test's
// own on a private bus.
class RunningProgramFixture : public ScreensFixture {
protected:
    static void SetUpTestSuite() {
        ScreensFixture::SetUpTestSuite();
        std::string error;
        nameService = testsupport::startLoopbackNameService(error);
        ASSERT_TRUE(nameService) << error;
    }

    static void TearDownTestSuite() {
        ChatController::getInstance().releaseResource();
        nameService.reset();
        ScreensFixture::TearDownTestSuite();
    }

    void SetUp() override {
        ScreensFixture::SetUp();
        ASSERT_EQ(testsupport::SecretServiceSession::start(), "");
        platform::UserDefaults& defaults = platform::UserDefaults::standard();
        defaults.setValue(QStringLiteral("VELTRANO_SWITCH_PORT"), 0);
        defaults.setValue(QStringLiteral("VELTRANO_SWITCH_INTERFACES"), QStringLiteral("lo"));
        defaults.setValue(QStringLiteral("VELTRANO_NAME_SERVICE_PORT"),
                          nameService->addresses().at(0).port());
    }

    // Starts the application as main does, for the Game Center player G:7007, and waits until the player is
    // signed in and the home is on show.
    void startProgram() {
        QString error;
        const auto arguments =
            LaunchArguments::parse({"veltrano", "--player", "G:7007", "--alias", "Newcomer"}, &error);
        ASSERT_TRUE(arguments) << error.toStdString();
        ASSERT_TRUE(application.start(*arguments, &error)) << error.toStdString();
        waitFor([] { return AuthenticationManager::sharedInstance().isAuthenticated(); });
        waitFor([&] { return root()->topScreen() == application.home(); });
    }

    platform::NavigationController* root() {
        return qobject_cast<platform::NavigationController*>(application.window().rootScreen());
    }

    static inline std::unique_ptr<devserver::NameServiceServer> nameService;
    VeltranoApplication application;
};
