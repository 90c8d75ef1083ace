#include "app/ScreenHelpers.h"

#include "backend/BackendError.h"
#include "backend/ChatAPIHandler.h"
#include "platform/Log.h"
#include "platform/ui/Alert.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Screen.h"

void showLoadingView(platform::Screen* screen, const QString& text) {
    QMetaObject::invokeMethod(
        screen, [screen, text] { platform::ProgressOverlay::showOver(screen, text, true); },
        Qt::QueuedConnection);
}

void removeLoadingView(platform::Screen* screen) {
    QMetaObject::invokeMethod(
        screen, [screen] { platform::ProgressOverlay::hideNewest(screen, true); }, Qt::QueuedConnection);
}

void showAlert(platform::Screen* screen, const QString& title, const QString& message,
               const QString& buttonTitle, ConnectionAlert connectionAlert) {
    // A failure that comes again while its alert is still up (a timed reload that keeps failing, a pull while
    // the backend is down) adds no second alert under the user's hand: the one on show already says it.
    for (const platform::Alert* shown : platform::Alert::presentedIn(screen->window())) {
        if (shown->presentedOver() == screen && shown->title() == title && shown->message() == message) {
            return;
        }
    }
    auto* alert = new platform::Alert(title, message);
    alert->addAction({buttonTitle, platform::AlertAction::Style::Default, nullptr});
    // Not reaching the backend stops being true once it answers (after a restart, say, with "Invalid token"):
    // the alert goes then rather than stay under what the backend says now.
    if (message == ChatAPIHandler::genericErrorText &&
        connectionAlert == ConnectionAlert::WithdrawnWhenBackendAnswers) {
        QObject::connect(&ChatAPIHandler::sharedAPIClient(), &ChatAPIHandler::backendAnswered, alert,
                         &platform::Alert::withdraw);
    }
    alert->present(screen, true);
}

void showAlert(platform::Screen* screen, const QString& title, const BackendError& error,
               const QString& buttonTitle, ConnectionAlert connectionAlert) {
    if (error.isSessionRefusal()) {
        VLOG(QStringLiteral("Not shown, the program signs in again: \"%1\": %2").arg(title, error.text()));
        return;
    }
    showAlert(screen, title, error.text(), buttonTitle, connectionAlert);
}
