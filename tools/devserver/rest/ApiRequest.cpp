/*
 * Turns an httplib request into an ApiRequest: the path, the "action" query parameter, the bare
 * media type and the Authorization header, then the body's parameters flattened into one map of
 * texts according to the body's content type. Form fields named "key[]" and JSON values that are
 * not strings are kept as JSON text, which list and numbers parse again. The accessors read that
 * map and throw ApiError with the text the client sees. Client JSON is screened for nesting depth
 * before it is parsed.
 */
#include "rest/ApiRequest.h"

#include "rest/ApiError.h"

#include <charconv>
#include <httplib.h>

namespace devserver {

namespace {

// Drops the parameters and the spaces before them: "application/json; charset=utf-8" gives
// "application/json", and a text without ';' is kept whole. Leading spaces and letter case stay,
// so "Application/JSON" matches no branch of parse.
std::string mediaType(const std::string& contentType) {
    std::string type = contentType.substr(0, contentType.find(';'));
    while (!type.empty() && type.back() == ' ')
        type.pop_back();
    return type;
}

// A string keeps its raw text; anything else becomes its JSON text, so 5 gives "5", true gives
// "true" and [1,2] gives "[1,2]", which numberFrom, flag and list then read.
std::string fieldText(const nlohmann::json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// Requests nest a level or two; a limit keeps a hostile body from nesting deep enough that converting a value
// back to text (which recurses) runs out of stack.
constexpr int kMaxJsonDepth = 32;

// Whether arrays and objects nest deeper than kMaxJsonDepth, brackets inside strings aside; read without
// recursion.
bool nestsTooDeep(const std::string& text) {
    // Counts open brackets outside strings, and a closing bracket lowers the count, so only the
    // deepest point matters: 33 nested "[" return true at the 33rd.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// The JSON value of a text from a client; discarded when it is not JSON or nests too deep.
nlohmann::json parseClientJson(const std::string& text) {
    // A discarded value is neither an object nor an array, so callers refuse it as the wrong type
    // without catching a parse error.
    if (nestsTooDeep(text))
        return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(text, nullptr, false);
}

} // namespace

// Gives "" both for an absent field and an empty one; has tells them apart.
std::string ApiRequest::field(const std::string& name) const {
    const auto found = fields.find(name);
    return found == fields.end() ? std::string() : found->second;
}

std::string ApiRequest::required(const std::string& name) const {
    if (!has(name))
        throw ApiError("Missing parameter " + name);
    return field(name);
}

int ApiRequest::number(const std::string& name) const {
    return numberFrom(required(name), name);
}

std::vector<int> ApiRequest::numbers(const std::string& name) const {
    std::vector<int> values;
    for (const std::string& text : list(name))
        values.push_back(numberFrom(text, name));
    return values;
}

// The whole text must be one base-10 int: from_chars takes a leading '-' but no '+' or spaces,
// "12abc" stops at 'a' and is refused, and "" or a value beyond int's range fails with an error
// code.
int ApiRequest::numberFrom(const std::string& text, const std::string& name) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        throw ApiError("Parameter " + name + " is not a number");
    return value;
}

bool ApiRequest::flag(const std::string& name) const {
    const std::string text = required(name);
    if (text == "1" || text == "true")
        return true;
    if (text == "0" || text == "false")
        return false;
    throw ApiError("Parameter " + name + " is not a boolean");
}

// An absent field is an empty list, but a present one must be a JSON array text, from a form's
// "key[]" fields or a member of a JSON body.
std::vector<std::string> ApiRequest::list(const std::string& name) const {
    if (!has(name))
        return {};
    const nlohmann::json array = parseClientJson(field(name));
    if (!array.is_array())
        throw ApiError("Parameter " + name + " is not an array");
    std::vector<std::string> texts;
    for (const nlohmann::json& element : array)
        texts.push_back(fieldText(element));
    return texts;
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
        std::map<std::string, nlohmann::json> arrays;
        for (const auto& [key, value] : form) {
            // "ids[]=1&ids[]=2" collects ["1","2"] under "ids"; a key of only "[]" is an ordinary
            // field. The elements stay strings, which numbers still parses.
            if (key.size() > 2 && key.compare(key.size() - 2, 2, "[]") == 0)
                arrays[key.substr(0, key.size() - 2)].push_back(value);
            else
                parsed.fields[key] = value;
        }
        // Written after every plain field, so an array replaces a plain field of the same base
        // name.
        for (const auto& [key, array] : arrays) {
            // An array field is kept as JSON text, which only UTF-8 texts can become.
            try {
                // dump throws type_error on bytes that are not valid UTF-8, hence the catch.
                parsed.fields[key] = array.dump();
            } catch (const nlohmann::json::type_error&) {
                reason = "the form field " + key + "[] is not UTF-8 text";
                return std::nullopt;
            }
        }
    } else if (parsed.contentType == "application/json") {
        parsed.json = parseClientJson(request.body);
        if (!parsed.json.is_object()) {
            reason = "the body is not a JSON object of at most " + std::to_string(kMaxJsonDepth) + " levels";
            return std::nullopt;
        }
        // Top-level members only; a nested array or object stays its JSON text for list to parse
        // again.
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
