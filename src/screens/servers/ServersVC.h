#pragma once

#include "platform/ui/Screen.h"

class QPushButton;

// "Servers": the entry to hosting and joining. Each of its five choices only performs a segue; the tapped
// button tells the destination which variant the user chose (a user server or a chat to host, a user server
// or a PocketMine server to join).
class ServersVC : public platform::Screen {
    Q_OBJECT

public:
    static const QString storyboardID;    // "ServersVC"
    static const QString hostChatSegue;   // "HostChatSegue"
    static const QString joinServerSegue; // "JoinServerSegue"
    static const QString joinChatSegue;   // "JoinChatSegue"

    // The actions of the menu buttons.
    void onButtonUserHost(QObject* sender);
    void onButtonChatHost(QObject* sender);
    void onButtonUserJoin(QObject* sender);
    void onButtonHostedJoin(QObject* sender);
    void onButtonChatJoin();

    // What the own-rooms list shows for the sender of "HostChatSegue": "hostUserServer", "hostChat", or
    // empty for any other sender.
    QString hostViewTypeFor(const QObject* sender) const;
    // What the join list shows for the sender of "JoinServerSegue": "userServer", "hostedServer", or empty
    // for any other sender.
    QString serverTypeFor(const QObject* sender) const;

    QPushButton* btnHostUserServer() const { return btnHostUserServer_; }
    QPushButton* btnUserServer() const { return btnUserServer_; }
    QPushButton* btnHostedServer() const { return btnHostedServer_; }
    QPushButton* btnHostChat() const { return btnHostChat_; }
    QPushButton* btnJoinChat() const { return btnJoinChat_; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void prepareForSegue(const platform::Segue& segue, QObject* sender) override;

private:
    QPushButton* menuButton(const QString& title);

    QPushButton* btnHostUserServer_ = nullptr;
    QPushButton* btnUserServer_ = nullptr;
    QPushButton* btnHostedServer_ = nullptr;
    QPushButton* btnHostChat_ = nullptr;
    QPushButton* btnJoinChat_ = nullptr;
};
