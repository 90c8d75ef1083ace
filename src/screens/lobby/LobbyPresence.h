#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

// The room whose lobby the user is in, from the lobby's start until the user leaves it. It outlives the lobby
// screen: the side menu replaces that screen but not the user's place in the room, so the room is still left
// when the user enters another one or quits. Leaving tells the backend (the host's leave takes the room
// offline), sends the leave or close message, switches voice off and stops the lobby.
class LobbyPresence : public QObject {
    Q_OBJECT

public:
    // How long quitting in a room waits for the backend to take the leave. A working backend answers a leave
    // well within a second; one that does not answer must not keep a program the user has closed running for
    // the half minute a request may take, and a desktop that logs out gives its programs only a few seconds.
    static constexpr int kQuitLeaveDeadlineMillis = 3000;

    static LobbyPresence& shared();

    // The lobby of this room starts. A room the user is still in is left first, as "Back" leaves it.
    void enter(const QVariant& chatId, const QString& hubId, bool hosts);
    bool isInRoom() const { return chatId_.isValid(); }
    QVariant chatId() const { return chatId_; }

    // The backend's leave of the room the user is in; backendAnswered runs once it has answered, either way
    // (at once when the user is in no room).
    void leaveAtBackend(std::function<void()> backendAnswered);
    // The leave or close message unless banned (or the room is gone), voice off and the lobby stopped; the user
    // is in no room then.
    void leaveLobby(bool banned);
    // Both, with the event loop run until the backend has taken the leave or the deadline has passed: the
    // peers look the room up when they hear of the leave, and told once the backend has taken it, they find
    // the user gone rather than keep counting a user whom nothing will make them look for again.
    void leaveOnQuit();
    void setQuitLeaveDeadlineMillis(int millis) { quitLeaveDeadlineMillis_ = millis; }

private:
    LobbyPresence();

    QVariant chatId_;
    QString hubId_;
    bool hosts_ = false;
    int quitLeaveDeadlineMillis_ = kQuitLeaveDeadlineMillis;
};
