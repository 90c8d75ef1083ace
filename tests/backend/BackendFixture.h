#pragma once

#include "backend/BackendSettings.h"
#include "backend/ChatAPIHandler.h"
#include "platform/UserDefaults.h"
#include "rest/RestServer.h"
#include "support/TemporaryProfile.h"
#include "support/TestCertificates.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QJsonValue>
#include <QTest>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

// What one operation handed to its blocks.
struct Outcome {
    bool done = false;
    bool onMainThread = false;
    std::optional<QJsonValue> data;
    std::optional<QString> error;
    bool sessionRefused = false;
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
        startServer(0);
    }

    static void TearDownTestSuite() { server.reset(); }

    // Starts the suite's devserver, seeded, on the port (0: a free one).
    static void startServer(int port) {
        const auto& certificates = testsupport::TestCertificates::get();
        devserver::RestSettings settings;
        settings.certificateFile = certificates.serverCertificate();
        settings.keyFile = certificates.serverKey();
        settings.keepRequests = true;
        settings.outdatedClients.insert("0badc11e-0000-4000-8000-000000000000");
        server = std::make_unique<devserver::RestServer>(settings);
        server->seed(nlohmann::json::parse(seedText));
        std::string reason;
        ASSERT_TRUE(server->start("127.0.0.1", port, reason)) << reason;
    }

    // Restarts the devserver on its port, as a backend restarts: it forgets every account, session and room
    // and keeps only its seed.
    static void restartServer() {
        const int port = server->port();
        server.reset();
        startServer(port);
    }

    void SetUp() override {
        auto& defaults = platform::UserDefaults::standard();
        defaults.setValue(QStringLiteral("ORRINDALE_OVERRIDE_BACKEND_HOST"), serverHost());
        defaults.setValue(QStringLiteral("VELTRANO_BACKEND_CA_FILE"),
                          QString::fromStdString(testsupport::TestCertificates::get().caFile()));
        server->clearRequests();
        server->clearCannedReplies();
        server->releaseReplies();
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

    // The reference data every suite starts with: the three room kinds and two PocketMine servers, one
    // reached by a host name.
    static constexpr const char* seedText = R"({
        "categories": [
            {"id": 1, "title": "Servers", "desc": "Worlds hosted by players", "parent_cat_id": 0},
            {"id": 2, "title": "PocketMine", "desc": "PocketMine servers", "parent_cat_id": 0},
            {"id": 3, "title": "Chats", "desc": "Lobbies to talk in", "parent_cat_id": 0},
            {"id": 11, "title": "Survival", "desc": "Survival worlds", "parent_cat_id": 1}
        ],
        "pmservers": [
            {"id": 7, "hostname": "pmhost", "hostip": "10.1.2.3", "hostport": "19132", "maxplayers": 20},
            {"id": 8, "hostname": "localhost", "hostip": "localhost", "hostport": "19133", "maxplayers": 5}
        ]
    })";

    // Settings of a chat room for rooms made straight in the devserver's store.
    static devserver::RoomStore::Settings hostedChat(const std::string& topic = "Chat", int places = 5) {
        devserver::RoomStore::Settings settings;
        settings.categoryId = 3;
        settings.topic = topic;
        settings.places = places;
        settings.isPublic = true;
        return settings;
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
        return [&outcome](const BackendError& error) {
            outcome.onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            outcome.error = error.text();
            outcome.sessionRefused = error.isSessionRefusal();
            outcome.done = true;
        };
    }
    static void wait(const Outcome& outcome) {
        // Only a guard against a hang; the tests never depend on timing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.done; }, 30000));
    }

    using Operation =
        std::function<void(ChatAPIHandler&, ChatAPIHandler::SuccessCB, ChatAPIHandler::ErrorCB)>;
    using Fields = std::map<std::string, std::string>;

    // Runs one operation to its end and gives what its blocks received.
    Outcome run(const Operation& op) {
        Outcome outcome;
        op(*client, onSuccess(outcome), onError(outcome));
        wait(outcome);
        return outcome;
    }

    // The last request went to the file (such as "users.php") with this action and exactly these parameters
    // besides "client_uuid" (and "token" unless it is one of the given fields or withToken is false).
    void expectSent(const std::string& file, const std::string& action, Fields expected,
                    bool withToken = true) {
        const devserver::ApiRequest request = lastRequest();
        EXPECT_EQ(request.path, "/chatserver/apis/" + file);
        EXPECT_EQ(request.action, action);
        expected["client_uuid"] = BackendSettings::clientIdentifier().toStdString();
        if (withToken && !expected.count("token"))
            expected["token"] = client->userToken().toStdString();
        EXPECT_EQ(request.fields, expected) << action;
    }

    // Signs a fresh account up and gives its user identifier; the client then holds its token.
    int signUp(const QString& name) {
        const Outcome outcome = run([&](ChatAPIHandler& api, auto ok, auto fail) {
            api.signUp(name, QStringLiteral("Alias"), name + QStringLiteral("@example.org"),
                       QStringLiteral("pw"), QStringLiteral("session-1"), QString(), ok, fail);
        });
        EXPECT_TRUE(outcome.data) << outcome.error.value_or(QString()).toStdString();
        const QJsonObject data = outcome.data.value_or(QJsonValue()).toObject();
        client->updateUserToken(data.value(QStringLiteral("token")).toString());
        return data.value(QStringLiteral("userinfo")).toObject().value(QStringLiteral("id")).toInt();
    }

    // The last request the devserver read.
    static devserver::ApiRequest lastRequest() {
        const auto requests = server->requests();
        return requests.empty() ? devserver::ApiRequest{} : requests.back();
    }

    static inline std::unique_ptr<devserver::RestServer> server;
    std::unique_ptr<ChatAPIHandler> client;
};
