#pragma once

#include <QVariant>
#include <memory>

class ChatUser;

namespace platform {
class Screen;
}

// Rates the user with the first kind of rating the backend offers (the cached ratings), in the room given
// (0 outside a room), behind the screen's loading view; the user's ratings become those of the reply. Without
// a user or a kind of rating nothing is sent; a failure shows no message.
void rateUser(platform::Screen* screen, const std::shared_ptr<ChatUser>& user, int rating,
              const QVariant& chatRoomId);
