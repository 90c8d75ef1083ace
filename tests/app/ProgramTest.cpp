// The built veltrano program, started as a user starts it, against the devserver on loopback: nothing of the
// test runs inside it, so it shows what main itself sets up (the screens it registers, the start-up, the
// sign-in). The program is read through its log on standard error.

#include "nameservice/NameServiceServer.h"
#include "rest/RestServer.h"
#include "support/SecretServiceSession.h"
#include "support/TestCertificates.h"

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The program keeps its account in a Secret Service: one of the test's own, on a private bus.
        const std::string secrets = testsupport::SecretServiceSession::start();
        ASSERT_TRUE(secrets.empty()) << secrets;
        const auto& certificates = testsupport::TestCertificates::get();
        devserver::RestSettings settings;
        settings.certificateFile = certificates.serverCertificate();
        settings.keyFile = certificates.serverKey();
        rest = std::make_unique<devserver::RestServer>(settings);
        std::string reason;
        ASSERT_TRUE(rest->start("127.0.0.1", 0, reason)) << reason;
        devserver::NameServiceConfig config;
        config.listen = {kit::SocketAddress(kit::IPAddress::loopbackIPv4(), 0)};
        nameService = devserver::NameServiceServer::start(config, reason);
        ASSERT_TRUE(nameService) << reason;

        ASSERT_TRUE(profile.isValid());
        QSettings defaults(profile.filePath("defaults.ini"), QSettings::IniFormat);
        defaults.setValue("ORRINDALE_OVERRIDE_BACKEND_HOST",
                          QStringLiteral("localhost:%1").arg(rest->port()));
        defaults.setValue("VELTRANO_BACKEND_CA_FILE", QString::fromStdString(certificates.caFile()));
        defaults.setValue("VELTRANO_NAME_SERVICE_PORT", nameService->addresses().at(0).port());
        defaults.setValue("VELTRANO_SWITCH_PORT", 0);
        defaults.sync();
    }

    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(10000);
        }
    }

    void start(const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&program, &QProcess::readyRead,
                         [this] { log += QString::fromUtf8(program.readAll()); });
        program.start(QStringLiteral(VELTRANO_PROGRAM), QStringList{"--profile", profile.path()} + arguments);
        ASSERT_TRUE(program.waitForStarted(10000)) << program.errorString().toStdString();
    }

    // Runs the event loop until the program has logged the text (a guard against a hang, not a timing check).
    bool waitForLog(const QString& text) {
        return QTest::qWaitFor([&] { return log.contains(text) || program.state() == QProcess::NotRunning; },
                               60000) &&
               log.contains(text);
    }

    std::unique_ptr<devserver::RestServer> rest;
    std::unique_ptr<devserver::NameServiceServer> nameService;
    QTemporaryDir profile;
    QProcess program;
    QString log;
};

TEST_F(ProgramTest, SignsInAndShowsTheServersMenuInTheCentre) {
    start({"--player", "G:4242", "--alias", "Steve"});
    ASSERT_TRUE(waitForLog("G_4242 was successfuly registered")) << log.toStdString();

    // The first centre is the servers menu, made from what main registered; a program that registered
    // nothing would show the placeholder in its place.
    EXPECT_TRUE(waitForLog("The centre shows \"ServersVC\"")) << log.toStdString();
    EXPECT_FALSE(log.contains("placeholder")) << log.toStdString();
    EXPECT_EQ(program.state(), QProcess::Running) << log.toStdString();
}

} // namespace
