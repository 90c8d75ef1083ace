#pragma once

namespace platform {
class Storyboard;
}

// Registers the application's screens and the segues between them by their storyboard identifiers. The
// program fills the main storyboard this way in main, before it shows any screen; the identifiers are set by
// then.
void registerScreens(platform::Storyboard& storyboard);
