#pragma once

#include "platform/ui/Screen.h"

// The centre of the home container for a screen that is not there yet: the pattern background and the name
// of the application. It carries the storyboard identifier of the screen it stands for.
class PlaceholderScreen : public platform::Screen {
    Q_OBJECT

public:
    explicit PlaceholderScreen(const QString& standsFor = QString()) { setStoryboardIdentifier(standsFor); }

protected:
    void viewDidLoad() override;
};
