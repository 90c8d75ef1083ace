#pragma once

namespace platform {
class Storyboard;
}

// Registers the application's screens and the segues between them by their storyboard identifiers. The main
// storyboard is filled this way when the program starts.
void registerScreens(platform::Storyboard& storyboard);
