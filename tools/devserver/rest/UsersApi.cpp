#include "rest/UsersApi.h"

#include "rest/ApiError.h"

#include <charconv>

namespace devserver {

namespace {

using nlohmann::json;

std::string required(const ApiRequest& request, const std::string& name) {
    if (!request.has(name))
        throw ApiError("Missing parameter " + name);
    return request.field(name);
}

int requiredNumber(const ApiRequest& request, const std::string& name) {
    const std::string text = required(request, name);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        throw ApiError("Parameter " + name + " is not a number");
    return value;
}

AccountStore::Device deviceOf(const ApiRequest& request) {
    return AccountStore::Device{required(request, "session"), required(request, "deviceToken"),
                                request.field("alias")};
}

} // namespace

UsersApi::UsersApi(AccountStore& accounts, std::string publicBase)
    : accounts_(accounts), publicBase_(std::move(publicBase)) {}

json UsersApi::handle(const ApiRequest& request) {
    const std::string& action = request.action;
    if (action == "signup") {
        required(request, "alias");
        return accounts_.signUp(required(request, "name"), required(request, "email"),
                                required(request, "password"), deviceOf(request));
    }
    if (action == "login") {
        if (request.has("name"))
            return accounts_.logIn(request.field("name"), required(request, "password"), deviceOf(request));
        return accounts_.logInWithToken(required(request, "token"), deviceOf(request));
    }

    const std::string token = required(request, "token");
    const int userId = accounts_.userForToken(token);
    if (action == "logout") {
        accounts_.logOut(token);
        return true;
    }
    if (action == "changepw") {
        accounts_.changePassword(userId, required(request, "cur_password"),
                                 required(request, "new_password"));
        return true;
    }
    if (action == "getinfo")
        return accounts_.userInfo(requiredNumber(request, "user_id"));
    if (action == "setimage") {
        if (requiredNumber(request, "user_id") != userId)
            throw ApiError("Only your own picture can be changed");
        const auto picture = std::find_if(request.files.begin(), request.files.end(),
                                          [](const UploadedFile& file) { return file.field == "image"; });
        if (picture == request.files.end())
            throw ApiError("Missing picture");
        if (picture->contentType != "image/jpeg" || picture->content.rfind("\xFF\xD8\xFF", 0) != 0)
            throw ApiError("The picture is not a JPEG image");
        return json{{"image_url", accounts_.setPicture(userId, picture->content, publicBase_)}};
    }
    if (action == "rate") {
        requiredNumber(request, "chat_room_id");
        return accounts_.rate(requiredNumber(request, "to"), requiredNumber(request, "rating_id"),
                              requiredNumber(request, "rating_value"));
    }
    if (action == "getmyrating")
        return accounts_.ratingsOf(requiredNumber(request, "user_id"));
    if (action == "permission") {
        accounts_.setPermission(requiredNumber(request, "user_id"), requiredNumber(request, "chat_id"),
                                requiredNumber(request, "perm"));
        return true;
    }
    if (action == "getbanned") {
        return accounts_.bannedUsers(
            request.has("chat_id") ? std::optional<int>(requiredNumber(request, "chat_id")) : std::nullopt);
    }
    if (action == "addsocial") {
        return accounts_.addSocial(userId, required(request, "social_id"), required(request, "name"),
                                   required(request, "image_url"), requiredNumber(request, "social_type_id"));
    }
    throw ApiError("Unknown action " + action);
}

} // namespace devserver
