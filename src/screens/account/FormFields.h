#pragma once

#include "backend/AuthenticationManager.h"

#include <QString>

class HomeVC;
class QLineEdit;
class QWidget;

namespace platform {
class Screen;
}

// A text field of the account forms with its placeholder drawn in the forms' brown (62, 42, 30).
QLineEdit* formField(QWidget* parent, const QString& placeholder);

// What an account form does when its log-in or sign-up ends: the loading view goes; a refusal shows the
// backend's text, a success leads back to the signed-in home with the servers menu in the centre.
AuthenticationManager::Callback accountFormOutcome(platform::Screen* form);

// The home container the account forms were opened over (after a log-out), or null.
HomeVC* homeUnder(platform::Screen* form);
// Once signed in from a form: back to that home, with the servers menu in the centre.
void showSignedInHome(platform::Screen* form);
