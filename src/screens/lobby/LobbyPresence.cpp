/*
 * Keeps one process-wide record of the room the user is in, its hub and whether the user hosts it,
 * and does the leaving for it. enter switches rooms, leaving the old one first. leaveAtBackend
 * tells the backend with the stored ids, and leaveLobby sends the lobby message and clears the
 * record. leaveOnQuit runs both at quit, waiting a bounded time.
 */
#include "screens/lobby/LobbyPresence.h"

#include "backend/AuthenticationManager.h"
#include "backend/ChatAPIHandler.h"
#include "lobby/ChatController.h"
#include "platform/Log.h"
#include "screens/common/UserCredentials.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

LobbyPresence& LobbyPresence::shared() {
    // Made with the application as its parent, so it goes with it.
    static QPointer<LobbyPresence> presence;
    // The QPointer lets a new instance be made if the old one was destroyed with its parent.
    if (!presence)
        presence = new LobbyPresence;
    return *presence;
}

LobbyPresence::LobbyPresence() : QObject(QCoreApplication::instance()) {
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &LobbyPresence::leaveOnQuit);
}

void LobbyPresence::enter(const QVariant& chatId, const QString& hubId, bool hosts) {
    // Only a different room id triggers the leave: with room A entered, enter(B) leaves A first,
    // while enter(A) again just overwrites hub and host flag.
    if (isInRoom() && chatId_ != chatId) {
        VLOG(QStringLiteral("Leaving room %1 for room %2").arg(chatId_.toString(), chatId.toString()));
        leaveAtBackend([] {});
        leaveLobby(false);
    }
    chatId_ = chatId;
    hubId_ = hubId;
    hosts_ = hosts;
}

// The ids are captured when this is called, so leaveLobby clearing them straight afterwards, as
// enter does, does not change which room is left.
void LobbyPresence::leaveAtBackend(std::function<void()> backendAnswered) {
    if (!isInRoom()) {
        backendAnswered();
        return;
    }
    // Whether the backend takes the leave or not, the user leaves.
    readUserCredentials(QCoreApplication::instance(),
                        [chatId = chatId_, hubId = hubId_, backendAnswered](const QVariantMap& credentials) {
                            ChatAPIHandler::sharedAPIClient().leaveRoom(
                                chatId, hubId, credentials.value(AuthenticationManager::userIdKey),
                                [backendAnswered](const QJsonValue&) { backendAnswered(); },
                                [backendAnswered](const BackendError&) { backendAnswered(); });
                        });
}

void LobbyPresence::leaveLobby(bool banned) {
    ChatController& lobby = ChatController::getInstance();
    if (!banned && isInRoom()) {
        if (hosts_)
            lobby.sendCloseRoom();
        else
            lobby.sendLeaveRoom();
    }
    lobby.setVoiceEnabled(false);
    lobby.stopCommunication();
    chatId_ = QVariant();
    hubId_.clear();
    hosts_ = false;
}

void LobbyPresence::leaveOnQuit() {
    if (!isInRoom())
        return;
    QEventLoop loop;
    bool answered = false;
    QPointer<QEventLoop> waiting(&loop);
    leaveAtBackend([&answered, waiting] {
        // The deadline may have ended the wait and the program long before the backend answers.
        if (!waiting)
            return;
        answered = true;
        waiting->quit();
    });
    // The callback may already have run before the loop starts, and a quit() before exec() would
    // not stop it, so the wait is skipped then; otherwise it ends at the deadline at the latest.
    if (!answered) {
        QTimer::singleShot(quitLeaveDeadlineMillis_, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    leaveLobby(false);
}
