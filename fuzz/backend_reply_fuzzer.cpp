// Reads arbitrary bytes as a backend reply: through the envelope, and as the inner text of a hub reply.
// Exactly one block must run for each.
#include "backend/ChatAPIHandler.h"

#include <QJsonDocument>
#include <cstdint>
#include <cstdlib>

namespace {

void applyEnvelope(const QJsonObject& reply) {
    int calls = 0;
    ChatAPIHandler::processResult(
        reply, [&](const QJsonValue&) { ++calls; }, [&](const BackendError&) { ++calls; });
    if (calls != 1)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (document.isObject())
        applyEnvelope(document.object());
    applyEnvelope(ChatAPIHandler::handleLegacyResponse(QJsonValue(QString::fromUtf8(bytes))));
    return 0;
}
