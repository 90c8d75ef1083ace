#pragma once

#include "backend/AuthenticationManager.h"

#include <QTest>
#include <gtest/gtest.h>

// Last: it undefines Qt's "signals" keyword for GIO.
#include "support/SecretServiceSession.h"

// Signs the account of that name up through the process's account session, whose keychain is a private Secret
// Service. The session stays signed in for the rest of the process.
inline void signUpAccountSession(const std::string& name) {
    ASSERT_EQ(testsupport::SecretServiceSession::start(), "");
    bool finished = false;
    AuthenticationManager::sharedInstance().signupUser(QString::fromStdString(name), QStringLiteral("Local Hero"),
                                                       [&](const auto& error) {
                                                           EXPECT_FALSE(error);
                                                           finished = true;
                                                       });
    ASSERT_TRUE(QTest::qWaitFor([&finished] { return finished; }, 30000));
}
