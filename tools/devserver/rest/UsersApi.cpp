#include "rest/UsersApi.h"

#include "platform/picturefile/PictureDecoder.h"
#include "platform/picturefile/PictureFileCheck.h"
#include "rest/ApiError.h"
#include "rest/PersonalData.h"

namespace devserver {

namespace {

using nlohmann::json;

AccountStore::Device deviceOf(const ApiRequest& request) {
    return AccountStore::Device{request.required("session"), request.required("deviceToken"),
                                request.field("alias")};
}

} // namespace

UsersApi::UsersApi(AccountStore& accounts, const RoomStore& rooms, const SocialNetworks& social,
                   std::string publicBase)
    : accounts_(accounts), rooms_(rooms), social_(social), publicBase_(std::move(publicBase)) {}

json UsersApi::handle(const ApiRequest& request) {
    const std::string& action = request.action;
    if (action == "signup") {
        request.required("alias");
        return accounts_.signUp(request.required("name"), request.required("email"),
                                request.required("password"), deviceOf(request));
    }
    if (action == "login") {
        if (request.has("name"))
            return accounts_.logIn(request.field("name"), request.required("password"), deviceOf(request));
        return accounts_.logInWithToken(request.required("token"), deviceOf(request));
    }

    const std::string token = request.required("token");
    const int userId = accounts_.userForToken(token);
    if (action == "logout") {
        accounts_.logOut(token);
        return true;
    }
    if (action == "changepw") {
        accounts_.changePassword(userId, request.required("cur_password"), request.required("new_password"));
        return true;
    }
    if (action == "getinfo") {
        const int about = request.number("user_id");
        json info = accounts_.userInfo(about);
        // Another user's e-mail, lobby session and push token are theirs alone.
        if (about != userId)
            for (const char* personal : {"email", "session_id", "device_token"})
                info.erase(personal);
        return info;
    }
    if (action == "setimage") {
        if (request.number("user_id") != userId)
            throw ApiError("Only your own picture can be changed");
        const auto picture = std::find_if(request.files.begin(), request.files.end(),
                                          [](const UploadedFile& file) { return file.field == "image"; });
        if (picture == request.files.end())
            throw ApiError("Missing picture");
        if (picture->contentType != "image/jpeg" || !picture->content.starts_with("\xFF\xD8"))
            throw ApiError("The picture is not a JPEG image");
        // Read the way the program reads it, and refused for what the program would refuse to decode.
        const platform::PictureFileCheck check = platform::checkPictureFile(picture->content);
        if (check.refusal == platform::PictureRefusal::Unreadable)
            throw ApiError("The picture is not a JPEG image");
        if (check.refusal == platform::PictureRefusal::SizeNotDeclared)
            throw ApiError("The picture does not declare its size");
        // The bound the program decodes pictures within: a picture beyond it would show to no one.
        if (check.refusal == platform::PictureRefusal::TooManyPixels)
            throw ApiError("The picture is too large: " + std::to_string(check.width) + " x " +
                           std::to_string(check.height) + " pixels, at most " +
                           std::to_string(platform::kMaxPicturePixels) + " pixels are taken");
        if (check.refusal == platform::PictureRefusal::TooManyScans)
            throw ApiError("The picture has too many scans to decode: " + std::to_string(check.scans));
        if (check.refusal != platform::PictureRefusal::None)
            throw ApiError("The picture takes more memory to decode than a full colour picture of " +
                           std::to_string(platform::kMaxPicturePixels) + " pixels");
        // Decoded as the program decodes it, at a profile picture's size, within half the program's budget of
        // processor time: what is stored then shows in the program on a busy machine too.
        constexpr int kShownSide = 256;
        platform::DecodeBudget budget;
        budget.processorTime /= 2;
        const platform::DecodedPicture decoded =
            platform::decodePictureFile(picture->content, kShownSide, kShownSide, budget);
        if (decoded.refusal != platform::PictureRefusal::None)
            throw ApiError("The picture cannot be decoded: " + decoded.reason);
        return json{{"image_url", accounts_.setPicture(userId, picture->content, publicBase_)}};
    }
    if (action == "rate") {
        const int chatId = request.number("chat_room_id");
        const int rated = request.number("to");
        if (rated == userId)
            throw ApiError("You cannot rate yourself");
        // Players rate each other in a room they share; friends and user details rate without a room (0 or
        // -1).
        if (chatId > 0 && !(rooms_.isMember(chatId, userId) && rooms_.isMember(chatId, rated)))
            throw ApiError("You can only rate players of a room you share");
        accounts_.rate(userId, rated, request.number("rating_id"), request.number("rating_value"));
        return accounts_.userInfo(rated);
    }
    if (action == "getmyrating")
        return accounts_.ratingsGivenBy(userId, request.number("user_id"));
    if (action == "permission") {
        const int chatId = request.number("chat_id");
        if (rooms_.hostOf(chatId) != userId)
            throw ApiError("Only the room's host can do that");
        accounts_.setPermission(request.number("user_id"), chatId, request.number("perm"));
        return true;
    }
    if (action == "getbanned") {
        if (request.has("chat_id"))
            return withoutOthersPersonalData(accounts_.bannedUsers(request.number("chat_id")), userId);
        // Without a room: the bans in the rooms the user hosts, the ones the user can lift.
        json hosted = json::array();
        for (const json& banned : accounts_.bannedUsers(std::nullopt)) {
            if (rooms_.hostsRoom(userId, banned.at("permission_chat_id")))
                hosted.push_back(banned);
        }
        return withoutOthersPersonalData(hosted, userId);
    }
    if (action == "addsocial") {
        // The network's access token proves that the caller holds the account.
        const int socialType = request.number("social_type_id");
        const std::string socialId = request.required("social_id");
        if (!social_.vouchesFor(accounts_.socialNetwork(socialType), request.field("access_token"), socialId))
            throw ApiError("The social account could not be verified");
        return accounts_.addSocial(userId, socialId, request.required("name"), request.required("image_url"),
                                   socialType);
    }
    throw ApiError("Unknown action " + action);
}

} // namespace devserver
