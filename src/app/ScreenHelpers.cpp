#include "app/ScreenHelpers.h"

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
               const QString& buttonTitle) {
    auto* alert = new platform::Alert(title, message);
    alert->addAction({buttonTitle, platform::AlertAction::Style::Default, nullptr});
    alert->present(screen, true);
}
