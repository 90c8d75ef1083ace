#pragma once

#include "backend/AuthenticationManager.h"
#include "support/SecretServiceSession.h"

#include <QObject>
#include <QTest>
#include <gtest/gtest.h>

// The session's header takes Qt's "signals" keyword away for GIO; the Qt headers included after this one need
// it.
#ifndef signals
#define signals Q_SIGNALS
#endif

// Signs the account of that name up through the process's account session, whose keychain is a private Secret
// Service. The session stays signed in for the rest of the process.
inline void signUpAccountSession(const std::string& name) {
    ASSERT_EQ(testsupport::SecretServiceSession::start(), "");
    bool finished = false;
    AuthenticationManager::sharedInstance().signupUser(QString::fromStdString(name),
                                                       QStringLiteral("Local Hero"), [&](const auto& error) {
                                                           EXPECT_FALSE(error);
                                                           finished = true;
                                                       });
    ASSERT_TRUE(QTest::qWaitFor([&finished] { return finished; }, 30000));
}
