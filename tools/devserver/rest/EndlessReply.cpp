#include "rest/EndlessReply.h"

#include <httplib.h>
#include <string>

namespace devserver {

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

} // namespace

void sendEndlessBody(httplib::Response& response) {
    response.set_chunked_content_provider(
        "application/json", [](std::size_t offset, httplib::DataSink& sink) {
            static const std::string opening = R"({"success": true, "data": [)";
            static const std::string filler = [] {
                std::string chunk;
                while (chunk.size() + 12 <= kChunkBytes)
                    chunk += R"("endless", )";
                return chunk;
            }();
            const std::string& chunk = offset == 0 ? opening : filler;
            // httplib stops asking once a write fails (the client is gone) or the server stops.
            return sink.write(chunk.data(), chunk.size());
        });
}

} // namespace devserver
