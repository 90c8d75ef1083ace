#pragma once

#include <QString>

// A peer of the lobby, known by its session identifier and unconfirmed until it has been heard from.
class ChatPeer {
public:
    explicit ChatPeer(const QString& sessionId) : sessionID(sessionId) {}

    QString sessionID;
    bool confirmedOnline = false;
};
