// Reads arbitrary bytes as the body of an operation request to the development backend, under each content
// type it reads, and asks every parameter read for each kind of value the operations take.
#include "rest/ApiError.h"
#include "rest/ApiRequest.h"

#include <cstdint>
#include <httplib.h>

namespace {

constexpr const char* kContentTypes[] = {"application/x-www-form-urlencoded", "application/json",
                                         "multipart/form-data", "text/plain"};

template <class Read> void tryRead(Read read) {
    try {
        read();
    } catch (const devserver::ApiError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    httplib::Request request;
    request.path = "/chatserver/apis/users.php";
    request.set_header("Content-Type", kContentTypes[data[0] & 3]);
    request.body.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string reason;
    const std::optional<devserver::ApiRequest> parsed = devserver::ApiRequest::parse(request, reason);
    if (!parsed)
        return 0;
    for (const auto& field : parsed->fields) {
        const std::string& name = field.first;
        tryRead([&] { parsed->number(name); });
        tryRead([&] { parsed->flag(name); });
        tryRead([&] { parsed->list(name); });
        tryRead([&] { parsed->numbers(name); });
    }
    return 0;
}
