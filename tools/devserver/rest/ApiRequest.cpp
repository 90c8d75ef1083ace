#include "rest/ApiRequest.h"

#include <httplib.h>

namespace devserver {

namespace {

std::string mediaType(const std::string& contentType) {
    std::string type = contentType.substr(0, contentType.find(';'));
    while (!type.empty() && type.back() == ' ')
        type.pop_back();
    return type;
}

std::string fieldText(const nlohmann::json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

} // namespace

std::string ApiRequest::field(const std::string& name) const {
    const auto found = fields.find(name);
    return found == fields.end() ? std::string() : found->second;
}

std::optional<ApiRequest> ApiRequest::parse(const httplib::Request& request, std::string& reason) {
    ApiRequest parsed;
    parsed.path = request.path;
    if (request.has_param("action"))
        parsed.action = request.get_param_value("action");
    parsed.contentType = mediaType(request.get_header_value("Content-Type"));
    parsed.authorization = request.get_header_value("Authorization");

    if (request.body.empty() && request.files.empty())
        return parsed; // a look-up, or an operation without parameters
    if (parsed.contentType == "application/x-www-form-urlencoded") {
        httplib::Params form;
        httplib::detail::parse_query_text(request.body, form);
        for (const auto& [key, value] : form)
            parsed.fields[key] = value;
    } else if (parsed.contentType == "application/json") {
        parsed.json = nlohmann::json::parse(request.body, nullptr, false);
        if (!parsed.json.is_object()) {
            reason = "the body is not a JSON object";
            return std::nullopt;
        }
        for (const auto& [key, value] : parsed.json.items())
            parsed.fields[key] = fieldText(value);
    } else if (parsed.contentType == "multipart/form-data") {
        for (const auto& [name, part] : request.files) {
            if (part.filename.empty())
                parsed.fields[name] = part.content;
            else
                parsed.files.push_back(UploadedFile{name, part.filename, part.content_type, part.content});
        }
    } else {
        reason = "unsupported content type \"" + parsed.contentType + "\"";
        return std::nullopt;
    }
    return parsed;
}

} // namespace devserver
