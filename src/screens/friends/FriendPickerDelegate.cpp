/*
 * Collects the account ids of friends-list entries in list order, skipping null entries and
 * entries without user info.
 */
#include "screens/friends/FriendPickerDelegate.h"

#include "model/ChatUser.h"
#include "model/ChatUserFriend.h"

QVariantList accountIdsOf(const RecordList<ChatUserFriend>& friends) {
    QVariantList ids;
    for (const std::shared_ptr<ChatUserFriend>& entry : friends) {
        if (const std::shared_ptr<ChatUser> user = entry ? entry->info() : nullptr) {
            ids.append(user->id().json().toVariant());
        }
    }
    return ids;
}
