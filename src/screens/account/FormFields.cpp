/*
 * Helpers shared by the log-in and sign-up forms: a styled text field, the callback that ends an
 * authentication attempt, and the way back to the signed-in home, which is the first screen of the
 * form's navigation stack.
 */
#include "screens/account/FormFields.h"

#include "app/HomeVC.h"
#include "app/ScreenHelpers.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

#include <QLineEdit>
#include <QPointer>

QLineEdit* formField(QWidget* parent, const QString& placeholder) {
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, QColor(62, 42, 30));
    field->setPalette(palette);
    return field;
}

AuthenticationManager::Callback accountFormOutcome(platform::Screen* form) {
    // A QPointer, because the form may be gone by the time the backend answers; then the callback
    // does nothing.
    return [form = QPointer<platform::Screen>(form)](const std::optional<ChatAPIError>& error) {
        if (!form)
            return;
        removeLoadingView(form);
        if (error) {
            showAlert(form, QStringLiteral("Error"), error->localizedDescription, QStringLiteral("OK"));
            return;
        }
        showSignedInHome(form);
    };
}

HomeVC* homeUnder(platform::Screen* form) {
    platform::NavigationController* navigation = form->navigationController();
    // The home is the bottom screen of the stack. value(0) gives null for an empty stack, and
    // qobject_cast gives null for another screen type.
    return navigation ? qobject_cast<HomeVC*>(navigation->screens().value(0)) : nullptr;
}

void showSignedInHome(platform::Screen* form) {
    // The servers menu in the centre as after a start. The lobby stayed connected through the log-out.
    HomeVC* home = homeUnder(form);
    if (!home)
        return;
    home->setCenterPanelWithStoryBoardID(HomeVC::serversID);
    // The centre panel is switched first, so the home is already showing the servers menu when the
    // stack pops back to it.
    form->navigationController()->popToRootScreen(true);
}
