#pragma once

#include "lobby/ChatControllerDelegate.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewDataSource.h"
#include "vpn/VPNManagerDelegate.h"

#include <QList>
#include <QTimer>
#include <QVariantMap>
#include <functional>
#include <memory>

class AppDelegate;
class ChatMessage;
class ChatRoom;
class ChatUser;
class QLineEdit;
class QPushButton;
class VPNManager;

namespace platform {
class TableView;
}

// The lobby of the room the user is in: every join path ends here. It runs the room's lobby on the lobby
// controller (peers from the room's users, a join announcement, every message in a table of bubbles), applies
// the user's text and voice permissions, switches the microphone, brings up the VPN for game rooms and says
// how to reach the game, and leaves the room in order, also when the program quits: backend, VPN, a leave or
// close message, lobby stopped.
// The room and the user are the application delegate's, which every refresh replaces.
class ChatVC : public platform::Screen,
               public platform::TableViewDataSource,
               public ChatControllerDelegate,
               public VPNManagerDelegate {
    Q_OBJECT

public:
    static const QString storyboardID; // "ChatVC"
    // The VPN's side of the game traffic.
    static const QString gameAddress; // "192.168.176.10"
    static constexpr qint64 gamePort = 19132;
    static constexpr qint64 botGamePort = 19120;
    // The lobby keeps this many of the latest messages; older ones go.
    static constexpr int kMaxMessagesShown = 500;
    // Received messages are drawn together, at most once in this time (or in the time the last draw took,
    // when that was longer).
    static constexpr int kRedrawMillis = 16;

    ChatVC();
    ~ChatVC() override;

    // A lobby message from the controller, on the main thread. It shows with the next redraw.
    void onReceivedMessage(const std::shared_ptr<ChatMessage>& message, const QString& fromID) override;
    // The tunnel's state, once connecting has completed.
    void connected() override;
    void disconnected() override;

    // Reloads the room from the backend and applies it: peers, room host, permissions, table. One runs at a
    // time; one asked for meanwhile runs next, and the reply it overtook leaves the lobby's peers alone.
    void refreshSessions();
    // Hands the session identifiers of the room's other users but the banned ones, and the host's, to the
    // lobby controller.
    void setSessionIds();
    // The room's user of that session, or null.
    std::shared_ptr<ChatUser> getUserFromSessionId(const QString& sessionID) const;
    void updateControllersForPermission();
    // banned: the user may not stay; no lobby message then.
    void leaveRoom(bool banned);
    void establishVPNConnection();
    void onBtnSend();
    void onBtnMic();
    void updateMicIcon();
    void onBackButtonTapped();
    void roomDetail();
    // The room form of the current room: its users and, for the host, closing it. The title opens it.
    void roomInfo();
    void messageScrollToBottom();

    const QList<std::shared_ptr<ChatMessage>>& messages() const { return messages_; }
    bool bMicEnabled() const { return bMicEnabled_; }
    // Whether a refresh of the room is under way or due after the one under way.
    bool isRefreshingSessions() const { return refreshing_; }
    QPushButton* backBarBtn() const { return backBarBtn_; }
    QPushButton* barBtnEditRoom() const { return barBtnEditRoom_; }
    VPNManager* vpnManager() const { return vpnManager_.get(); }
    platform::TableView* tvMessages() const { return tvMessages_; }
    QLineEdit* txtMessageToSend() const { return txtMessageToSend_; }
    QPushButton* btnSend() const { return btnSend_; }
    QPushButton* btnMic() const { return btnMic_; }

    int numberOfRows(platform::TableView& table, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView& table,
                                        const platform::IndexPath& indexPath) override;
    int heightForRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
    int heightForHeader(platform::TableView& table, int section) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void prepareForSegue(const platform::Segue& segue, QObject* sender) override;

private:
    std::shared_ptr<ChatRoom> room() const;
    std::shared_ptr<ChatUser> user() const;
    bool userHostsRoom() const;
    void addTitleView();
    void addBarButtons();
    QWidget* makeInputRow();
    // Adds the message under the others; the oldest goes beyond kMaxMessagesShown.
    void appendMessage(const std::shared_ptr<ChatMessage>& message);
    // The table shows the messages as they are now, scrolled to the last.
    void redrawMessages();
    // Reloads the table with the messages as they are now. Messages keep arriving between draws and the
    // oldest go: the rows answer for the list of the table's last reload, never for a newer one.
    void reloadMessageRows();
    // The game's side of the room off: the game link idle and the VPN disconnected.
    void stopGameLink();
    // Closing the window is the usual way out of the program: a room the user is still in is left as "Back"
    // leaves it, and the event loop runs until the backend has taken the leave or the deadline has passed.
    void leaveRoomOnQuit();
    void configureVPN(const QVariantMap& credentials, const ChatRoom& room);
    void connectVPN();
    void setTabBarHidden(bool hidden);

    AppDelegate* appDelegate_ = nullptr;
    QList<std::shared_ptr<ChatMessage>> messages_;
    QList<std::shared_ptr<ChatMessage>> shownMessages_;
    bool bMicEnabled_ = false;
    bool refreshing_ = false;
    bool refreshAgain_ = false;
    // Set once the room is left: the screens above are taken away and the lobby shows no more.
    bool leaving_ = false;
    // While the room just loaded is handed to the lobby, which may take joins that waited for it.
    bool admittingJoins_ = false;
    QTimer redrawTimer_;
    QPushButton* backBarBtn_ = nullptr;
    QPushButton* barBtnEditRoom_ = nullptr;
    std::unique_ptr<VPNManager> vpnManager_;
    platform::TableView* tvMessages_ = nullptr;
    QLineEdit* txtMessageToSend_ = nullptr;
    QPushButton* btnSend_ = nullptr;
    QPushButton* btnMic_ = nullptr;
};
