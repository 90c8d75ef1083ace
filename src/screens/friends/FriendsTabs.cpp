#include "screens/friends/FriendsTabs.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TabBarController.h"
#include "screens/friends/FriendsChatVC.h"
#include "screens/friends/FriendsVC.h"

// Builds a tab bar with two tabs, the friends grid and the friends' rooms. Each screen is made
// from the storyboard by its ID and wrapped in its own navigation controller.
platform::Screen* makeFriendsTabs(platform::Storyboard& storyboard) {
    auto* tabs = new platform::TabBarController;
    tabs->setScreens(
        {new platform::NavigationController(storyboard.instantiate(FriendsVC::storyboardID)),
         new platform::NavigationController(storyboard.instantiate(FriendsChatVC::storyboardID))});
    return tabs;
}
