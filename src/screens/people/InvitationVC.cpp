/*
 * The room-invitation list, built on AnswerListVC and following the same fetch, read, show and
 * answer steps as the friend-request list. Each row's key is the invitation's own id. Declining
 * sends the answer and reloads. Accepting sends the answer, then joins the invitation's room
 * through the join hand-off: hub rooms are joined with the signed-in user's id, other rooms
 * directly. Either kind of join then opens the lobby through the "joinRoom" segue.
 */
#include "screens/people/InvitationVC.h"

#include "app/ScreenHelpers.h"
#include "backend/Utils.h"
#include "model/ChatRoom.h"
#include "model/ChatUser.h"
#include "model/ChatUserInvitations.h"
#include "model/JsonMapper.h"
#include "screens/common/RoomLists.h"
#include "screens/people/InvitationTVCell.h"
#include "vpn/MCPECommsHandler.h"

#include <QPointer>

const QString InvitationVC::storyboardID = QStringLiteral("InviteVC");

InvitationVC::InvitationVC()
    : AnswerListVC({QStringLiteral("Invitations"), InvitationTVCell::reuseIdentifier,
                    QStringLiteral("Unable to retrieve invitations. You should be logged in to Game Center."),
                    QStringLiteral("Invitation"),
                    QStringLiteral("Will you accept the invitation and join the chat?"),
                    QStringLiteral("Invitation"), QStringLiteral("Will you reject the invitation?")}) {}

// The list is fetched again each time the screen has appeared, after it is on screen.
void InvitationVC::viewDidAppear(bool animated) {
    AnswerListVC::viewDidAppear(animated);
    refreshView();
}

void InvitationVC::requestList(ChatAPIHandler::SuccessCB onSuccess, ChatAPIHandler::ErrorCB onError) {
    ChatAPIHandler::sharedAPIClient().getInvitations(std::move(onSuccess), std::move(onError));
}

AnswerListVC::LoadedList InvitationVC::readList(const QJsonValue& data) {
    const auto list = JsonMapper::recordsFromData<ChatUserInvitations>(Utils::getDataFromObject(data));
    LoadedList loaded;
    for (const std::shared_ptr<ChatUserInvitations>& entry : list) {
        if (const std::shared_ptr<ChatUser> sender = entry->user_from()) {
            loaded.senders.append(sender);
        }
    }
    // The invitations stay apart from the rows until the base class runs this show step.
    loaded.show = [this, list] { data_ = list; };
    return loaded;
}

QJsonValue InvitationVC::recordKey(int row) const {
    // Unlike a friend request, an invitation is identified by its own id, not by its sender's.
    return data_.at(row)->id().json();
}

AnswerTVCell* InvitationVC::makeCell() const {
    return new InvitationTVCell;
}

void InvitationVC::fillCell(AnswerTVCell& cell, int row) const {
    static_cast<InvitationTVCell&>(cell).setInvitation(data_.at(row));
}

QString InvitationVC::secondLine(int row) const {
    return InvitationTVCell::roomLine(*data_.at(row));
}

void InvitationVC::answer(int row, bool accept) {
    // The shared pointer keeps this invitation alive for the accept callback, even after a reload
    // replaces data_.
    const std::shared_ptr<ChatUserInvitations> invitation = data_.at(row);
    const auto inviteId = static_cast<qint32>(invitation->id().toInt());
    QPointer<InvitationVC> self(this);
    if (!accept) {
        sendAnswer(
            [inviteId](ChatAPIHandler::SuccessCB onSuccess, ChatAPIHandler::ErrorCB onError) {
                ChatAPIHandler::sharedAPIClient().declineInvitation(inviteId, std::move(onSuccess),
                                                                    std::move(onError));
            },
            [self] { self->refreshView(); });
        return;
    }
    sendAnswer(
        [inviteId](ChatAPIHandler::SuccessCB onSuccess, ChatAPIHandler::ErrorCB onError) {
            ChatAPIHandler::sharedAPIClient().acceptInvitation(inviteId, std::move(onSuccess),
                                                               std::move(onError));
        },
        [self, invitation] {
            self->openInvitation(invitation);
            self->refreshView();
        });
}

void InvitationVC::openInvitation(const std::shared_ptr<ChatUserInvitations>& invitation) {
    const std::shared_ptr<ChatRoom> room = invitation->chat_room();
    if (!room) {
        // The room was deleted after the invitation was sent.
        showAlert(this, QStringLiteral("ERROR"),
                  QStringLiteral("The room of this invitation no longer exists."), QStringLiteral("OK"));
        return;
    }
    const QVariant chatId = room->id().json().toVariant();
    const qint64 category = room->category_id().toInt();
    QPointer<InvitationVC> self(this);
    // Categories 1 and 2 are joined through their hub and the comms mode is set to joining; every
    // other category is joined as a plain room and the mode is set to idle.
    if (category == 1 || category == 2) {
        // The hub and chat ids are copied out here, so the join request holds values rather than
        // the room record.
        const QString hubId = room->hub_id();
        joinThroughHandOff(
            this,
            [self, hubId, chatId](ChatAPIHandler::SuccessCB onSuccess, ChatAPIHandler::ErrorCB onError) {
                // The signed-in user's id arrives later, so the success and error callbacks are
                // copied into this callback by value.
                readSignedInUserId(self, [=](const QVariant& userId) {
                    ChatAPIHandler::sharedAPIClient().joinHub(hubId, userId, chatId,
                                                              Utils::connectedViaWifi(),
                                                              Utils::getPhoneType(), onSuccess, onError);
                });
            },
            [self] {
                MCPECommsHandler::sharedInstance().setMode(MCPECommsHandler::joining);
                self->performSegue(QStringLiteral("joinRoom"), self);
            });
        return;
    }
    joinThroughHandOff(
        this,
        [chatId](ChatAPIHandler::SuccessCB onSuccess, ChatAPIHandler::ErrorCB onError) {
            ChatAPIHandler::sharedAPIClient().joinRoom(chatId, Utils::connectedViaWifi(),
                                                       Utils::getPhoneType(), std::move(onSuccess),
                                                       std::move(onError));
        },
        [self] {
            MCPECommsHandler::sharedInstance().setMode(MCPECommsHandler::idle);
            self->performSegue(QStringLiteral("joinRoom"), self);
        });
}
