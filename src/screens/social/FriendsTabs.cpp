/*
 * Builds a controller with two tabs, friends and friends chat, each storyboard screen wrapped in
 * its own navigation controller; the tab controller is created without a parent and returned.
 */
#include "screens/social/FriendsTabs.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TabBarController.h"
#include "screens/social/FriendsChatVC.h"
#include "screens/social/FriendsVC.h"

platform::Screen* makeFriendsTabs(platform::Storyboard& storyboard) {
    auto* tabs = new platform::TabBarController;
    tabs->setScreens(
        {new platform::NavigationController(storyboard.instantiate(FriendsVC::storyboardID)),
         new platform::NavigationController(storyboard.instantiate(FriendsChatVC::storyboardID))});
    return tabs;
}
