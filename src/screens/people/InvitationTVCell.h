#pragma once

#include "screens/people/AnswerTVCell.h"

class ChatUserInvitations;

// A row of the invitations: who invites the user into which room, and whether it was answered.
class InvitationTVCell : public AnswerTVCell {
    Q_OBJECT

public:
    static const QString reuseIdentifier; // "InvitationTVCell"

    InvitationTVCell();

    void setInvitation(const std::shared_ptr<ChatUserInvitations>& invitation);
    // "invites you to join a <room's topic>".
    static QString roomLine(const ChatUserInvitations& invitation);
    // "Accepted" for 1, "Rejected" for 2, "New Invitation" for any other status.
    static QString getStatusText(qint32 status);
};
