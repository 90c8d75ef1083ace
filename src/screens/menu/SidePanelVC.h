#pragma once

#include "platform/ui/Screen.h"

#include <QPointer>
#include <QTimer>
#include <chrono>

class AuthenticationManager;
class ChatAPIHandler;
class ChatController;
class HomeVC;
class QLabel;
class QPushButton;

// What the side menu works with; a null pointer means the process-wide one.
struct SidePanelServices {
    ChatAPIHandler* api = nullptr;
    AuthenticationManager* authentication = nullptr;
    ChatController* lobby = nullptr;
    // How often the badges are refreshed until the menu first disappears.
    std::chrono::milliseconds pollInterval{10000};
};

// The side menu, the left panel of the home container. Each entry puts a fresh screen of its storyboard
// identifier in the container's centre and closes the menu; the profile only opens for a signed-in user. Two
// badges count the new room invitations and friend requests: they follow a timer from the menu's first load
// until it first disappears, and are refreshed once on every appearance. Log-out leaves the room the user is
// in, ends the backend session and then clears the session's state on this device (no sign-in goes on) and
// shows the log-in form; a log-out that fails keeps the session and says why.
class SidePanelVC : public platform::Screen {
    Q_OBJECT

public:
    static const QString storyboardID; // "SidePanelVC"
    // The home container's segue to the log-in form after log-out.
    static const QString logoutSegueID; // "LogoutSegue"

    using Services = SidePanelServices;

    explicit SidePanelVC(Services services = {});

    // Starts the repeating badge timer.
    void startGetInviteAction();
    // Asks the backend for the counts once; the badges show them when the answer comes.
    void getInviteCount();
    // The action of every menu button.
    void onBtnTapped(QObject* sender);
    // The local part of log-out, once the backend has ended the session.
    void processLogout();

    QPushButton* btnProfile() const { return btnProfile_; }
    QPushButton* btnServers() const { return btnServers_; }
    QPushButton* btnChats() const { return btnChats_; }
    QPushButton* btnMyChats() const { return btnMyChats_; }
    QPushButton* btnMyFriends() const { return btnMyFriends_; }
    QPushButton* btnInvitations() const { return btnInvitations_; }
    QPushButton* btnFriendsRequest() const { return btnFriendsRequest_; }
    QPushButton* btnBanList() const { return btnBanList_; }
    QPushButton* btnHelp() const { return btnHelp_; }
    QPushButton* btnHistory() const { return btnHistory_; }
    QPushButton* btnLogout() const { return btnLogout_; }
    // New room invitations and new friend requests.
    QLabel* lblBadge1() const { return lblBadge1_; }
    QLabel* lblBadge2() const { return lblBadge2_; }
    // The badge timer while it runs, else null.
    QTimer* inviteTimer() const { return inviteTimer_; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    QPushButton* addEntry(const QString& title, QLabel** badge = nullptr);
    // The storyboard identifier a button opens; empty for log-out and anything else.
    QString identifierFor(QObject* sender) const;
    HomeVC* home() const;
    void closeMenu(QObject* sender);
    void showCounts(const QJsonValue& counts);
    // The alert of a log-out the backend refused or never answered, with the reason.
    void showLogoutFailure(const QString& error);
    // Ends the backend session, once the room is left.
    void logOut();

    ChatAPIHandler& api_;
    AuthenticationManager& authentication_;
    ChatController& lobby_;
    const std::chrono::milliseconds pollInterval_;

    QPushButton* btnProfile_ = nullptr;
    QPushButton* btnServers_ = nullptr;
    QPushButton* btnChats_ = nullptr;
    QPushButton* btnMyChats_ = nullptr;
    QPushButton* btnMyFriends_ = nullptr;
    QPushButton* btnInvitations_ = nullptr;
    QPushButton* btnFriendsRequest_ = nullptr;
    QPushButton* btnBanList_ = nullptr;
    QPushButton* btnHelp_ = nullptr;
    QPushButton* btnHistory_ = nullptr;
    QPushButton* btnLogout_ = nullptr;
    QLabel* lblBadge1_ = nullptr;
    QLabel* lblBadge2_ = nullptr;
    QPointer<QTimer> inviteTimer_;
};
