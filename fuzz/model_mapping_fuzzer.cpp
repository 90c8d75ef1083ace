// Maps arbitrary bytes, read as backend JSON, into records of every kind the replies carry, and writes each
// record back: what maps must write a JSON object that maps again to the same object.
#include "model/ChatMessage.h"
#include "model/ChatPMServer.h"
#include "model/ChatRatingMetaInfo.h"
#include "model/ChatRatingValue.h"
#include "model/ChatRoom.h"
#include "model/ChatRoomCategory.h"
#include "model/ChatSocialType.h"
#include "model/ChatUser.h"
#include "model/ChatUserFriend.h"
#include "model/ChatUserInvitations.h"
#include "model/ChatUserPermission.h"
#include "model/ChatUserSocialInfo.h"
#include "model/JsonMapper.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cstdint>
#include <cstdlib>

namespace {

template <typename R> void mapBothWays(const QJsonArray& array) {
    for (const std::shared_ptr<R>& record : JsonMapper::recordsFromJson<R>(array)) {
        const QJsonObject written = JsonMapper::jsonFromRecord(*record);
        if (JsonMapper::jsonFromRecord(*JsonMapper::recordFromJson<R>(written)) != written)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QJsonArray array = document.isArray() ? document.array() : QJsonArray{document.object()};
    mapBothWays<ChatRoom>(array);
    mapBothWays<ChatUser>(array);
    mapBothWays<ChatMessage>(array);
    mapBothWays<ChatPMServer>(array);
    mapBothWays<ChatRoomCategory>(array);
    mapBothWays<ChatRatingMetaInfo>(array);
    mapBothWays<ChatRatingValue>(array);
    mapBothWays<ChatSocialType>(array);
    mapBothWays<ChatUserFriend>(array);
    mapBothWays<ChatUserInvitations>(array);
    mapBothWays<ChatUserPermission>(array);
    mapBothWays<ChatUserSocialInfo>(array);
    return 0;
}
