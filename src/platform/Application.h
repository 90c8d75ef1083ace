#pragma once

#include "platform/ApplicationDelegate.h"
#include "platform/LaunchOptions.h"

#include <QObject>
#include <functional>
#include <memory>

namespace platform {

class PushService;

// The running application as its delegate sees it: the launch, the active, inactive and background states,
// the registration for remote notifications, and the notifications and URLs that arrive while it runs. All of
// it happens on the main thread.
class Application : public QObject {
    Q_OBJECT

public:
    enum class State { Active, Inactive, Background };

    // Notification types of a registration, combined as a bit mask.
    enum NotificationType { Badge = 1, Sound = 2, Alert = 4 };

    // The process's application.
    static Application& shared();

    Application();
    ~Application() override;

    ApplicationDelegate* delegate() const { return delegate_; }
    void setDelegate(ApplicationDelegate* delegate);
    // Where remote-notification registration gets its device token.
    void setPushService(std::shared_ptr<PushService> service);

    // Tells the delegate the application finished launching, runs showWindow (the window gets its root
    // screen, as the platform loads the storyboard), then makes the application active.
    bool launch(const LaunchOptions& options, const std::function<void()>& showWindow = {});
    // Tells the delegate the application is about to end.
    void terminate();

    State state() const { return state_; }
    // Moves to a state through the ones between (active, inactive, background), telling the delegate each
    // step.
    void setState(State state);
    // From here on the state follows the desktop's: a focused window is active, a hidden one in the
    // background.
    void followSystemState();

    // The delegate learns the registered types on a later turn of the event loop.
    void registerUserNotificationSettings(int types);
    // The delegate learns the device token, or why there is none, once the push service answers.
    void registerForRemoteNotifications();

    // A remote notification or a URL arriving while the application runs.
    void deliverRemoteNotification(const QVariantMap& userInfo);
    bool openURL(const QUrl& url, const QString& sourceApplication = QString(),
                 const QVariant& annotation = {});
    // The user chose an action of a notification; `completion` runs once the delegate is done with it.
    void handleNotificationAction(const QString& identifier, const QVariantMap& userInfo,
                                  std::function<void()> completion);

signals:
    void stateChanged(platform::Application::State state);

private:
    void step(State to);

    ApplicationDelegate* delegate_ = nullptr;
    std::shared_ptr<PushService> push_;
    State state_ = State::Inactive;
};

} // namespace platform
