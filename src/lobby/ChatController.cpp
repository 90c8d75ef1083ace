#include "lobby/ChatController.h"

#include "kit/Clock.h"
#include "kit/Logger.h"
#include "lobby/ChatPeerConnectionManager.h"
#include "lobby/LobbySoundDevice.h"
#include "lobby/MyListener.h"
#include "model/JsonMapper.h"
#include "p2p/P2PSwitch.h"
#include "platform/Log.h"
#include "voice/LiveVoiceStreamer.h"
#include "voice/P2PVoiceSwitch.h"

#include <QCoreApplication>
#include <QSet>
#include <QThread>
#include <QUrl>
#include <QUuid>

namespace {

constexpr const char* kTag = "P2P";
const QString kToAll = QStringLiteral("All");

// The host part of the backend host text, which may carry the REST port ("host:port", "[v6]:port").
std::string hostWithoutPort(const QString& domain) {
    QUrl url;
    url.setAuthority(domain);
    return url.isValid() && !url.host().isEmpty() ? url.host().toStdString() : domain.toStdString();
}

// The lobby message in the payload; null when it is not UTF-8 JSON of one.
std::shared_ptr<ChatMessage> messageIn(const QByteArray& payload) {
    return payload.isValidUtf8() ? JsonMapper::recordFromData<ChatMessage>(payload) : nullptr;
}

bool isJoin(const ChatMessage* message) {
    const ModelValue type = message ? message->messageType() : ModelValue();
    return !type.isEmpty() && type.toInt() == ChatController::Join;
}

} // namespace

ChatController& ChatController::getInstance() {
    static ChatController* const instance = new ChatController(lobbySoundDevice());
    return *instance;
}

ChatController::ChatController(kit::Ref<kit::AudioDevice> audioDevice)
    : m_audioDevice(std::move(audioDevice)) {
    m_clientSessionID.set(QStringLiteral(""));
    // Received messages are handed over through this object's thread: make it the main thread even when the
    // first use comes from elsewhere.
    if (QCoreApplication* application = QCoreApplication::instance())
        moveToThread(application->thread());
    m_roomLookupTimer.setSingleShot(true);
    connect(&m_roomLookupTimer, &QTimer::timeout, this, [this] {
        if (m_roomLookupDueFor)
            askForRoomLookup(*m_roomLookupDueFor);
    });
}

ChatController::~ChatController() {
    if (const kit::Ref<LiveVoiceStreamer> voice = liveVoice()) {
        voice->setEnabled(false);
        voice->stop();
    }
    releaseResource();
}

bool ChatController::initChatControllerWithDomain(const QString& domain) {
    return initChatControllerWithDomain(domain, LobbySettings::fromUserDefaults());
}

bool ChatController::initChatControllerWithDomain(const QString& domain, const LobbySettings& settings) {
    setIsConnected(false);
    const QString sessionID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    setClientName(sessionID);
    setClientSessionID(sessionID);

    const auto listener = std::make_shared<MyListener>(this);
    kit::P2PSwitchParam param;
    param.hostName = sessionID.toStdString();
    param.port = settings.switchPort;
    param.listener = listener.get();
    param.listenerRef = kit::Ref<kit::Referable>(listener);
    param.hostTimeout = settings.hostTimeout;
    param.checkInterval = settings.checkInterval;
    param.interfaceNames = settings.switchInterfaces;
    m_p2p = kit::P2PSwitch::create(param);
    if (!m_p2p) {
        kit::log(kTag, "Can not run P2P Switch");
        return false;
    }

    kit::P2PSwitchServiceParam service;
    service.enabled = true;
    service.name = settings.serviceName;
    service.serverHost = hostWithoutPort(domain);
    service.serverPort = settings.servicePort;
    service.serverKey = settings.serviceRsaKey;
    service.key = settings.serviceKey;
    m_p2p->connectToService(service);

    const auto voice = std::make_shared<LiveVoiceStreamer>(m_audioDevice);
    voice->setSwitch(std::make_shared<P2PVoiceSwitch>(m_p2p));
    voice->setMessageId(kVoiceMessageId);
    m_liveVoice.store(voice);

    mPeerConnectionManager = std::make_unique<ChatPeerConnectionManager>(m_p2p, voice);
    connect(mPeerConnectionManager.get(), &ChatPeerConnectionManager::joinAnnouncementDue, this,
            &ChatController::sendJoinRoom);

    m_communicationStarted = false;
    m_initialized = true;
    return true;
}

void ChatController::startCommunication() {
    m_communicationStarted = true;
    if (mPeerConnectionManager)
        mPeerConnectionManager->start();
}

void ChatController::stopCommunication() {
    m_communicationStarted = false;
    m_departed.clear();
    m_receiveGate.clearJoins();
    m_lastRoomLookupMicros.reset();
    m_roomLookupDueFor.reset();
    m_roomLookupTimer.stop();
    if (mPeerConnectionManager)
        mPeerConnectionManager->stop();
    peersChanged();
}

void ChatController::setSessionIDs(const QStringList& sessionIDs) {
    if (!mPeerConnectionManager)
        return;
    // Who the room no longer lists is gone for good. Who it still lists after leaving may be a late reply's
    // and stays out, until the room looked up after a message of it came still lists it: a join, or, from a
    // user that left, anything it still sends. A leave relayed under a member's name can be forged, while a
    // real leaver says nothing more after its leave.
    m_departed.removeIf([&](const auto& departed) { return !sessionIDs.contains(departed.key()); });
    QStringList staying;
    for (const QString& sessionID : sessionIDs) {
        if (m_departed.contains(sessionID) && m_receiveGate.lookedUpSinceJoinOf(sessionID))
            m_departed.remove(sessionID);
        if (!m_departed.contains(sessionID))
            staying.append(sessionID);
    }
    mPeerConnectionManager->setSessionIDs(staying, sessionIDs);
    peersChanged();
    takeWaitingJoins();
}

void ChatController::addSessionID(const QString& sessionID) {
    if (!mPeerConnectionManager)
        return;
    m_departed.remove(sessionID);
    mPeerConnectionManager->addSessionID(sessionID);
    peersChanged();
}

void ChatController::removeSessionID(const QString& sessionID) {
    depart(sessionID, Departure::Left);
}

void ChatController::depart(const QString& sessionID, Departure departure) {
    if (!mPeerConnectionManager)
        return;
    m_departed.insert(sessionID, departure);
    // A leave may be forged: the switch keeps the member's session, so that what she still sends reaches the
    // lobby and the room is looked up for it.
    if (departure == Departure::Left)
        mPeerConnectionManager->departSessionID(sessionID);
    else
        mPeerConnectionManager->removeSessionID(sessionID);
    peersChanged();
}

void ChatController::peersChanged() {
    QSet<QString> leavers;
    for (auto it = m_departed.cbegin(); it != m_departed.cend(); ++it) {
        if (it.value() == Departure::Left)
            leavers.insert(it.key());
    }
    m_receiveGate.setPeers(mPeerConnectionManager ? mPeerConnectionManager->getSessionIDs() : QStringList(),
                           leavers);
}

void ChatController::setReceiveClock(kit::Ref<kit::ClockSource> clock) {
    m_clock = clock ? clock : kit::ClockSource::system();
    m_receiveGate.setClock(std::move(clock));
}

void ChatController::setRoomHostSessionID(const QString& sessionID) {
    m_roomHostSessionID = sessionID;
}

std::shared_ptr<ChatMessage> ChatController::createMessage(const QString& message, const QString& to,
                                                           int messageType) {
    auto created = std::make_shared<ChatMessage>();
    created->to.set(to);
    created->isComingMsg.set(false);
    created->message.set(message);
    created->fromName.set(clientName());
    created->fromId.set(clientSessionID());
    created->userId.set(userId());
    created->messageType.set(messageType);
    return created;
}

void ChatController::sendJoinRoom() {
    const auto message =
        createMessage(QStringLiteral("A new user %1 joined").arg(clientName()), kToAll, Join);
    sendChatMessage(*message, NotConfirmedPeers);
}

void ChatController::sendJoinRoomReply(const QString& joinerID) {
    const auto message =
        createMessage(QStringLiteral("%1 is online at the moment").arg(clientName()), joinerID, JoinReply);
    sendChatMessage(*message, joinerID);
}

void ChatController::sendLeaveRoom() {
    const auto message = createMessage(QStringLiteral("User %1 left").arg(clientName()), kToAll, Leave);
    sendChatMessage(*message, ConfirmedPeers);
}

void ChatController::sendKickUser(const QString& sessionID, const QString& name) {
    // Addressed to all in the text although only the kicked user receives it.
    const auto message = createMessage(QStringLiteral("%1 kicked %2").arg(clientName(), name), kToAll, Kick);
    sendChatMessage(*message, sessionID);
    depart(sessionID, Departure::Kicked);
}

void ChatController::sendUpdatePermission(const QString& sessionID) {
    if (!sessionID.isEmpty()) {
        const auto message =
            createMessage(QStringLiteral("Host(%1) updated your permission").arg(clientName()), sessionID,
                          PermissionChanged);
        sendChatMessage(*message, sessionID);
        return;
    }
    const auto message = createMessage(QStringLiteral("Host(%1) updated chat settings").arg(clientName()),
                                       kToAll, PermissionChanged);
    sendChatMessage(*message, AllPeers);
}

void ChatController::sendCloseRoom() {
    const auto message =
        createMessage(QStringLiteral("Host(%1) closed the room").arg(clientName()), kToAll, Close);
    sendChatMessage(*message, AllPeers);
}

std::shared_ptr<ChatMessage> ChatController::sendMessage(const QString& text) {
    auto message = std::make_shared<ChatMessage>();
    message->fromName.set(clientName());
    message->fromId.set(clientSessionID());
    message->to.set(kToAll);
    message->message.set(text);
    message->isComingMsg.set(false);
    sendChatMessage(*message, ConfirmedPeers);
    return message;
}

void ChatController::sendChatMessage(const ChatMessage& message, const QString& to) {
    if (!m_p2p)
        return;
    sendJson(JsonMapper::dataFromRecord(message), to);
}

void ChatController::sendChatMessage(const ChatMessage& message, int sendType) {
    if (!isConnected() || !m_communicationStarted || !m_p2p || !mPeerConnectionManager)
        return;
    const QByteArray json = JsonMapper::dataFromRecord(message);
    QList<ChatPeer> peers;
    if (sendType == AllPeers)
        peers = mPeerConnectionManager->peersConnected();
    else if (sendType == ConfirmedPeers)
        peers = mPeerConnectionManager->getConfirmedPeers();
    else
        peers = mPeerConnectionManager->getNotConfirmedPeers();
    const QString ownID = clientSessionID();
    int count = 0;
    for (const ChatPeer& peer : peers) {
        if (peer.sessionID == ownID)
            continue;
        sendJson(json, peer.sessionID);
        ++count;
    }
    if (count > 0) {
        const ModelValue type = message.messageType();
        VLOG(QStringLiteral("Sent to %1 peers: type %2, %3 bytes")
                 .arg(QString::number(count), QString::number(type.isEmpty() ? 0 : type.toInt()),
                      QString::number(json.size())));
    }
}

void ChatController::sendJson(const QByteArray& json, const QString& to) {
    m_p2p->sendMessage(to.toStdString(), kLobbyMessageId, json.constData(),
                       static_cast<std::uint32_t>(json.size()), kit::P2PSwitchSendMode::DirectOrRelay);
}

void ChatController::onReceivedMessage(const std::uint8_t* data, std::uint32_t size, const char* sender,
                                       bool turn) {
    // Nothing of it is kept while no lobby is open, and a flood from peers or strangers can neither grow
    // the main thread's queue without bound nor keep it busy.
    if (!m_communicationStarted.load())
        return;
    const QString senderID = QString::fromUtf8(sender);
    const LobbyReceiveGate::Admission admission = m_receiveGate.admit(senderID);
    if (admission == LobbyReceiveGate::Admission::Dropped)
        return;
    if (admission == LobbyReceiveGate::Admission::CrowdedOut) {
        askForRoomLookupOnMainThread(senderID);
        return;
    }
    const QByteArray payload(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (admission == LobbyReceiveGate::Admission::FromPeer) {
        post(payload, senderID, turn);
        return;
    }
    // Of a sender the lobby does not list only a join is of use (it asks for a look at the room), and of a
    // user that left anything it still sends: it waits in the gate, and the main thread hears of such
    // messages once per look-up.
    if (payload.size() > LobbyReceiveGate::kMaxJoinBytes)
        return;
    const std::shared_ptr<ChatMessage> message = messageIn(payload);
    if (!(admission == LobbyReceiveGate::Admission::FromLeaver ? message != nullptr : isJoin(message.get())))
        return;
    if (m_receiveGate.holdJoin(senderID, payload))
        askForRoomLookupOnMainThread(senderID);
}

void ChatController::askForRoomLookupOnMainThread(const QString& senderID) {
    QMetaObject::invokeMethod(
        this, [this, senderID] { askForRoomLookup(senderID); }, Qt::QueuedConnection);
}

void ChatController::post(const QByteArray& payload, const QString& senderID, bool turn) {
    if (m_pendingMessages.fetch_add(1) >= kMaxPendingMessages) {
        m_pendingMessages.fetch_sub(1);
        m_receiveGate.drop(senderID);
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, payload, senderID, turn] {
            m_pendingMessages.fetch_sub(1);
            receive(payload, senderID, turn);
        },
        Qt::QueuedConnection);
}

void ChatController::receive(const QByteArray& payload, const QString& senderID, bool turn) {
    // The lobby may have closed while the message waited.
    if (!m_communicationStarted.load() || !mPeerConnectionManager)
        return;
    const std::shared_ptr<ChatMessage> message = messageIn(payload);
    const ModelValue type = message ? message->messageType() : ModelValue();
    m_receiveLog.log("Message from: " + std::string(turn ? "TURN" : "P2P") + ":" + senderID.toStdString() +
                         ", messageId=" + std::to_string(kLobbyMessageId) +
                         ", type=" + std::to_string(type.isEmpty() ? 0 : type.toInt()) +
                         ", size=" + std::to_string(payload.size()),
                     kit::steadyMicros());

    if (!mPeerConnectionManager->findPeerById(senderID)) {
        // It went from the peers while its message waited: a join of it waits for the room again.
        if (isJoin(message.get()) && m_receiveGate.holdJoin(senderID, payload))
            askForRoomLookup(senderID);
        return;
    }
    const bool confirmedBefore = mPeerConnectionManager->isPeerConfirmed(senderID);
    if (!confirmedBefore)
        mPeerConnectionManager->confirmPeer(senderID);
    if (message)
        take(message, senderID, confirmedBefore);
}

void ChatController::take(const std::shared_ptr<ChatMessage>& message, const QString& senderID,
                          bool confirmedBefore) {
    message->isComingMsg.set(true);
    // Who sent it is what the switch says, whatever the text claims.
    message->fromId.set(senderID);

    const ModelValue type = message->messageType();
    if (!type.isEmpty() && type.toInt() == Join) {
        sendJoinRoomReply(senderID);
        if (confirmedBefore)
            return;
    }
    if (!obeysControlFrom(*message, senderID)) {
        m_receiveLog.log("A message of type " + std::to_string(type.toInt()) + " from " +
                             senderID.toStdString() + ", who is not the room's host, is ignored",
                         kit::steadyMicros());
        return;
    }
    if (ChatControllerDelegate* receiver = delegate())
        receiver->onReceivedMessage(message, senderID);
}

void ChatController::askForRoomLookup(const QString& senderID) {
    // However many send joins, the room is looked up at a bounded pace; joins that come meanwhile are
    // looked up together by the next look-up.
    if (!m_communicationStarted.load())
        return;
    const std::int64_t now = m_clock->steadyMicros();
    const std::int64_t interval = std::int64_t{kRoomLookupIntervalMillis} * 1000;
    if (m_lastRoomLookupMicros && now - *m_lastRoomLookupMicros < interval) {
        m_roomLookupDueFor = senderID;
        if (!m_roomLookupTimer.isActive()) {
            const std::int64_t left = *m_lastRoomLookupMicros + interval - now;
            m_roomLookupTimer.start(static_cast<int>((left + 999) / 1000));
        }
        return;
    }
    m_lastRoomLookupMicros = now;
    m_roomLookupDueFor.reset();
    m_receiveGate.roomLookedUp();
    emit unlistedJoin(senderID);
}

void ChatController::takeWaitingJoins() {
    // A join that came after the last look-up was asked for waits for the next one: this room may be older
    // than the join.
    for (const LobbyReceiveGate::Join& join :
         m_receiveGate.joinsListedIn(mPeerConnectionManager->getSessionIDs())) {
        const std::shared_ptr<ChatMessage> message = messageIn(join.payload);
        if (!message)
            continue;
        const bool confirmedBefore = mPeerConnectionManager->isPeerConfirmed(join.sender);
        mPeerConnectionManager->confirmPeer(join.sender);
        take(message, join.sender, confirmedBefore);
    }
}

bool ChatController::obeysControlFrom(const ChatMessage& message, const QString& senderID) const {
    const ModelValue type = message.messageType();
    if (type.isEmpty())
        return true;
    switch (type.toInt()) {
    case Kick:
    case PermissionChanged:
    case Close:
        return !m_roomHostSessionID.isEmpty() && senderID == m_roomHostSessionID;
    default:
        return true;
    }
}

void ChatController::setVoiceEnabled(bool enabled) {
    const kit::Ref<LiveVoiceStreamer> voice = liveVoice();
    if (!voice)
        return;
    if (enabled) {
        voice->start();
        voice->setEnabled(true);
    } else {
        voice->setEnabled(false);
        voice->stop();
    }
}

void ChatController::releaseResource() {
    if (m_p2p)
        m_p2p->close();
    m_p2p = nullptr;
}
