#pragma once

#include "screens/friends/FacebookFriendPickerVC.h"
#include "screens/friends/ListPeopleViewController.h"

#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <functional>

namespace platform {
class Screen;
}

// Adding friends from the social networks, for the friends screen: the "PICK FRIENDS FROM" sheet (Facebook,
// and Google+ where the backend offers it or the user linked it), the Facebook import (open a session, link
// the account to the signed-in user, pick friends in the Facebook friend picker) and the Google+ import (sign
// in, link, pick people in ListPeopleViewController). The picked people go to the backend's friends add
// operation with their network as source, and its reply (the new friends list) to the screen's
// processFriendsList.
class FriendsImport : public QObject, public ListPeopleViewControllerDelegate {
    Q_OBJECT

public:
    using FriendsListHandler = std::function<void(const QJsonValue& friendsList)>;

    // The screen shows the sheet, the pickers and the alerts; menuButton anchors the sheet.
    FriendsImport(platform::Screen* screen, QWidget* menuButton, FriendsListHandler processFriendsList);

    void addFriends();
    void showFacebook();
    void showFacebookFriendPicker();
    void showGooglePlus();
    void showGooglePlusFriendPicker();
    void viewController(ListPeopleViewController* picker,
                        const QList<platform::social::SocialPerson>& didPickPeople) override;

    FacebookFriendPickerVC* friendPickerController() const { return friendPickerController_; }

private:
    void facebookPickerDone();
    // Links the account to the signed-in user, then shows the network's picker.
    void link(const QString& stringId, const platform::social::SocialPerson& me, std::function<void()> then);
    // Adds the people as friends from that network, under the loading view.
    void sendFriends(const QList<platform::social::SocialPerson>& people, const QString& stringId);

    QPointer<platform::Screen> screen_;
    QPointer<QWidget> menuButton_;
    FriendsListHandler processFriendsList_;
    QPointer<FacebookFriendPickerVC> friendPickerController_;
};
