#include "screens/lobby/ChatVC.h"

#include "app/AppDelegate.h"
#include "app/JoinHandOff.h"
#include "app/ScreenHelpers.h"
#include "backend/CacheController.h"
#include "backend/ChatAPIHandler.h"
#include "backend/Utils.h"
#include "lobby/ChatController.h"
#include "lobby/LobbySoundDevice.h"
#include "model/ChatMessage.h"
#include "model/ChatRoom.h"
#include "model/ChatUser.h"
#include "model/ChatUserPermission.h"
#include "platform/ui/Alert.h"
#include "platform/ui/FontStore.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Segue.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "screens/lobby/EditRoomVC.h"
#include "screens/lobby/LobbyPresence.h"
#include "screens/lobby/MessageTVCell.h"
#include "screens/rooms/RoomEditVC.h"
#include "vpn/MCPECommsHandler.h"
#include "vpn/VPNManager.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtMath>

const QString ChatVC::storyboardID = QStringLiteral("ChatVC");
const QString ChatVC::gameAddress = QStringLiteral("192.168.176.10");

namespace {

constexpr int kBarButtonSide = 30;
constexpr int kInputRowHeight = 44;

// The lobby's title: the room's topic over "online", the narrower centred on the wider. The bar gives it what
// room its buttons leave; a topic longer than that ends in an ellipsis. It is a button: the room's name is
// where a user looks for the room's information.
class LobbyTitleView : public QAbstractButton {
public:
    explicit LobbyTitleView(const QString& topic) : topicText_(topic) {
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Room info"));
        topic_ = new QLabel(this);
        topic_->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Medium"), 17));
        topic_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        online_ = new QLabel(QStringLiteral("online"), this);
        online_->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue"), 9));
        // The lobby's green, light enough to read on the dark bar.
        online_->setStyleSheet(
            QStringLiteral("color: %1; background: transparent;").arg(Utils::appWideColorGreen().name()));
        online_->adjustSize();
        // A press anywhere on the title is the button's.
        for (QLabel* label : {topic_, online_})
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        topic_->setText(topicText_);
        topic_->adjustSize();
        // At least 30 high, and tall enough that "online" is not cut off.
        setFixedHeight(std::max(30, kOnlineY + online_->height()));
        resize(sizeHint());
    }

    QSize sizeHint() const override {
        // Rounded up, so that a topic that fits is never cut by a fraction of a point.
        const int topicWidth = qCeil(QFontMetricsF(topic_->font()).horizontalAdvance(topicText_)) + 1;
        return {std::max(topicWidth, online_->width()), height()};
    }

protected:
    // The labels draw the title; the button adds nothing to them.
    void paintEvent(QPaintEvent*) override {}

    void resizeEvent(QResizeEvent* event) override {
        QAbstractButton::resizeEvent(event);
        topic_->setText(topic_->fontMetrics().elidedText(topicText_, Qt::ElideRight, width()));
        topic_->adjustSize();
        QLabel* narrower = topic_->width() < online_->width() ? topic_ : online_;
        QLabel* wider = narrower == topic_ ? online_ : topic_;
        wider->move(0, wider == topic_ ? kTopicY : kOnlineY);
        narrower->move(qRound((wider->width() - narrower->width()) / 2.0),
                       narrower == topic_ ? kTopicY : kOnlineY);
    }

private:
    static constexpr int kTopicY = 5;
    static constexpr int kOnlineY = 24;
    const QString topicText_;
    QLabel* topic_;
    QLabel* online_;
};

// A value the backend gave, as a number; empty counts as 0.
qint64 number(const ModelValue& value) {
    return value.isEmpty() ? 0 : value.toInt();
}

} // namespace

ChatVC::ChatVC() = default;
ChatVC::~ChatVC() = default;

std::shared_ptr<ChatRoom> ChatVC::room() const {
    return appDelegate_ ? appDelegate_->currentChatRoom() : nullptr;
}

std::shared_ptr<ChatUser> ChatVC::user() const {
    return appDelegate_ ? appDelegate_->userLoggedIn() : nullptr;
}

bool ChatVC::userHostsRoom() const {
    const std::shared_ptr<ChatRoom> current = room();
    const std::shared_ptr<ChatUser> me = user();
    const std::shared_ptr<ChatUser> host = current ? current->host() : nullptr;
    return host && me && host->isEqualToUser(*me);
}

void ChatVC::viewDidLoad() {
    platform::ImageStore::setBackgroundPattern(this, QStringLiteral("subtlenet2.png"));
    appDelegate_ = getAppDelegate();

    tvMessages_ = new platform::TableView(this);
    tvMessages_->registerCell(MessageTVCell::inMessageIdentifier, [] { return new MessageTVCell(true); });
    tvMessages_->registerCell(MessageTVCell::outMessageIdentifier, [] { return new MessageTVCell(false); });
    tvMessages_->setDataSource(this);
    tvMessages_->setFrameShape(QFrame::NoFrame);
    // The input row stays under the messages, always in sight.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tvMessages_, 1);
    layout->addWidget(makeInputRow());

    navigationItem()->setHidesBackButton(true);
    addTitleView();

    messages_.clear();
    redrawTimer_.setSingleShot(true);
    redrawTimer_.setInterval(kRedrawMillis);
    connect(&redrawTimer_, &QTimer::timeout, this, &ChatVC::redrawMessages);
    // Entering a room leaves the one the user was in, before this room's lobby starts.
    if (const std::shared_ptr<ChatRoom> entered = room())
        LobbyPresence::shared().enter(entered->id().json().toVariant(), entered->hub_id(), userHostsRoom());
    ChatController& lobby = ChatController::getInstance();
    lobby.setDelegate(this);
    // A join from someone the lobby does not list yet: the room as the backend has it now says whether they
    // are in it.
    connect(&lobby, &ChatController::unlistedJoin, this, [this] {
        if (ChatController::getInstance().delegate() == this)
            refreshSessions();
    });
    lobby.startCommunication();
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &ChatVC::leaveRoomOnQuit);
    setSessionIds();
    lobby.sendJoinRoom();
    refreshSessions();
    updateControllersForPermission();

    addBarButtons();

    if (MCPECommsHandler::sharedInstance().mode() == MCPECommsHandler::hosting)
        MCPECommsHandler::sharedInstance().activate();
    const std::shared_ptr<ChatRoom> current = room();
    const qint64 category = current ? number(current->category_id()) : 0;
    if (category == 1 || category == 2)
        establishVPNConnection();
}

QWidget* ChatVC::makeInputRow() {
    auto* row = new QWidget(this);
    row->setFixedHeight(kInputRowHeight);
    row->setObjectName(QStringLiteral("inputRow"));
    row->setAttribute(Qt::WA_StyledBackground);
    row->setStyleSheet(QStringLiteral("#inputRow { background: rgba(0, 0, 0, 90); }"));
    txtMessageToSend_ = new QLineEdit(row);
    txtMessageToSend_->setObjectName(QStringLiteral("txtMessageToSend"));
    txtMessageToSend_->setStyleSheet(QStringLiteral("background: white; color: black;"));
    btnSend_ = new QPushButton(QStringLiteral("Send"), row);
    btnSend_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    btnMic_ = new QPushButton(row);
    btnMic_->setObjectName(QStringLiteral("btnMic"));
    btnMic_->setFlat(true);
    btnMic_->setFixedSize(kBarButtonSide, kBarButtonSide);
    btnMic_->setIconSize(QSize(kBarButtonSide, kBarButtonSide));
    connect(btnSend_, &QPushButton::clicked, this, &ChatVC::onBtnSend);
    connect(txtMessageToSend_, &QLineEdit::returnPressed, this, &ChatVC::onBtnSend);
    connect(btnMic_, &QPushButton::clicked, this, [this] {
        // Switched on without a microphone, the button would promise a voice nobody hears.
        if (!bMicEnabled_) {
            if (const QString trouble = lobbyMicrophoneTrouble(); !trouble.isEmpty()) {
                showAlert(this, QStringLiteral("Microphone"), trouble, QStringLiteral("OK"));
                return;
            }
        }
        onBtnMic();
    });
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(btnMic_);
    layout->addWidget(txtMessageToSend_, 1);
    layout->addWidget(btnSend_);
    return row;
}

void ChatVC::addTitleView() {
    const std::shared_ptr<ChatRoom> current = room();
    auto* title = new LobbyTitleView(current ? current->topic() : QString());
    connect(title, &QAbstractButton::clicked, this, &ChatVC::roomInfo);
    navigationItem()->setTitleView(title);
}

void ChatVC::addBarButtons() {
    backBarBtn_ = new QPushButton(QStringLiteral("Back"));
    backBarBtn_->setFixedSize(50, kBarButtonSide);
    backBarBtn_->setFlat(true);
    backBarBtn_->setStyleSheet(
        QStringLiteral("color: white; text-align: left; padding-left: 10px; background: transparent;"));
    connect(backBarBtn_, &QPushButton::clicked, this, &ChatVC::onBackButtonTapped);
    navigationItem()->setLeftItem(backBarBtn_);

    barBtnEditRoom_ = new QPushButton;
    barBtnEditRoom_->setFixedSize(kBarButtonSide, kBarButtonSide);
    barBtnEditRoom_->setFlat(true);
    barBtnEditRoom_->setIcon(platform::ImageStore::image(QStringLiteral("icon_settings.png"),
                                                         QSize(kBarButtonSide, kBarButtonSide)));
    barBtnEditRoom_->setIconSize(QSize(kBarButtonSide, kBarButtonSide));
    connect(barBtnEditRoom_, &QPushButton::clicked, this, &ChatVC::roomDetail);
    navigationItem()->setRightItem(barBtnEditRoom_);
}

void ChatVC::viewWillAppear(bool animated) {
    if (leaving_)
        return platform::Screen::viewWillAppear(animated);
    appDelegate_ = getAppDelegate();
    const std::shared_ptr<ChatRoom> current = room();
    if (current && !current->status().isEmpty() && current->status().toInt() == 0) {
        // The room closed before the lobby could show; nothing of it keeps running, and there is nothing left
        // to leave.
        LobbyPresence::shared().leaveLobby(true);
        if (vpnManager_) {
            vpnManager_->setDelegate(nullptr);
            vpnManager_->disconnect();
        }
        if (platform::NavigationController* navigation = navigationController())
            navigation->popScreen(animated);
    } else {
        platform::Screen::viewWillAppear(animated);
    }
    if (current && current->isDirty())
        ChatController::getInstance().sendUpdatePermission(QString());
}

void ChatVC::viewDidAppear(bool animated) {
    platform::Screen::viewDidAppear(animated);
    if (leaving_)
        return;
    ChatController::getInstance().startCommunication();
    setTabBarHidden(true);
    refreshSessions();
}

void ChatVC::viewWillDisappear(bool animated) {
    platform::Screen::viewWillDisappear(animated);
    setTabBarHidden(false);
}

void ChatVC::setTabBarHidden(bool hidden) {
    for (platform::Screen* above = parentScreen(); above; above = above->parentScreen()) {
        if (auto* tabs = qobject_cast<platform::TabBarController*>(above)) {
            tabs->setTabBarHidden(hidden);
            return;
        }
    }
}

void ChatVC::prepareForSegue(const platform::Segue& segue, QObject* sender) {
    platform::Screen::prepareForSegue(segue, sender);
    const std::shared_ptr<ChatRoom> current = room();
    if (auto* settings = qobject_cast<EditRoomVC*>(segue.destination)) {
        settings->setValue(current);
    } else if (auto* form = qobject_cast<RoomEditVC*>(segue.destination); form && current) {
        form->setValue(CacheController::getInstance().getRoomCategoryFromId(current->category_id()), current);
    }
}

void ChatVC::roomDetail() {
    performSegue(QStringLiteral("ChatDetailSegue"), nullptr);
}

void ChatVC::roomInfo() {
    performSegue(QStringLiteral("showRoomInfo"), nullptr);
}

void ChatVC::refreshSessions() {
    const std::shared_ptr<ChatRoom> current = room();
    if (!current)
        return;
    // One refresh at a time: two hand-offs under way could publish the older room last.
    if (refreshing_) {
        refreshAgain_ = true;
        return;
    }
    refreshing_ = true;
    QPointer<ChatVC> self(this);
    const auto finished = [self] {
        if (!self)
            return;
        self->refreshing_ = false;
        if (std::exchange(self->refreshAgain_, false))
            self->refreshSessions();
    };
    ChatAPIHandler::sharedAPIClient().getRoomDetail(
        current->id().json().toVariant(),
        [self, finished](const QJsonValue& data) {
            if (!self)
                return;
            // A reply that another refresh has overtaken (a join or a leave arrived meanwhile) may not
            // know what that message told. Its users would drop a guest the lobby has just confirmed, and
            // text goes to confirmed peers only; the refresh that follows brings the room as it is now.
            if (self->refreshAgain_)
                return finished();
            handleJoinRoom(data.toObject(), [self, finished] {
                if (!self)
                    return;
                self->appDelegate_ = getAppDelegate();
                // Overtaken while the room was being built: the peers wait for the next reply too.
                if (!self->refreshAgain_)
                    self->setSessionIds();
                self->updateControllersForPermission();
                self->reloadMessageRows();
                finished();
            });
        },
        [finished](const BackendError&) { finished(); });
}

void ChatVC::setSessionIds() {
    appDelegate_ = getAppDelegate();
    const std::shared_ptr<ChatRoom> current = room();
    const std::shared_ptr<ChatUser> me = user();
    if (!current)
        return;
    ChatController& lobby = ChatController::getInstance();
    QStringList sessionIDs;
    for (const std::shared_ptr<ChatUser>& member : current->usersInRoom()) {
        // A user without a session has no device in the lobby to reach; a banned one is not let in.
        if (me && member->isEqualToUser(*me))
            continue;
        const std::shared_ptr<ChatUserPermission> permission =
            CacheController::getInstance().getPermission(member->permission());
        if (!member->session_id().isEmpty() && !(permission && permission->isTotalBan()))
            sessionIDs.append(member->session_id());
    }
    admittingJoins_ = true;
    lobby.setSessionIDs(sessionIDs);
    admittingJoins_ = false;

    // Kicks, closes and permission changes are obeyed from the room's host only.
    QString hostSession;
    if (userHostsRoom()) {
        hostSession = lobby.clientSessionID();
    } else if (const std::shared_ptr<ChatUser> host = current->host()) {
        hostSession = host->session_id();
        for (const std::shared_ptr<ChatUser>& member : current->usersInRoom()) {
            if (hostSession.isEmpty() && member->isEqualToUser(*host))
                hostSession = member->session_id();
        }
    }
    lobby.setRoomHostSessionID(hostSession);
}

std::shared_ptr<ChatUser> ChatVC::getUserFromSessionId(const QString& sessionID) const {
    const AppDelegate* delegate = getAppDelegate();
    const std::shared_ptr<ChatRoom> current = delegate ? delegate->currentChatRoom() : nullptr;
    if (!current)
        return nullptr;
    for (const std::shared_ptr<ChatUser>& member : current->usersInRoom()) {
        if (member->session_id() != sessionID)
            continue;
        // The user's own record is the newest one: her picture changed on her profile shows at once, before
        // the room is looked up again.
        const std::shared_ptr<ChatUser> me = delegate->userLoggedIn();
        return me && member->isEqualToUser(*me) && !me->image_url().isEmpty() ? me : member;
    }
    return nullptr;
}
