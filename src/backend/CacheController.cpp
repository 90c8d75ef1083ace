/*
 * Answers look-ups in the singleton's reference tables with a linear scan that returns the first
 * matching entry's shared pointer, or null when nothing matches. Two anonymous helpers do the
 * scanning: firstMatch applies any predicate, and withId compares identifiers by their integer
 * value. The rights getters build on getPermission and turn a missing level into 0. All results
 * depend on what the setters last stored, so every look-up returns null until the tables are
 * filled.
 */
#include "backend/CacheController.h"

#include "model/ChatRatingMetaInfo.h"
#include "model/ChatRoomCategory.h"
#include "model/ChatSocialType.h"
#include "model/ChatUserPermission.h"

#include <algorithm>

namespace {

// Scans in table order and dereferences each entry before testing it, so the table must hold no
// null pointers; when several entries match, the earliest wins.
template <typename R, typename Matches>
std::shared_ptr<R> firstMatch(const RecordList<R>& table, Matches matches) {
    const auto found = std::find_if(table.begin(), table.end(),
                                    [&matches](const std::shared_ptr<R>& entry) { return matches(*entry); });
    return found == table.end() ? nullptr : *found;
}

// Converts the wanted identifier to an integer once, before the scan, then compares it with each
// entry's id().toInt().
template <typename R> std::shared_ptr<R> withId(const RecordList<R>& table, const ModelValue& id) {
    return firstMatch(table, [wanted = id.toInt()](const R& entry) { return entry.id().toInt() == wanted; });
}

} // namespace

// A function-local static, so it is built once on first call and lives until exit; its tables
// start empty.
CacheController& CacheController::getInstance() {
    static CacheController instance;
    return instance;
}

std::shared_ptr<ChatRoomCategory> CacheController::getRoomCategoryFromId(const ModelValue& categoryId) const {
    return withId(m_categories, categoryId);
}

std::shared_ptr<ChatRatingMetaInfo> CacheController::getRatingMetaInfo(const ModelValue& ratingId) const {
    return withId(m_ratings, ratingId);
}

std::shared_ptr<ChatUserPermission> CacheController::getPermission(const ModelValue& permissionId) const {
    return withId(m_permissions, permissionId);
}

// Matches on the level's type field rather than its id, giving the first level of that type.
std::shared_ptr<ChatUserPermission> CacheController::getPermissionFromType(qint32 type) const {
    return firstMatch(m_permissions,
                      [type](const ChatUserPermission& entry) { return entry.type().toInt() == type; });
}

qint64 CacheController::getChatRoomEditablePermission(const ModelValue& permissionId) const {
    // An unknown id yields 0 here, which the caller cannot tell apart from a known level whose
    // right is 0; the text and voice getters below work the same way.
    const std::shared_ptr<ChatUserPermission> permission = getPermission(permissionId);
    return permission ? permission->chat_edit_perm().toInt() : 0;
}

qint64 CacheController::getTextPermission(const ModelValue& permissionId) const {
    const std::shared_ptr<ChatUserPermission> permission = getPermission(permissionId);
    return permission ? permission->text_perm().toInt() : 0;
}

qint64 CacheController::getVoicePermission(const ModelValue& permissionId) const {
    const std::shared_ptr<ChatUserPermission> permission = getPermission(permissionId);
    return permission ? permission->voice_perm().toInt() : 0;
}

// Exact, case-sensitive QString comparison against the full list of the last reply.
std::shared_ptr<ChatSocialType> CacheController::getSocialTypeFromStringId(const QString& stringId) const {
    return firstMatch(m_allSocialTypes,
                      [&stringId](const ChatSocialType& entry) { return entry.string_id() == stringId; });
}

// Unlike the string look-up, this searches only the offered networks, so an id present only in the
// full list is not found.
std::shared_ptr<ChatSocialType> CacheController::getSocialType(const ModelValue& socialTypeId) const {
    return withId(m_socialTypes, socialTypeId);
}
