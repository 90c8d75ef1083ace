#pragma once

#include "kit/Ref.h"
#include "model/ChatPeer.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <optional>

class LiveVoiceStreamer;

namespace kit {
class P2PSwitch;
}

// The lobby's peers, one per session identifier, each unconfirmed until it has been heard from. Every peer
// listed is also a host of the switch and of the voice streamer, so text and voice reach exactly the lobby's
// peers. While a lobby runs it asks, every tick, for the join announcement to be repeated to the peers that
// have not answered yet. Lives on the main thread; the controller brings every received message there
// before it touches the list.
class ChatPeerConnectionManager : public QObject {
    Q_OBJECT

public:
    static constexpr int kFirstTickMillis = 1000; // from creation to the first lobby
    static constexpr int kLobbyTickMillis = 5000; // while a lobby runs

    // The controller's switch and voice streamer (which may be null); starts the first tick.
    ChatPeerConnectionManager(kit::Ref<kit::P2PSwitch> p2p, kit::Ref<LiveVoiceStreamer> voiceStreamer,
                              QObject* parent = nullptr);

    // A lobby starts: the tick repeats every kLobbyTickMillis.
    void start();
    // The lobby is left: no more ticks, and every peer goes from the list, the switch and the voice streamer,
    // so the next room's text and voice reach only that room's peers.
    void stop();
    // Asks for the join announcement when any peer is listed.
    void onTick();

    // Makes the list equal to the given identifiers: peers not among them go, new ones come unconfirmed, and
    // the peers that stay keep their confirmation. The departed peers that the room still lists (listed) keep
    // their names in the switch; the others' go.
    void setSessionIDs(const QStringList& sessionIDs, const QStringList& listed = {});
    // Adds one unconfirmed peer unless it is listed already.
    void addSessionID(const QString& sessionID);
    // Takes the peer out of the list, and the name out of the switch and the voice streamer in any case.
    void removeSessionID(const QString& sessionID);
    // Takes the peer out of the list and its voice out of the voice streamer, but keeps its name in the
    // switch until the list is set without the room listing it: a leave can be forged, and what the peer
    // still sends on its direct session then reaches the lobby, which looks the room up for it, instead of a
    // session the switch forgot.
    void departSessionID(const QString& sessionID);

    std::optional<ChatPeer> findPeerById(const QString& sessionID) const;
    void confirmPeer(const QString& sessionID);
    bool isPeerConfirmed(const QString& sessionID) const;
    QList<ChatPeer> getConfirmedPeers() const;
    QList<ChatPeer> getNotConfirmedPeers() const;
    QStringList getSessionIDs() const;
    // In the order the peers were added.
    const QList<ChatPeer>& peersConnected() const { return m_peersConnected; }

signals:
    // A tick found peers: the join is to be announced again to those not yet confirmed.
    void joinAnnouncementDue();

private:
    void appendPeer(const QString& sessionID);
    void forgetHost(const QString& sessionID);
    QList<ChatPeer> peersWhere(bool confirmed) const;

    const kit::Ref<kit::P2PSwitch> m_p2p;
    const kit::Ref<LiveVoiceStreamer> m_voiceStreamer;
    QTimer mTimer{this};
    QList<ChatPeer> m_peersConnected;
    // Departed peers whose names the switch keeps.
    QSet<QString> m_departedHosts;
};
