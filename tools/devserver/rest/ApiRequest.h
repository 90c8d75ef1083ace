#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace httplib {
struct Request;
}

namespace devserver {

// A file part of a multipart body.
struct UploadedFile {
    std::string field;
    std::string filename;
    std::string contentType;
    std::string content;
};

// One operation request as the service read it: the action from the query and the parameters from the body,
// decoded by the body's own content type (URL-encoded form, JSON or multipart form), nothing else. Kept for
// tests to see exactly what a client sent.
struct ApiRequest {
    std::string path;   // "/chatserver/apis/users.php"
    std::string action; // from "?action="
    std::string
        contentType; // without parameters: "application/x-www-form-urlencoded", "application/json", ...
    std::string authorization;                 // the "Authorization" header, empty when none
    std::map<std::string, std::string> fields; // JSON numbers and booleans as their JSON text
    nlohmann::json json;                       // the whole JSON body, for JSON requests
    std::vector<UploadedFile> files;

    bool has(const std::string& field) const { return fields.count(field) != 0; }
    std::string field(const std::string& name) const;

    // Reads a request; nothing (and the reason) when its body cannot be read as its content type says.
    static std::optional<ApiRequest> parse(const httplib::Request& request, std::string& reason);
};

} // namespace devserver
