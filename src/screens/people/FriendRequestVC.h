#pragma once

#include "screens/people/AnswerListVC.h"

class ChatUserFriend;

// The friend requests sent to the user; either answer goes to the backend and reloads the list.
class FriendRequestVC : public AnswerListVC {
    Q_OBJECT

public:
    static const QString storyboardID; // "RequestVC"

    FriendRequestVC();

    const RecordList<ChatUserFriend>& requests() const { return requests_; }

protected:
    void viewWillAppear(bool animated) override;

    void requestList(ChatAPIHandler::SuccessCB onSuccess, ChatAPIHandler::ErrorCB onError) override;
    LoadedList readList(const QJsonValue& data) override;
    int rowCount() const override { return static_cast<int>(requests_.size()); }
    QJsonValue recordKey(int row) const override;
    AnswerTVCell* makeCell() const override;
    void fillCell(AnswerTVCell& cell, int row) const override;
    QString secondLine(int row) const override;
    void answer(int row, bool accept) override;

private:
    RecordList<ChatUserFriend> requests_;
};
