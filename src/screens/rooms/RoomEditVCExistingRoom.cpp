// The existing room's side of the room form: how many users it has, the way to their list, and closing it.

#include "app/ScreenHelpers.h"
#include "backend/ChatAPIHandler.h"
#include "lobby/ChatController.h"
#include "model/ChatRoom.h"
#include "model/ChatUser.h"
#include "model/JsonMapper.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Segue.h"
#include "screens/people/UsersListVC.h"
#include "screens/rooms/RoomEditVC.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QPushButton>

// Fetches the users in the room, stores them on the room for the users list, and shows their count
// on the users button.
void RoomEditVC::loadUsers() {
    showLoadingView(this);
    QPointer<RoomEditVC> self(this);
    const std::shared_ptr<ChatRoom> room = currentRoom_;
    ChatAPIHandler::sharedAPIClient().getAllUsersInChat(
        room->id().json().toVariant(),
        [self, room](const QJsonValue& data) {
            const RecordList<ChatUser> users = JsonMapper::recordsFromJson<ChatUser>(
                data.toObject().value(QStringLiteral("users")).toArray());
            // The users are stored on the room even when the form has closed, because
            // prepareForSegue hands this list on.
            room->allUsersInRoom.set(users);
            if (!self) {
                return;
            }
            self->btnUsers_->setText(QStringLiteral("%1 users").arg(users.size()));
            self->btnUsers_->setEnabled(true);
            removeLoadingView(self);
        },
        [self](const BackendError&) {
            if (self) {
                removeLoadingView(self);
            }
        });
}

void RoomEditVC::onBtnCloseRoom() {
    QPointer<RoomEditVC> self(this);
    platform::Alert* alert = platform::Alert::withButtons(
        QStringLiteral("Info"), QStringLiteral("If you leave the Lobby the server will be taken offline."),
        QStringLiteral("No"), {QStringLiteral("Yes")}, kCloseRoomAlertTag,
        [self](platform::Alert& answered, int buttonIndex) {
            if (self) {
                self->alertViewClickedButtonAtIndex(answered, buttonIndex);
            }
        });
    alert->present(this, true);
}

void RoomEditVC::alertViewClickedButtonAtIndex(const platform::Alert& alert, int buttonIndex) {
    // Only the alert tagged kCloseRoomAlertTag with button index 1 closes the room; any other
    // answer does nothing.
    if (alert.tag() == kCloseRoomAlertTag && buttonIndex == 1) {
        closeRoom();
    }
}

void RoomEditVC::closeRoom() {
    showLoadingView(this);
    QPointer<RoomEditVC> self(this);
    const std::shared_ptr<ChatRoom> room = currentRoom_;
    ChatAPIHandler::sharedAPIClient().closeRoom(
        room->id().json().toVariant(),
        [self, room](const QJsonValue&) {
            // Once the backend has closed the room, the chat controller is told and the room's
            // status is set to 0, whether or not the form still exists.
            ChatController::getInstance().sendCloseRoom();
            room->status.set(0);
            if (self) {
                self->finishSave(QString());
            }
        },
        [self](const BackendError& error) {
            if (self) {
                // An error with no text gets the generic text, so finishSave alerts instead of
                // popping the screen.
                self->finishSave(error.text().isNull() ? BackendError(ChatAPIHandler::genericErrorText)
                                                       : error);
            }
        });
}

void RoomEditVC::onBtnUsersTapped() {
    // The users button is enabled only after loadUsers, so the list already holds the room's users
    // when this runs.
    performSegue(QStringLiteral("showUsers"), btnUsers_);
}

void RoomEditVC::prepareForSegue(const platform::Segue& segue, QObject*) {
    // Without a current room, nothing is passed to the users list.
    if (segue.identifier != QLatin1String("showUsers") || !currentRoom_) {
        return;
    }
    if (auto* users = qobject_cast<UsersListVC*>(segue.destination)) {
        users->setValue(currentRoom_->allUsersInRoom(), currentRoom_);
    }
}
