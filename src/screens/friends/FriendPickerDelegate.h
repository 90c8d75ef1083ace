#pragma once

#include "model/ModelRecord.h"

#include <QVariantList>

class ChatUserFriend;

// Receives the friends picked in the friends screen shown as a picker, each time that screen goes away; the
// list may be empty. Screens that pick friends (the room form, the room settings) adopt it.
class FriendPickerDelegate {
public:
    virtual ~FriendPickerDelegate() = default;
    virtual void friendPicked(const RecordList<ChatUserFriend>& friends) = 0;
};

// The friends screen as a picker: the screen that wants friends picked hands itself over before the picker's
// view loads. A segue's destination that offers this is a friend picker.
class FriendPicker {
public:
    virtual ~FriendPicker() = default;
    virtual void setPickerDelegate(FriendPickerDelegate* delegate) = 0;
};

// The account ids (the `id` of `info`) of the picked friends who have an account, in order.
QVariantList accountIdsOf(const RecordList<ChatUserFriend>& friends);
