#pragma once

#include "platform/ui/Screen.h"

// The centre of the home container until the application's own screens take its place: the pattern
// background, the name of the application and the signed-in Game Center player.
class PlaceholderScreen : public platform::Screen {
    Q_OBJECT

protected:
    void viewDidLoad() override;
};
