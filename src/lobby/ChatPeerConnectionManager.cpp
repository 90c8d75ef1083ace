/*
 * Keeps the lobby's ordered peer list and mirrors each change into the switch and, when one is
 * given, the voice streamer. appendPeer registers a name in both, and forgetHost removes it from
 * both. A departed peer sits in m_departedHosts, out of the list but still in the switch. It stays
 * there until setSessionIDs finds the room no longer lists it, or until stop, removeSessionID or a
 * re-add clears it. One QTimer drives onTick: first after kFirstTickMillis, then every
 * kLobbyTickMillis once start is called, until stop halts it.
 */
#include "lobby/ChatPeerConnectionManager.h"

#include "p2p/P2PSwitch.h"
#include "voice/LiveVoiceStreamer.h"

#include <algorithm>
#include <iterator>
#include <utility>

ChatPeerConnectionManager::ChatPeerConnectionManager(kit::Ref<kit::P2PSwitch> p2p,
                                                     kit::Ref<LiveVoiceStreamer> voiceStreamer,
                                                     QObject* parent)
    : QObject(parent), m_p2p(std::move(p2p)), m_voiceStreamer(std::move(voiceStreamer)) {
    // Because the constructor starts the timer, a tick comes even before start is called; onTick
    // emits only if peers are listed, so that early tick is harmless with an empty list.
    connect(&mTimer, &QTimer::timeout, this, &ChatPeerConnectionManager::onTick);
    mTimer.start(kFirstTickMillis);
}

void ChatPeerConnectionManager::start() {
    // Restarting the one timer: two starts in a row still leave one tick.
    mTimer.start(kLobbyTickMillis);
}

void ChatPeerConnectionManager::stop() {
    mTimer.stop();
    // The member is emptied first and the loop walks the taken copy, so the list is already empty
    // by the time the hosts are forgotten.
    const QList<ChatPeer> leaving = std::exchange(m_peersConnected, {});
    for (const ChatPeer& peer : leaving)
        forgetHost(peer.sessionID);
    // Departed peers were dropped only from the voice streamer, so their names must leave the
    // switch here too, or the next room's switch would still hold them.
    for (const QString& departed : std::exchange(m_departedHosts, {}))
        forgetHost(departed);
}

void ChatPeerConnectionManager::onTick() {
    if (!m_peersConnected.isEmpty())
        emit joinAnnouncementDue();
}

void ChatPeerConnectionManager::setSessionIDs(const QStringList& sessionIDs, const QStringList& listed) {
    // Each departed name is settled against the new room. If it is a peer again, it leaves the
    // set, and the loop below re-adds it to the list and switch. If the room still lists it, the
    // switch keeps it. Otherwise it is forgotten.
    m_departedHosts.removeIf([&](const QString& departed) {
        if (sessionIDs.contains(departed))
            return true;
        if (listed.contains(departed))
            return false;
        forgetHost(departed);
        return true;
    });
    // Walks backwards so removeAt(i) never shifts an entry not yet visited. Example: list [a,b,c]
    // and sessionIDs [c]: i=2 keeps c, i=1 drops b, i=0 drops a.
    for (qsizetype i = m_peersConnected.size() - 1; i >= 0; --i) {
        const QString sessionID = m_peersConnected[i].sessionID;
        if (!sessionIDs.contains(sessionID)) {
            forgetHost(sessionID);
            m_peersConnected.removeAt(i);
        }
    }
    // New names are appended in reverse order of sessionIDs. Example: with [x,y] both new, y is
    // appended before x. A name given twice gets one entry, since findPeerById then finds it.
    for (auto it = sessionIDs.crbegin(); it != sessionIDs.crend(); ++it) {
        if (!findPeerById(*it))
            appendPeer(*it);
    }
}

void ChatPeerConnectionManager::addSessionID(const QString& sessionID) {
    if (!findPeerById(sessionID))
        appendPeer(sessionID);
    // A re-added departed name leaves the set, because the list now holds it again.
    m_departedHosts.remove(sessionID);
}

void ChatPeerConnectionManager::removeSessionID(const QString& sessionID) {
    const auto listed = std::find_if(m_peersConnected.begin(), m_peersConnected.end(),
                                     [&](const ChatPeer& peer) { return peer.sessionID == sessionID; });
    if (listed != m_peersConnected.end())
        m_peersConnected.erase(listed);
    m_departedHosts.remove(sessionID);
    forgetHost(sessionID);
}

void ChatPeerConnectionManager::departSessionID(const QString& sessionID) {
    const auto listed = std::find_if(m_peersConnected.begin(), m_peersConnected.end(),
                                     [&](const ChatPeer& peer) { return peer.sessionID == sessionID; });
    // A name not in the list (never added, or already departed) changes nothing, so it never
    // enters m_departedHosts.
    if (listed == m_peersConnected.end())
        return;
    m_peersConnected.erase(listed);
    m_departedHosts.insert(sessionID);
    if (m_voiceStreamer)
        m_voiceStreamer->removeHost(sessionID.toStdString());
}

// Linear scan that returns a copy, so a later confirmPeer does not change a value already
// returned.
std::optional<ChatPeer> ChatPeerConnectionManager::findPeerById(const QString& sessionID) const {
    for (const ChatPeer& peer : m_peersConnected) {
        if (peer.sessionID == sessionID)
            return peer;
    }
    return std::nullopt;
}

void ChatPeerConnectionManager::confirmPeer(const QString& sessionID) {
    // An unknown identifier confirms nothing; every entry with the identifier is marked.
    for (ChatPeer& peer : m_peersConnected) {
        if (peer.sessionID == sessionID)
            peer.confirmedOnline = true;
    }
}

bool ChatPeerConnectionManager::isPeerConfirmed(const QString& sessionID) const {
    const std::optional<ChatPeer> peer = findPeerById(sessionID);
    return peer && peer->confirmedOnline;
}

QList<ChatPeer> ChatPeerConnectionManager::getConfirmedPeers() const {
    return peersWhere(true);
}

QList<ChatPeer> ChatPeerConnectionManager::getNotConfirmedPeers() const {
    return peersWhere(false);
}

QStringList ChatPeerConnectionManager::getSessionIDs() const {
    QStringList sessionIDs;
    for (const ChatPeer& peer : m_peersConnected)
        sessionIDs.append(peer.sessionID);
    return sessionIDs;
}

void ChatPeerConnectionManager::appendPeer(const QString& sessionID) {
    m_peersConnected.append(ChatPeer(sessionID));
    // The switch refuses our own name; the peer is listed all the same and never sent to.
    m_p2p->addHost(sessionID.toStdString());
    if (m_voiceStreamer)
        m_voiceStreamer->addHost(sessionID.toStdString());
}

void ChatPeerConnectionManager::forgetHost(const QString& sessionID) {
    m_p2p->removeHost(sessionID.toStdString());
    if (m_voiceStreamer)
        m_voiceStreamer->removeHost(sessionID.toStdString());
}

QList<ChatPeer> ChatPeerConnectionManager::peersWhere(bool confirmed) const {
    QList<ChatPeer> peers;
    // copy_if keeps the list's order, so both filtered lists stay in adding order.
    std::copy_if(m_peersConnected.begin(), m_peersConnected.end(), std::back_inserter(peers),
                 [&](const ChatPeer& peer) { return peer.confirmedOnline == confirmed; });
    return peers;
}
