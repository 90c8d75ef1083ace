#pragma once

#include "platform/ui/Screen.h"

// The centre of the home container for a screen that is not there yet: the pattern background and the name
// of the application.
class PlaceholderScreen : public platform::Screen {
    Q_OBJECT

protected:
    void viewDidLoad() override;
};
