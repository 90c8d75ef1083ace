#pragma once

#include <QString>

namespace platform {

class Screen;

// One run of a storyboard segue: the source screen and the destination made for it (none for segues that only
// run an action of their own).
struct Segue {
    QString identifier;
    Screen* source = nullptr;
    Screen* destination = nullptr;
};

} // namespace platform
