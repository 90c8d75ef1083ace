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
    std::string authorization; // the "Authorization" header, empty when none
    // JSON values other than texts as their JSON text; a form array ("key[]" fields) as the JSON text of an
    // array of its texts under "key".
    std::map<std::string, std::string> fields;
    nlohmann::json json; // the whole JSON body, for JSON requests
    std::vector<UploadedFile> files;

    bool has(const std::string& field) const { return fields.count(field) != 0; }
    std::string field(const std::string& name) const;
    // A parameter the action needs; each throws ApiError when it is missing or unreadable.
    std::string required(const std::string& name) const;
    int number(const std::string& name) const;
    // A boolean as a form ("1", "0") or JSON ("true", "false") sends it.
    bool flag(const std::string& name) const;
    // The elements of an array field as texts; an absent field is an empty array. Throws ApiError when the
    // field is not an array.
    std::vector<std::string> list(const std::string& name) const;
    // An array field of numbers; an absent field is an empty array.
    std::vector<int> numbers(const std::string& name) const;
    // A whole decimal number of a parameter's text; throws ApiError naming the parameter otherwise.
    static int numberFrom(const std::string& text, const std::string& name);

    // Reads a request; nothing (and the reason) when its body cannot be read as its content type says.
    static std::optional<ApiRequest> parse(const httplib::Request& request, std::string& reason);
};

} // namespace devserver
