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

// What an account form does when its log-in or sign-up ends: the loading view goes, and a refusal shows the
// backend's text.
AuthenticationManager::Callback accountFormOutcome(platform::Screen* form);
