/*
 * Shows the five buttons of the servers menu, centered in a column, and turns each tap into a
 * segue. Both hosting buttons share HostChatSegue and both server-joining buttons share
 * JoinServerSegue; each connection passes its own button as sender, and prepareForSegue maps that
 * pointer through hostViewTypeFor or serverTypeFor to the type it sets on MyRoomsListVC or
 * JoinServersVC. Join a Chat passes no sender and sets no type.
 */
#include "screens/servers/ServersVC.h"

#include "backend/Utils.h"
#include "platform/ui/FontStore.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Segue.h"
#include "screens/servers/JoinServersVC.h"
#include "screens/servers/MyRoomsListVC.h"

#include <QPushButton>
#include <QVBoxLayout>

const QString ServersVC::storyboardID = QStringLiteral("ServersVC");
const QString ServersVC::hostChatSegue = QStringLiteral("HostChatSegue");
const QString ServersVC::joinServerSegue = QStringLiteral("JoinServerSegue");
const QString ServersVC::joinChatSegue = QStringLiteral("JoinChatSegue");

namespace {
constexpr int kButtonWidth = 240;
constexpr int kButtonHeight = 56;
} // namespace

// Every menu button gets the same fixed 240 by 56 size, font and rounded background in the
// app-wide green.
QPushButton* ServersVC::menuButton(const QString& title) {
    auto* button = new QPushButton(title, this);
    button->setFixedSize(kButtonWidth, kButtonHeight);
    button->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Medium"), 18));
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 8px; }")
                              .arg(Utils::hexStringFromColor(Utils::appWideColorGreen())));
    return button;
}

void ServersVC::viewDidLoad() {
    setTitle(QStringLiteral("Servers"));
    platform::ImageStore::setBackgroundPattern(this, QStringLiteral("subtlenet2.png"));

    btnHostUserServer_ = menuButton(QStringLiteral("Host a Server"));
    btnUserServer_ = menuButton(QStringLiteral("Join a Server"));
    btnHostedServer_ = menuButton(QStringLiteral("Join a PocketMine Server"));
    btnHostChat_ = menuButton(QStringLiteral("Host a Chat"));
    btnJoinChat_ = menuButton(QStringLiteral("Join a Chat"));
    // Each lambda passes the button itself, the pointer the type lookups compare against.
    connect(btnHostUserServer_, &QPushButton::clicked, this,
            [this] { onButtonUserHost(btnHostUserServer_); });
    connect(btnUserServer_, &QPushButton::clicked, this, [this] { onButtonUserJoin(btnUserServer_); });
    connect(btnHostedServer_, &QPushButton::clicked, this, [this] { onButtonHostedJoin(btnHostedServer_); });
    connect(btnHostChat_, &QPushButton::clicked, this, [this] { onButtonChatHost(btnHostChat_); });
    connect(btnJoinChat_, &QPushButton::clicked, this, [this] { onButtonChatJoin(); });

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    // Stretches above and below keep the column vertically centered.
    layout->addStretch(1);
    for (QPushButton* button :
         {btnHostUserServer_, btnUserServer_, btnHostedServer_, btnHostChat_, btnJoinChat_}) {
        layout->addWidget(button, 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);
}

void ServersVC::viewWillAppear(bool animated) {
    platform::Screen::viewWillAppear(animated);
    // Set on every appearance, since the chat variant of the own-rooms list tints the bar brown.
    if (platform::NavigationController* navigation = navigationController()) {
        navigation->navigationBar()->setTintColor(Utils::appWideColorGreen());
    }
}

void ServersVC::onButtonUserHost(QObject* sender) {
    performSegue(hostChatSegue, sender);
}

void ServersVC::onButtonChatHost(QObject* sender) {
    performSegue(hostChatSegue, sender);
}

void ServersVC::onButtonUserJoin(QObject* sender) {
    performSegue(joinServerSegue, sender);
}

void ServersVC::onButtonHostedJoin(QObject* sender) {
    performSegue(joinServerSegue, sender);
}

void ServersVC::onButtonChatJoin() {
    performSegue(joinChatSegue, nullptr);
}

QString ServersVC::hostViewTypeFor(const QObject* sender) const {
    // A null sender never matches, even while the button pointers are still null before
    // viewDidLoad.
    if (sender && sender == btnHostUserServer_) {
        // Same value as MyRoomsListVC::hostUserServer, written here as a literal.
        return QStringLiteral("hostUserServer");
    }
    if (sender && sender == btnHostChat_) {
        return QStringLiteral("hostChat");
    }
    return QString();
}

QString ServersVC::serverTypeFor(const QObject* sender) const {
    if (sender && sender == btnUserServer_) {
        return JoinServersVC::userServer;
    }
    if (sender && sender == btnHostedServer_) {
        return JoinServersVC::hostedServer;
    }
    return QString();
}

void ServersVC::prepareForSegue(const platform::Segue& segue, QObject* sender) {
    platform::Screen::prepareForSegue(segue, sender);
    if (segue.identifier == joinServerSegue) {
        const QString serverType = serverTypeFor(sender);
        auto* servers = qobject_cast<JoinServersVC*>(segue.destination);
        // An empty type, from a sender that is none of the two buttons, leaves the destination's
        // own setting as it was.
        if (servers && !serverType.isEmpty()) {
            servers->setServerType(serverType);
        }
    }
    if (segue.identifier == hostChatSegue) {
        const QString viewType = hostViewTypeFor(sender);
        auto* ownRooms = qobject_cast<MyRoomsListVC*>(segue.destination);
        // The same rule holds here: an empty view type leaves the destination's viewType
        // unchanged.
        if (ownRooms && !viewType.isEmpty()) {
            ownRooms->setViewType(viewType);
        }
    }
}
