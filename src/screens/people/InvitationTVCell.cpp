/*
 * Fills a room-invitation row from a ChatUserInvitations record: the sender comes from
 * user_from(), the second line names the room's topic, and the status picks between answer buttons
 * and a result label.
 */
#include "screens/people/InvitationTVCell.h"

#include "model/ChatRoom.h"
#include "model/ChatUserInvitations.h"

#include <QLabel>

const QString InvitationTVCell::reuseIdentifier = QStringLiteral("InvitationTVCell");

InvitationTVCell::InvitationTVCell() : AnswerTVCell(reuseIdentifier) {}

QString InvitationTVCell::getStatusText(qint32 status) {
    switch (status) {
    case 1:
        return QStringLiteral("Accepted");
    case 2:
        return QStringLiteral("Rejected");
    default:
        return QStringLiteral("New Invitation");
    }
}

QString InvitationTVCell::roomLine(const ChatUserInvitations& invitation) {
    const std::shared_ptr<ChatRoom> room = invitation.chat_room();
    // A missing room still builds the line, with an empty topic in its place.
    return QStringLiteral("invites you to join a %1").arg(room ? room->topic() : QString());
}

void InvitationTVCell::setInvitation(const std::shared_ptr<ChatUserInvitations>& invitation) {
    setSender(invitation->user_from());
    lblRoomname()->setText(roomLine(*invitation));
    // An accepted invitation can still be taken up again; only 2 and 3 are settled.
    const qint32 status = static_cast<qint32>(invitation->status().toInt());
    // Every status other than 2 or 3, 0 and 1 included, keeps the Accept and Decline buttons.
    if (status == 2 || status == 3) {
        showStatus(getStatusText(status));
    } else {
        showButtons();
    }
}
