#pragma once

#include "kit/AudioDevice.h"
#include "kit/Ref.h"
#include "lobby/ChatControllerDelegate.h"
#include "lobby/LobbyReceiveGate.h"
#include "lobby/LobbySettings.h"
#include "model/ChatMessage.h"
#include "model/Property.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>

class ChatPeerConnectionManager;
class LiveVoiceStreamer;

namespace kit {
class P2PSwitch;
}

// The process's lobby: it owns the peer-to-peer switch and the voice streamer, sends the lobby's text and
// control messages as JSON of ChatMessage to the peers of the room the user is in, and hands the messages it
// accepts to its delegate on the main thread. A peer is a user the backend lists in the room: a sender the
// lobby does not list is never made a peer (no text, no voice, nothing sent to it); its join waits on the
// receive thread (LobbyReceiveGate) and makes the lobby look the room up again (at most once every
// kRoomLookupIntervalMillis, however many send joins), and is taken once the room lists the sender; anything
// else of it is dropped on the receive thread. A peer that left or was kicked is dropped at once and stays
// out until it joins again, even while a late room reply still lists it; one that left (a leave can be
// forged) also comes back by anything it still sends while the room looked up after it still lists it. It
// lives on the main thread; the switch's threads reach it only through MyListener, and the received messages
// are limited per sender and brought to the main thread before anything else happens with them. Lobby texts
// are private: the log keeps a message's type and size, never its text.
class ChatController : public QObject {
    Q_OBJECT

public:
    // Switch message identifiers.
    static constexpr std::uint64_t kLobbyMessageId = 1;
    // How many received messages may wait for the main thread; more are dropped until it catches up.
    static constexpr int kMaxPendingMessages = 256;
    // The least time between two look-ups of the room that such joins ask for: a newcomer repeats its join
    // every ChatPeerConnectionManager::kLobbyTickMillis, and a look-up follows its join within this time.
    static constexpr int kRoomLookupIntervalMillis = 1000;
    static constexpr std::uint32_t kVoiceMessageId = 136329490; // 0x8203912

    // Lobby message types ("messageType"); typed text has none.
    enum MessageType {
        Join = 1,
        JoinReply = 2,
        Leave = 3,
        Kick = 4,
        PermissionChanged = 5, // also "settings changed" when sent to all
        Close = 6,
    };

    // Which peers sendChatMessage(message, sendType) reaches: any other value means the unconfirmed ones.
    enum SendType { AllPeers = 0, NotConfirmedPeers = 1, ConfirmedPeers = 2 };

    // The process-wide controller, made on first use; never released.
    static ChatController& getInstance();

    // audioDevice: where voice is captured and played; null for the machine's sound device.
    explicit ChatController(kit::Ref<kit::AudioDevice> audioDevice = nullptr);
    // Stops voice and closes the switch, so that nothing of the engine calls in any more.
    ~ChatController() override;

    // Makes the switch under a new session identifier, connects it to the name service on the backend host
    // (a port in the text is not the name service's and is left out), and makes the voice streamer and the
    // peer manager. False (and nothing made) when the switch cannot be opened.
    bool initChatControllerWithDomain(const QString& domain);
    bool initChatControllerWithDomain(const QString& domain, const LobbySettings& settings);

    // Lobby messages are sent to peer sets and accepted only between these two.
    void startCommunication();
    void stopCommunication();

    // The room's other users: they become the lobby's peers, except those that left or were kicked since
    // (until they join again, or, having left, send anything while this room still lists them). Joins
    // waiting for the room are taken when it lists their sender, and dropped when it does not.
    void setSessionIDs(const QStringList& sessionIDs);
    void addSessionID(const QString& sessionID);
    // The peer left: it goes from the lobby's peers at once, and stays out until it joins again or the room
    // looked up after a message it still sends lists it.
    void removeSessionID(const QString& sessionID);

    // The session identifier of the room's host. Kicks, closes and permission changes are obeyed only when
    // they come from it; empty (the default) obeys none.
    void setRoomHostSessionID(const QString& sessionID);
    QString roomHostSessionID() const { return m_roomHostSessionID; }

    // A new outgoing control message from this device.
    std::shared_ptr<ChatMessage> createMessage(const QString& message, const QString& to, int messageType);

    // The control messages.
    void sendJoinRoom();
    void sendJoinRoomReply(const QString& joinerID);
    void sendLeaveRoom();
    // The kicked user gets the kick and then nothing more: it is no peer from then on, until it joins again.
    void sendKickUser(const QString& sessionID, const QString& name);
    // To one user when sessionID is set, else the settings change to all peers.
    void sendUpdatePermission(const QString& sessionID);
    void sendCloseRoom();
    // Typed text to the confirmed peers; gives the message sent, to be shown as the user's own line.
    std::shared_ptr<ChatMessage> sendMessage(const QString& text);

    // One message to one host, whether or not a lobby runs.
    void sendChatMessage(const ChatMessage& message, const QString& to);
    // One message to a set of peers (SendType), only while connected and communicating.
    void sendChatMessage(const ChatMessage& message, int sendType);

    // A lobby message from the switch, on its receive thread: sender is the host name of the session it came
    // on, turn whether that session is relayed. While a lobby is open and the sender is within its
    // allowance (LobbyReceiveGate) the message is taken on to the main thread (of a sender the lobby does
    // not list, only a join, or anything of a user that left, which waits there for the room), else it is
    // dropped here.
    void onReceivedMessage(const std::uint8_t* data, std::uint32_t size, const char* sender, bool turn);
    // The clock the senders' allowances and the pace of room look-ups run on; null: the system's.
    void setReceiveClock(kit::Ref<kit::ClockSource> clock);

    // Switches the microphone, sending and playback on or off.
    void setVoiceEnabled(bool enabled);

    // Closes the switch and lets it go.
    void releaseResource();
    kit::Ref<kit::P2PSwitch> getSwich() const { return m_p2p; }
    // The voice streamer; null before initialisation. Safe on any thread.
    kit::Ref<LiveVoiceStreamer> liveVoice() const { return m_liveVoice.load(); }
    // Null before initialisation.
    ChatPeerConnectionManager* peerConnectionManager() const { return mPeerConnectionManager.get(); }

    // The delegate is held weakly: it is a QObject (the lobby screen), and once it is gone nothing more is
    // delivered to it.
    template <class Delegate>
    requires std::derived_from<Delegate, QObject> && std::derived_from<Delegate, ChatControllerDelegate>
    void setDelegate(Delegate* delegate) {
        m_delegateObject = delegate;
        m_delegate = delegate;
    }
    void setDelegate(std::nullptr_t) {
        m_delegateObject = nullptr;
        m_delegate = nullptr;
    }
    ChatControllerDelegate* delegate() const { return m_delegateObject ? m_delegate : nullptr; }

    // Set once a name-service client of the switch has connected; never cleared afterwards. Any thread.
    bool isConnected() const { return m_isConnected.load(); }
    void setIsConnected(bool connected) { m_isConnected.store(connected); }
    bool initialized() const { return m_initialized; }
    bool communicationStarted() const { return m_communicationStarted.load(); }
    // Received messages waiting for the main thread. Any thread.
    int pendingMessages() const { return m_pendingMessages.load(); }
    // Joins of senders the lobby does not list, waiting for the room to be looked up.
    int waitingJoins() { return m_receiveGate.waitingJoins(); }

    // The display name written into outgoing messages. Any thread.
    QString clientName() const { return m_clientName(); }
    void setClientName(const QString& name) { m_clientName.set(name); }
    // This device's session identifier: its host name in the switch. Empty until initialisation. Any thread.
    QString clientSessionID() const { return m_clientSessionID(); }
    void setClientSessionID(const QString& sessionID) { m_clientSessionID.set(sessionID); }
    // The signed-in user's backend identifier, as the backend gave it.
    ModelValue userId() const { return m_userId(); }
    void setUserId(const ModelValue& userId) { m_userId.set(userId); }

signals:
    // A join came from a sender the lobby does not list, or a message from a user that left, or strangers
    // crowded each other out (sessionID is one of those since the previous look-up): the room is to be
    // looked up again, and the messages waiting are taken if the room then lists their senders
    // (setSessionIDs).
    void unlistedJoin(const QString& sessionID);

private:
    // The message's JSON text to one host, by the lobby's message id and send mode.
    void sendJson(const QByteArray& json, const QString& to);
    // Hands a peer's message to the main thread while fewer than kMaxPendingMessages wait there.
    void post(const QByteArray& payload, const QString& senderID, bool turn);
    void receive(const QByteArray& payload, const QString& senderID, bool turn);
    enum class Departure { Left, Kicked };
    // The peer goes from the lobby's peers at once, and stays out until it joins again or, having left,
    // sends anything while the room looked up after it still lists it.
    void depart(const QString& sessionID, Departure departure);
    // A message of a listed peer: answered, checked and delivered.
    void take(const std::shared_ptr<ChatMessage>& message, const QString& senderID, bool confirmedBefore);
    // Asks for the room to be looked up for the sender's join, now or once the last look-up is
    // kRoomLookupIntervalMillis old.
    void askForRoomLookup(const QString& senderID);
    // The same from the receive thread.
    void askForRoomLookupOnMainThread(const QString& senderID);
    void takeWaitingJoins();
    // The receive thread's view of the peers follows the peer list.
    void peersChanged();
    bool obeysControlFrom(const ChatMessage& message, const QString& senderID) const;

    const kit::Ref<kit::AudioDevice> m_audioDevice;
    kit::Ref<kit::P2PSwitch> m_p2p;
    std::atomic<kit::Ref<LiveVoiceStreamer>> m_liveVoice;
    std::unique_ptr<ChatPeerConnectionManager> mPeerConnectionManager;
    // Written on the main thread, read on the switch's receive thread too.
    std::atomic<bool> m_communicationStarted{false};
    std::atomic<int> m_pendingMessages{0};
    std::atomic<bool> m_isConnected{false};
    bool m_initialized = false;
    QPointer<QObject> m_delegateObject;
    ChatControllerDelegate* m_delegate = nullptr;
    Property<QString> m_clientName;
    Property<QString> m_clientSessionID;
    Property<ModelValue> m_userId;
    QString m_roomHostSessionID;
    LobbyReceiveGate m_receiveGate;
    kit::Ref<kit::ClockSource> m_clock = kit::ClockSource::system();
    // Lines that peers can cause at will.
    kit::RateLimitedLog m_receiveLog{"P2P"};
    // The peers that left or were kicked while the room still lists them. Main thread only, emptied when
    // the lobby stops.
    QHash<QString, Departure> m_departed;
    std::optional<std::int64_t> m_lastRoomLookupMicros;
    // The sender of the latest join that waits for the next look-up, if any.
    std::optional<QString> m_roomLookupDueFor;
    QTimer m_roomLookupTimer{this};
};
