#pragma once

#include "screens/people/AnswerTVCell.h"

class ChatUserFriend;

// A row of the friend requests: who wants to be friends, and whether it was answered.
class FriendRequestTVCell : public AnswerTVCell {
    Q_OBJECT

public:
    static const QString reuseIdentifier; // "RequestTVCell"
    static const QString requestLine;     // "Wants to be friends with you"

    FriendRequestTVCell();

    void setChatFriend(const std::shared_ptr<ChatUserFriend>& request);
};
