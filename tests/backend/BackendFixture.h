#pragma once

#include "backend/ChatAPIHandler.h"
#include "platform/UserDefaults.h"
#include "rest/RestServer.h"
#include "support/TemporaryProfile.h"
#include "support/TestCertificates.h"

#include <QCoreApplication>
#include <QJsonValue>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

// What one operation handed to its blocks.
struct Outcome {
    bool done = false;
    bool onMainThread = false;
    std::optional<QJsonValue> data;
    std::optional<QString> error;
};

// Tests against a real HTTPS backend: the devserver runs in-process on an ephemeral port of 127.0.0.1 with a
// certificate of the test CA, and the client reaches it through the host override and trusts the test CA
// through the extra-CA setting.
class BackendFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "backend_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        testsupport::useTemporaryProfile();
        const auto& certificates = testsupport::TestCertificates::get();
        devserver::RestSettings settings;
        settings.certificateFile = certificates.serverCertificate();
        settings.keyFile = certificates.serverKey();
        settings.outdatedClients.insert("0badc11e-0000-4000-8000-000000000000");
        server = std::make_unique<devserver::RestServer>(settings);
        std::string reason;
        ASSERT_TRUE(server->start("127.0.0.1", 0, reason)) << reason;
    }

    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        auto& defaults = platform::UserDefaults::standard();
        defaults.setValue(QStringLiteral("ORRINDALE_OVERRIDE_BACKEND_HOST"), serverHost());
        defaults.setValue(QStringLiteral("VELTRANO_BACKEND_CA_FILE"),
                          QString::fromStdString(testsupport::TestCertificates::get().caFile()));
        server->clearRequests();
        server->clearCannedReplies();
        client = std::make_unique<ChatAPIHandler>();
    }

    void TearDown() override {
        client.reset();
        auto& defaults = platform::UserDefaults::standard();
        for (const char* key :
             {"ORRINDALE_OVERRIDE_BACKEND_HOST", "VELTRANO_BACKEND_CA_FILE", "VELTRANO_CLIENT_UUID",
              "VELTRANO_DEFAULT_BACKEND_HOST", "VELTRANO_PASSWORD_SALT"})
            defaults.remove(QLatin1String(key));
    }

    static QString serverHost() { return QStringLiteral("localhost:%1").arg(server->port()); }

    // Blocks that record into an outcome; wait() then runs the event loop until a block ran.
    static ChatAPIHandler::SuccessCB onSuccess(Outcome& outcome) {
        return [&outcome](const QJsonValue& data) {
            outcome.onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            outcome.data = data;
            outcome.done = true;
        };
    }
    static ChatAPIHandler::ErrorCB onError(Outcome& outcome) {
        return [&outcome](const QString& error) {
            outcome.onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            outcome.error = error;
            outcome.done = true;
        };
    }
    static void wait(const Outcome& outcome) {
        // Only a guard against a hang; the tests never depend on timing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.done; }, 30000));
    }

    // The last request the devserver read.
    static devserver::ApiRequest lastRequest() {
        const auto requests = server->requests();
        return requests.empty() ? devserver::ApiRequest{} : requests.back();
    }

    static inline std::unique_ptr<devserver::RestServer> server;
    std::unique_ptr<ChatAPIHandler> client;
};
