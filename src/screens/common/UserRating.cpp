/*
 * Sends one rating for a user through the shared API client and copies the ratings of the reply
 * onto that user object.
 */
#include "screens/common/UserRating.h"

#include "app/ScreenHelpers.h"
#include "backend/CacheController.h"
#include "backend/ChatAPIHandler.h"
#include "model/ChatRatingMetaInfo.h"
#include "model/ChatUser.h"
#include "model/JsonMapper.h"
#include "platform/ui/Screen.h"

#include <QJsonObject>
#include <QPointer>

void rateUser(platform::Screen* screen, const std::shared_ptr<ChatUser>& user, int rating,
              const QVariant& chatRoomId) {
    const RecordList<ChatRatingMetaInfo>& kinds = CacheController::getInstance().ratings();
    // Returning here, before the loading view is shown, leaves the screen unchanged.
    if (!user || kinds.isEmpty()) {
        return;
    }
    showLoadingView(screen);
    QPointer<platform::Screen> self(screen);
    ChatAPIHandler::sharedAPIClient().rate(
        user->id().json().toVariant(), kinds.first()->id().json().toVariant(), rating, chatRoomId,
        [self, user](const QJsonValue& data) {
            if (const auto rated = JsonMapper::recordFromJson<ChatUser>(data.toObject())) {
                // The lambda holds the user, so its ratings update even after the screen is gone;
                // a reply that maps to no user leaves them as they were.
                user->ratings.set(rated->ratings());
            }
            if (self) {
                removeLoadingView(self);
            }
        },
        [self](const BackendError&) {
            if (self) {
                removeLoadingView(self);
            }
        });
}
