/*
 * Fills a friend-request row from a ChatUserFriend record: the sender's details come from its
 * info() user, the second line is the fixed request text, and the status decides between answer
 * buttons and a result label.
 */
#include "screens/people/FriendRequestTVCell.h"

#include "model/ChatUserFriend.h"

#include <QLabel>

const QString FriendRequestTVCell::reuseIdentifier = QStringLiteral("RequestTVCell");
const QString FriendRequestTVCell::requestLine = QStringLiteral("Wants to be friends with you");

FriendRequestTVCell::FriendRequestTVCell() : AnswerTVCell(reuseIdentifier) {}

void FriendRequestTVCell::setChatFriend(const std::shared_ptr<ChatUserFriend>& request) {
    setSender(request->info());
    lblRoomname()->setText(requestLine);
    const qint64 status = request->status().toInt();
    // A status of 0 or 1 still takes an answer; 2 shows "Accepted" and any other value, 3 or
    // negative for example, shows "Rejected".
    if (status == 0 || status == 1) {
        showButtons();
    } else {
        showStatus(status == 2 ? QStringLiteral("Accepted") : QStringLiteral("Rejected"));
    }
}
