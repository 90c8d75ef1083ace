#pragma once

class ChatRoom;

// Whether the signed-in user may change the room's settings: the room's host may, and so may a guest whose
// permission lets them edit the room.
bool signedInUserMayEditRoom(const ChatRoom& room);
