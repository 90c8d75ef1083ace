#pragma once

#include "backend/AuthenticationManager.h"
#include "backend/ChatAPIHandler.h"
#include "platform/keychain/MemoryKeychain.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <string>

// The screens read the process's account session, which never signs out once signed in: a test gives them a
// session of its own, not yet signed in, over an in-memory keychain, for as long as this lives.
class OwnAccountSession {
public:
    explicit OwnAccountSession(std::shared_ptr<platform::keychain::MemoryKeychain> store)
        : session_(ChatAPIHandler::sharedAPIClient(), SharedKeychain(std::move(store))) {
        AuthenticationManager::setSharedInstance(&session_);
    }
    ~OwnAccountSession() { AuthenticationManager::setSharedInstance(nullptr); }
    OwnAccountSession(const OwnAccountSession&) = delete;
    OwnAccountSession& operator=(const OwnAccountSession&) = delete;

    // Signs a new account of that name up and waits until the session is signed in.
    void signUp(const std::string& name) {
        bool finished = false;
        session_.signupUser(QString::fromStdString(name), QStringLiteral("Local Hero"),
                            [&](const auto& error) {
                                EXPECT_FALSE(error);
                                finished = true;
                            });
        ASSERT_TRUE(QTest::qWaitFor([&finished] { return finished; }, 30000));
        ASSERT_TRUE(session_.isAuthenticated());
    }

private:
    AuthenticationManager session_;
};
