// veltrano-screenshots: renders every screen of the program into PNG files for review, signed in against a
// local backend (run in this process, on 127.0.0.1, with a throw-away certificate authority) seeded with the
// example seed, and its name service for the lobbies, with a private Secret Service for its keychain.
// scripts/screenshots runs it.

#include "ScreenGallery.h"
#include "nameservice/NameServiceServer.h"
#include "platform/Profile.h"
#include "platform/ui/Storyboard.h"
#include "rest/RestServer.h"
#include "screens/ScreensStoryboard.h"
#include "support/SecretServiceSession.h"
#include "support/TestCertificates.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>

namespace {

int fail(const QString& text) {
    std::fprintf(stderr, "veltrano-screenshots: %s\n", qPrintable(text));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    // The keychain of the gallery's account: a private Secret Service, started before anything can reach the
    // user's session bus.
    if (const std::string missing = testsupport::SecretServiceSession::start(); !missing.empty())
        return fail(QString::fromStdString(missing));
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veltrano"));
    // The keychain service name; the gallery's own, so the user's account items stay apart.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.quellorin.veltrano.screenshots"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Renders every screen of Veltrano, and the alerts and sheets they show, into PNG files."));
    parser.addHelpOption();
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("folder of the pictures"),
                                 QStringLiteral("folder"), QStringLiteral("build/screens"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("seed of the local backend"),
                                  QStringLiteral("file"), QStringLiteral(VELTRANO_EXAMPLE_SEED));
    parser.addOptions({out, seed});
    parser.process(application);

    std::ifstream seedFile(parser.value(seed).toStdString());
    const nlohmann::json seedJson = nlohmann::json::parse(seedFile, nullptr, false);
    if (seedJson.is_discarded())
        return fail(QStringLiteral("cannot read the seed %1").arg(parser.value(seed)));
    const auto& certificates = testsupport::TestCertificates::get();
    devserver::RestSettings settings;
    settings.certificateFile = certificates.serverCertificate();
    settings.keyFile = certificates.serverKey();
    devserver::RestServer backend(settings);
    backend.seed(seedJson);
    std::string reason;
    if (!backend.start("127.0.0.1", 0, reason))
        return fail(QString::fromStdString(reason));

    // A profile of its own: the settings it changes stay out of the user's.
    QTemporaryDir profile;
    if (!profile.isValid())
        return fail(QStringLiteral("cannot make a temporary profile folder"));
    platform::Profile::setFolder(profile.path());

    // Its name service, for the lobbies of the pictures.
    devserver::NameServiceConfig nameServiceConfig;
    nameServiceConfig.listen = {kit::SocketAddress(kit::IPAddress::loopbackIPv4(), 0)};
    const auto nameService = devserver::NameServiceServer::start(nameServiceConfig, reason);
    if (!nameService)
        return fail(QString::fromStdString(reason));

    registerScreens(platform::Storyboard::main());
    ScreenGallery::Settings gallerySettings;
    gallerySettings.backendHost = QStringLiteral("localhost:%1").arg(backend.port());
    gallerySettings.caFile = QString::fromStdString(certificates.caFile());
    gallerySettings.outputFolder = parser.value(out);
    gallerySettings.backend = &backend;
    gallerySettings.nameServicePort = nameService->addresses().at(0).port();
    ScreenGallery gallery(gallerySettings);
    const QStringList failures = gallery.run(platform::Storyboard::main());
    for (const QString& path : gallery.written())
        std::printf("%s\n", qPrintable(path));
    for (const QString& alert : gallery.alertsOnLoad())
        std::fprintf(stderr, "veltrano-screenshots: an alert on load, %s\n", qPrintable(alert));
    for (const QString& failure : failures)
        fail(failure);
    return failures.isEmpty() ? 0 : 1;
}
