/*
 * Holds the process-wide Application, which forwards launch, state changes, notification
 * registration, and incoming notifications and URLs to an optional delegate. setState walks the
 * ordered states one step at a time. At each step, step calls the resign or foreground hook before
 * the state changes and the background or active hook after it, with stateChanged emitted in
 * between. Registration results reach the delegate on a later event-loop turn, or from the push
 * service's callback.
 */
#include "platform/Application.h"

#include "platform/push/PushService.h"

#include <QGuiApplication>

namespace platform {

Application& Application::shared() {
    static Application application;
    return application;
}

Application::Application() = default;

Application::~Application() = default;

void Application::setDelegate(ApplicationDelegate* delegate) {
    delegate_ = delegate;
}

void Application::setPushService(std::shared_ptr<PushService> service) {
    push_ = std::move(service);
}

bool Application::launch(const LaunchOptions& options, const std::function<void()>& showWindow) {
    // Without a delegate, the launch counts as successful.
    const bool launched = delegate_ ? delegate_->didFinishLaunching(*this, options) : true;
    // Becoming active is what the delegate answers with the window in view, so the window comes first.
    if (showWindow) {
        showWindow();
    }
    // From the initial Inactive state, this is a single step, so willResignActive is not called
    // here.
    setState(State::Active);
    return launched;
}

void Application::terminate() {
    if (delegate_) {
        delegate_->willTerminate(*this);
    }
}

void Application::setState(State state) {
    while (state_ != state) {
        // Active, inactive and background lie in a row; every move passes the states between.
        const int from = static_cast<int>(state_);
        // Active to Background goes through Inactive, calling willResignActive and then
        // didEnterBackground. Background to Active calls willEnterForeground and then
        // didBecomeActive.
        step(static_cast<State>(from + (static_cast<int>(state) > from ? 1 : -1)));
    }
}

void Application::step(State to) {
    const State from = state_;
    // Hooks before the change depend on the state being left; hooks after it depend on the state
    // entered.
    if (from == State::Active && delegate_) {
        delegate_->willResignActive(*this);
    }
    if (from == State::Background && delegate_) {
        delegate_->willEnterForeground(*this);
    }
    state_ = to;
    emit stateChanged(to);
    if (to == State::Background && delegate_) {
        delegate_->didEnterBackground(*this);
    }
    if (to == State::Active && delegate_) {
        delegate_->didBecomeActive(*this);
    }
}

void Application::followSystemState() {
    // Hidden and suspended both map to background, so setState walks from active through inactive
    // to reach it.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        switch (state) {
        case Qt::ApplicationActive:
            setState(State::Active);
            break;
        case Qt::ApplicationInactive:
            setState(State::Inactive);
            break;
        case Qt::ApplicationHidden:
        case Qt::ApplicationSuspended:
            setState(State::Background);
            break;
        }
    });
}

void Application::registerUserNotificationSettings(int types) {
    // Queued, so the delegate hears of it after this call returns, never inside the caller.
    QMetaObject::invokeMethod(
        this,
        [this, types] {
            if (delegate_) {
                delegate_->didRegisterUserNotificationSettings(*this, types);
            }
        },
        Qt::QueuedConnection);
}

void Application::registerForRemoteNotifications() {
    if (!push_) {
        // Without a push service, the failure is also reported on a later turn, like a real
        // answer.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (delegate_) {
                    delegate_->didFailToRegisterForRemoteNotifications(
                        *this, QStringLiteral("No push service is set up"));
                }
            },
            Qt::QueuedConnection);
        return;
    }
    // The delegate is read when the answer arrives, so a delegate set in the meantime is the one
    // told.
    push_->registerDevice([this](const QByteArray& token, const QString& error) {
        if (!delegate_) {
            return;
        }
        if (error.isEmpty()) {
            delegate_->didRegisterForRemoteNotifications(*this, token);
        } else {
            delegate_->didFailToRegisterForRemoteNotifications(*this, error);
        }
    });
}

void Application::deliverRemoteNotification(const QVariantMap& userInfo) {
    if (delegate_) {
        delegate_->didReceiveRemoteNotification(*this, userInfo);
    }
}

bool Application::openURL(const QUrl& url, const QString& sourceApplication, const QVariant& annotation) {
    // Without a delegate, the URL counts as not handled.
    return delegate_ && delegate_->openURL(*this, url, sourceApplication, annotation);
}

void Application::handleNotificationAction(const QString& identifier, const QVariantMap& userInfo,
                                           std::function<void()> completion) {
    if (delegate_) {
        delegate_->handleActionWithIdentifier(*this, identifier, userInfo, std::move(completion));
    } else if (completion) {
        completion();
    }
}

} // namespace platform
