#pragma once

#include "model/ModelRecord.h"

class ChatRatingMetaInfo;
class ChatRoomCategory;
class ChatSocialType;
class ChatUserPermission;

// The reference tables the backend sends once (room categories, rating kinds, permission levels, social
// networks) and the look-ups the screens make in them. Used from the main thread only; each table is
// replaced whole by its setter.
class CacheController {
public:
    static CacheController& getInstance();

    const RecordList<ChatRoomCategory>& categories() const { return m_categories; }
    void setCategories(RecordList<ChatRoomCategory> categories) { m_categories = std::move(categories); }
    const RecordList<ChatRatingMetaInfo>& ratings() const { return m_ratings; }
    void setRatings(RecordList<ChatRatingMetaInfo> ratings) { m_ratings = std::move(ratings); }
    const RecordList<ChatUserPermission>& permissions() const { return m_permissions; }
    void setPermissions(RecordList<ChatUserPermission> permissions) {
        m_permissions = std::move(permissions);
    }
    // The social networks offered to the user.
    const RecordList<ChatSocialType>& social_types() const { return m_socialTypes; }
    void setSocial_types(RecordList<ChatSocialType> socialTypes) { m_socialTypes = std::move(socialTypes); }
    // Every social network of the last sign-up or log-in reply, enabled or not.
    const RecordList<ChatSocialType>& social_types_temp() const { return m_allSocialTypes; }
    void setSocial_types_temp(RecordList<ChatSocialType> socialTypes) {
        m_allSocialTypes = std::move(socialTypes);
    }

    // Each look-up gives the first entry that matches, or none; identifiers compare by integer value.
    std::shared_ptr<ChatRoomCategory> getRoomCategoryFromId(const ModelValue& categoryId) const;
    std::shared_ptr<ChatRatingMetaInfo> getRatingMetaInfo(const ModelValue& ratingId) const;
    std::shared_ptr<ChatUserPermission> getPermission(const ModelValue& permissionId) const;
    std::shared_ptr<ChatUserPermission> getPermissionFromType(qint32 type) const;
    // The level's rights as integers, 0 for an unknown level.
    qint64 getChatRoomEditablePermission(const ModelValue& permissionId) const;
    qint64 getTextPermission(const ModelValue& permissionId) const;
    qint64 getVoicePermission(const ModelValue& permissionId) const;
    // Searches every network of the last reply (social_types_temp), not only the offered ones.
    std::shared_ptr<ChatSocialType> getSocialTypeFromStringId(const QString& stringId) const;
    std::shared_ptr<ChatSocialType> getSocialType(const ModelValue& socialTypeId) const;

private:
    RecordList<ChatRoomCategory> m_categories;
    RecordList<ChatRatingMetaInfo> m_ratings;
    RecordList<ChatUserPermission> m_permissions;
    RecordList<ChatSocialType> m_socialTypes;
    RecordList<ChatSocialType> m_allSocialTypes;
};
