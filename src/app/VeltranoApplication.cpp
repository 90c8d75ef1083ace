#include "app/VeltranoApplication.h"

#include "app/AppAuthenticationEnvironment.h"
#include "backend/AuthenticationManager.h"
#include "lobby/ChatController.h"
#include "platform/Application.h"
#include "platform/Profile.h"
#include "platform/gamecenter/LocalGameCenter.h"
#include "platform/push/LocalPushService.h"
#include "platform/social/SocialNetworkClient.h"
#include "platform/ui/NavigationController.h"

#include <QGuiApplication>

const QString VeltranoApplication::identifier = QStringLiteral("com.quellorin.veltrano");

namespace {

const QString socketName = QStringLiteral("veltrano.sock");

void useProfile(const LaunchArguments& arguments) {
    if (!arguments.profile.isEmpty()) {
        platform::Profile::setFolder(arguments.profile);
    }
}

} // namespace

VeltranoApplication::VeltranoApplication(HomeVC::Services services) : services_(services) {}

VeltranoApplication::~VeltranoApplication() {
    platform::Application& application = platform::Application::shared();
    if (application.delegate() == &delegate_) {
        application.terminate();
        application.setDelegate(nullptr);
    }
}

bool VeltranoApplication::sendToRunningInstance(const LaunchArguments& arguments, QString* error) {
    useProfile(arguments);
    QJsonObject message;
    if (arguments.sendPush) {
        message.insert(QStringLiteral("push"), *arguments.sendPush);
    } else if (arguments.openUrl) {
        message.insert(QStringLiteral("url"), arguments.openUrl->toString());
    }
    return platform::InstanceChannel::send(platform::Profile::filePath(socketName), message, error);
}

bool VeltranoApplication::start(const LaunchArguments& arguments, QString* error) {
    QGuiApplication::setDesktopFileName(identifier);
    useProfile(arguments);
    platform::Application& application = platform::Application::shared();
    // One instance per profile: the channel's socket is the profile's lock.
    channel_ = std::make_unique<platform::InstanceChannel>(application);
    if (!channel_->listen(platform::Profile::filePath(socketName), error)) {
        channel_.reset();
        return false;
    }

    platform::PlayerDirectory directory;
    QString directoryError;
    if (!arguments.playersFile.isEmpty()) {
        platform::PlayerDirectory::load(arguments.playersFile, &directory, &directoryError);
    }
    platform::GameCenter::setShared(
        std::make_shared<platform::LocalGameCenter>(arguments.player, std::move(directory), directoryError));

    application.setDelegate(&delegate_);
    // A sign-in answer handed on by --open-url goes to the network whose listener it names.
    delegate_.setGooglePlusUrlHandler([](const QUrl& url, const QString&, const QVariant&) {
        return platform::social::SocialNetworkClient::googlePlus().handleOpenURL(url);
    });
    delegate_.setFacebookUrlHandler([](const QUrl& url, const QString&, const QVariant&) {
        return platform::social::SocialNetworkClient::facebook().handleOpenURL(url);
    });
    application.setPushService(std::make_shared<platform::LocalPushService>(
        platform::Profile::filePath(QStringLiteral("push-token"))));

    delegate_.setWindow(&window_);
    platform::LaunchOptions options;
    if (arguments.pushPayload) {
        options.remoteNotification = arguments.pushPayload->toVariantMap();
    }
    // The account session reads the session identifier from the lobby the home container signs in with.
    AuthenticationManager& authentication =
        services_.authentication ? *services_.authentication : AuthenticationManager::sharedInstance();
    ChatController& lobby = services_.lobby ? *services_.lobby : ChatController::getInstance();
    authentication.setEnvironment(std::make_shared<AppAuthenticationEnvironment>(lobby));

    // The home container reads how the application was launched, and the delegate shows what the tunnel
    // left behind over it once the application is active.
    application.launch(options, [this] {
        // The side menu on the left, the current screen in the centre.
        home_ = new HomeVC(services_);
        auto* root = new platform::NavigationController(home_);
        root->setNavigationBarHidden(true, false);
        window_.setRootScreen(root);
        window_.show();
    });
    application.followSystemState();
    return true;
}
