#pragma once

#include "screens/people/AnswerListVC.h"

class ChatUserInvitations;

// The room invitations sent to the user. Accepting one tells the backend and joins its room at once, ending
// in the lobby; declining tells the backend and reloads the list.
class InvitationVC : public AnswerListVC {
    Q_OBJECT

public:
    static const QString storyboardID; // "InviteVC"

    InvitationVC();

    // Joins the invitation's room through the join hand-off and opens its lobby.
    void openInvitation(const std::shared_ptr<ChatUserInvitations>& invitation);

    const RecordList<ChatUserInvitations>& data() const { return data_; }

protected:
    void viewDidAppear(bool animated) override;

    void requestList(ChatAPIHandler::SuccessCB onSuccess, ChatAPIHandler::ErrorCB onError) override;
    LoadedList readList(const QJsonValue& data) override;
    int rowCount() const override { return static_cast<int>(data_.size()); }
    QJsonValue recordKey(int row) const override;
    AnswerTVCell* makeCell() const override;
    void fillCell(AnswerTVCell& cell, int row) const override;
    QString secondLine(int row) const override;
    void answer(int row, bool accept) override;

private:
    RecordList<ChatUserInvitations> data_;
};
