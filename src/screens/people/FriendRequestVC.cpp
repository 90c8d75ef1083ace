/*
 * The friend-request list, built on AnswerListVC: this class only says how to fetch, read, show
 * and answer friend requests. The base class receives the title, the cell identifier, the
 * not-signed-in message and the two confirmation prompts at construction. readList hands back the
 * senders together with a show step, and the rows change only when that step runs.
 */
#include "screens/people/FriendRequestVC.h"

#include "backend/Utils.h"
#include "model/ChatUser.h"
#include "model/ChatUserFriend.h"
#include "model/JsonMapper.h"
#include "screens/people/FriendRequestTVCell.h"

#include <QPointer>

const QString FriendRequestVC::storyboardID = QStringLiteral("RequestVC");

FriendRequestVC::FriendRequestVC()
    : AnswerListVC({QStringLiteral("Friends Requests"), FriendRequestTVCell::reuseIdentifier,
                    QStringLiteral("Unable to retrieve requests. You should be logged in to Game Center."),
                    QStringLiteral("Friend Request"), QStringLiteral("Will you accept the friend request?"),
                    QStringLiteral("Invitation"), QStringLiteral("Will you reject the friend request?")}) {}

// The list is fetched again each time the screen is about to appear.
void FriendRequestVC::viewWillAppear(bool animated) {
    AnswerListVC::viewWillAppear(animated);
    refreshView();
}

void FriendRequestVC::requestList(ChatAPIHandler::SuccessCB onSuccess, ChatAPIHandler::ErrorCB onError) {
    ChatAPIHandler::sharedAPIClient().getFriendRequests(std::move(onSuccess), std::move(onError));
}

AnswerListVC::LoadedList FriendRequestVC::readList(const QJsonValue& data) {
    const auto list = JsonMapper::recordsFromData<ChatUserFriend>(Utils::getDataFromObject(data));
    LoadedList loaded;
    // Requests that have no sender user still become rows; they are left out of the senders list
    // only.
    for (const std::shared_ptr<ChatUserFriend>& entry : list) {
        if (const std::shared_ptr<ChatUser> sender = entry->info()) {
            loaded.senders.append(sender);
        }
    }
    // The show step copies the parsed list, so requests_ stays as it was until the base class
    // decides to show the new rows.
    loaded.show = [this, list] { requests_ = list; };
    return loaded;
}

QJsonValue FriendRequestVC::recordKey(int row) const {
    // A request is answered by its sender.
    const std::shared_ptr<ChatUser> sender = requests_.at(row)->info();
    return sender ? sender->id().json() : QJsonValue();
}

AnswerTVCell* FriendRequestVC::makeCell() const {
    return new FriendRequestTVCell;
}

void FriendRequestVC::fillCell(AnswerTVCell& cell, int row) const {
    static_cast<FriendRequestTVCell&>(cell).setChatFriend(requests_.at(row));
}

// Each request row has the same second line, so the row number is not used.
QString FriendRequestVC::secondLine(int) const {
    return FriendRequestTVCell::requestLine;
}

void FriendRequestVC::answer(int row, bool accept) {
    const std::shared_ptr<ChatUser> sender = requests_.at(row)->info();
    if (!sender) {
        return; // nobody to answer
    }
    // The id is copied out before the lambda, so the request does not depend on requests_ after a
    // reload.
    const QVariant friendId = sender->id().json().toVariant();
    QPointer<FriendRequestVC> self(this);
    sendAnswer(
        [friendId, accept](ChatAPIHandler::SuccessCB onSuccess, ChatAPIHandler::ErrorCB onError) {
            ChatAPIHandler::sharedAPIClient().respondFriendRequest(friendId, accept, std::move(onSuccess),
                                                                   std::move(onError));
        },
        [self] { self->refreshView(); });
}
