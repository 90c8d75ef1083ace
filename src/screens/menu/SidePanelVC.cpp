#include "screens/menu/SidePanelVC.h"

#include "app/AppDelegate.h"
#include "app/HomeVC.h"
#include "app/ScreenHelpers.h"
#include "backend/AuthenticationManager.h"
#include "backend/CacheController.h"
#include "backend/ChatAPIHandler.h"
#include "lobby/ChatController.h"
#include "model/ModelValue.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/ui/FontStore.h"
#include "screens/lobby/LobbyPresence.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

const QString SidePanelVC::storyboardID = QStringLiteral("SidePanelVC");
const QString SidePanelVC::logoutSegueID = QStringLiteral("LogoutSegue");

namespace {

constexpr int kEntryHeight = 44;
constexpr int kBadgeSide = 20;
const QColor kMenuColor(62, 42, 30);
const QColor kEntryTextColor(240, 232, 220);
const QColor kBadgeColor(200, 40, 30);

// What a badge shows for a count of the reply: "0" for null (or a count the reply left out), else the value.
QString badgeText(const QJsonValue& count) {
    const QString text = ModelValue(count).toString();
    return text.isNull() ? QStringLiteral("0") : text;
}

void showBadge(QLabel* badge, const QString& text) {
    badge->setHidden(text == QLatin1String("0"));
    badge->setText(text);
}

} // namespace

SidePanelVC::SidePanelVC(Services services)
    : api_(services.api ? *services.api : ChatAPIHandler::sharedAPIClient()),
      authentication_(services.authentication ? *services.authentication
                                              : AuthenticationManager::sharedInstance()),
      lobby_(services.lobby ? *services.lobby : ChatController::getInstance()),
      pollInterval_(services.pollInterval) {}

QPushButton* SidePanelVC::addEntry(const QString& title, QLabel** badge) {
    auto* button = new QPushButton(title, this);
    button->setObjectName(title);
    button->setFlat(true);
    button->setFixedHeight(kEntryHeight);
    button->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Medium"), 17));
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; text-align: left; padding-left: 16px; "
                                         "border: none; border-bottom: 1px solid rgba(255, 255, 255, 40); }"
                                         "QPushButton:pressed { background: rgba(255, 255, 255, 30); }")
                              .arg(kEntryTextColor.name()));
    connect(button, &QPushButton::clicked, this, [this, button] { onBtnTapped(button); });
    if (badge) {
        // The count sits over the right end of its entry.
        auto* row = new QHBoxLayout(button);
        row->setContentsMargins(0, 0, 16, 0);
        row->addStretch(1);
        *badge = new QLabel(button);
        (*badge)->setAlignment(Qt::AlignCenter);
        (*badge)->setFixedHeight(kBadgeSide);
        (*badge)->setMinimumWidth(kBadgeSide);
        row->addWidget(*badge, 0, Qt::AlignVCenter);
    }
    return button;
}

void SidePanelVC::viewDidLoad() {
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kMenuColor);
    setPalette(colours);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 20, 0, 0);
    layout->setSpacing(0);
    btnProfile_ = addEntry(QStringLiteral("Profile"));
    btnServers_ = addEntry(QStringLiteral("Servers"));
    btnChats_ = addEntry(QStringLiteral("Chats"));
    btnMyChats_ = addEntry(QStringLiteral("My Chats"));
    btnMyFriends_ = addEntry(QStringLiteral("My Friends"));
    btnInvitations_ = addEntry(QStringLiteral("Invitations"), &lblBadge1_);
    btnFriendsRequest_ = addEntry(QStringLiteral("Friend Requests"), &lblBadge2_);
    btnBanList_ = addEntry(QStringLiteral("Ban List"));
    btnHelp_ = addEntry(QStringLiteral("Help"));
    btnHistory_ = addEntry(QStringLiteral("History"));
    btnLogout_ = addEntry(QStringLiteral("Log Out"));
    for (QPushButton* entry :
         {btnProfile_, btnServers_, btnChats_, btnMyChats_, btnMyFriends_, btnInvitations_,
          btnFriendsRequest_, btnBanList_, btnHelp_, btnHistory_, btnLogout_}) {
        layout->addWidget(entry);
    }
    layout->addStretch(1);

    for (QLabel* badge : {lblBadge1_, lblBadge2_}) {
        // A round badge with no border or shadow of its own, hidden until a count arrives.
        badge->setStyleSheet(QStringLiteral("QLabel { border: 1px solid transparent; border-radius: %1px; "
                                            "background: %2; color: white; padding: 0 6px; }")
                                 .arg(kBadgeSide / 2)
                                 .arg(kBadgeColor.name()));
        badge->hide();
    }
    startGetInviteAction();
}

void SidePanelVC::viewWillAppear(bool animated) {
    platform::Screen::viewWillAppear(animated);
    getInviteCount();
}

void SidePanelVC::viewWillDisappear(bool animated) {
    // Polling ends for good with the first disappearance; appearances refresh the badges from then on.
    if (inviteTimer_) {
        inviteTimer_->stop();
        inviteTimer_->deleteLater();
        inviteTimer_ = nullptr;
    }
    platform::Screen::viewWillDisappear(animated);
}

void SidePanelVC::startGetInviteAction() {
    inviteTimer_ = new QTimer(this);
    inviteTimer_->setInterval(pollInterval_);
    connect(inviteTimer_, &QTimer::timeout, this, [this] { getInviteCount(); });
    inviteTimer_->start();
}

void SidePanelVC::getInviteCount() {
    QPointer<SidePanelVC> self(this);
    // A failed request leaves the badges as they are.
    api_.getNewRequestCount(
        [self](const QJsonValue& counts) {
            if (self)
                self->showCounts(counts);
        },
        [](const BackendError&) {});
}

void SidePanelVC::showCounts(const QJsonValue& counts) {
    const QJsonObject reply = counts.toObject();
    showBadge(lblBadge1_, badgeText(reply.value(QStringLiteral("invitations"))));
    showBadge(lblBadge2_, badgeText(reply.value(QStringLiteral("requests"))));
}

QString SidePanelVC::identifierFor(QObject* sender) const {
    const std::pair<QObject*, const char*> entries[] = {
        {btnServers_, "ServersVC"},     {btnChats_, "ChatsVC"},        {btnMyChats_, "MyChatsVC"},
        {btnMyFriends_, "MyFriendsVC"}, {btnInvitations_, "InviteVC"}, {btnFriendsRequest_, "RequestVC"},
        {btnBanList_, "BanListVC"},     {btnHelp_, "HelpVC"},          {btnHistory_, "HistoryVC"},
    };
    for (const auto& [button, identifier] : entries) {
        if (sender == button)
            return QString::fromLatin1(identifier);
    }
    return QString();
}

HomeVC* SidePanelVC::home() const {
    return qobject_cast<HomeVC*>(sidePanelContainer());
}

void SidePanelVC::onBtnTapped(QObject* sender) {
    QString identifier;
    if (sender == btnProfile_) {
        if (!authentication_.isAuthenticated()) {
            showAlert(this, QStringLiteral("Error"),
                      QStringLiteral("Unable to open you profile. You should be logged in to Game Center."),
                      QStringLiteral("OK"));
            return;
        }
        identifier = QStringLiteral("ProfileVC");
    } else {
        identifier = identifierFor(sender);
    }
    if (!identifier.isEmpty()) {
        if (HomeVC* container = home())
            container->setCenterPanelWithStoryBoardID(identifier);
    } else if (sender == btnLogout_) {
        QPointer<SidePanelVC> self(this);
        // The room the user is in is left first, as Back > Leave leaves it, while her session still stands:
        // the backend takes her leave, and the room's peers see her go.
        LobbyPresence& presence = LobbyPresence::shared();
        presence.leaveAtBackend([self] {
            if (self)
                self->logOut();
        });
        presence.leaveLobby(false);
    }
    closeMenu(sender);
}

void SidePanelVC::logOut() {
    QPointer<SidePanelVC> self(this);
    // A log-out the backend refused, or never answered, changes nothing here: the user stays signed in,
    // and is told so, since the menu has closed already.
    api_.logout(
        [self](const QJsonValue&) {
            if (self)
                self->processLogout();
        },
        [self](const BackendError& error) {
            VLOG(QStringLiteral("Log-out failed, still signed in: %1").arg(error.text()));
            if (self)
                self->showLogoutFailure(error.text());
        });
}

void SidePanelVC::closeMenu(QObject* sender) {
    // A new centre panel closes the menu already; toggling then would open it again.
    platform::SidePanelContainer* container = sidePanelContainer();
    if (container && container->isLeftPanelOpen())
        container->toggleLeftPanel(sender);
}

void SidePanelVC::showLogoutFailure(const QString& error) {
    const QString message = QStringLiteral("Unable to log out. %1").arg(error).trimmed();
    // Over the container, which stays on show while the menu is closed.
    platform::Screen* over = this;
    if (HomeVC* container = home())
        over = container;
    showAlert(over, QStringLiteral("Error"), message, QStringLiteral("OK"));
}

void SidePanelVC::processLogout() {
    // No sign-in of the user who left goes on behind the log-in form: the checks of one under way stop, and
    // a reply that comes now is not taken.
    if (HomeVC* container = home())
        container->stopSigningIn();
    authentication_.signOut();
    if (AppDelegate* app = getAppDelegate())
        app->setCurrentChatRoom(nullptr);
    lobby_.setClientName(QStringLiteral(""));
    CacheController& cache = CacheController::getInstance();
    cache.setRatings({});
    cache.setPermissions({});
    cache.setSocial_types({});
    platform::UserDefaults::standard().remove(QStringLiteral("token"));
    api_.setUserToken(QString());
    if (HomeVC* container = home())
        container->performSegue(logoutSegueID, container);
}
