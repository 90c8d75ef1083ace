#pragma once

#include "backend/AuthenticationManager.h"

#include <QString>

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
