#pragma once

namespace platform {
class Screen;
class Storyboard;
} // namespace platform

// The side menu's friends entry: tabs of the friends grid and of the friends' rooms, each in a navigation
// stack of its own, made from the storyboard so that their segues are found.
platform::Screen* makeFriendsTabs(platform::Storyboard& storyboard);
