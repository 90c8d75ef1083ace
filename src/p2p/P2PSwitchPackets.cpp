/*
 * Serializes the bodies of the three switch packets into a MemoryWriter and parses them back from
 * a MemoryReader. Each write appends its fields in a fixed order and checks the writer's failed
 * flag only once, at the end. Each read uses the same order and makes every read call before it
 * checks the failed flag. A missing field or an overlong name therefore turns the whole body into
 * nullopt rather than a partly filled struct. Receivers then call isAcceptedBy before they change
 * any state.
 */
#include "p2p/P2PSwitchPackets.h"

namespace kit {

bool PingRequest::write(MemoryWriter& writer) const {
    writer.writeString(senderName);
    writer.writeString(targetName);
    writer.writeTime(sentTime);
    return !writer.failed();
}

std::optional<PingRequest> PingRequest::read(std::span<const std::uint8_t> body) {
    MemoryReader reader(body);
    PingRequest request;
    reader.readString(request.senderName, kP2PMaxHostNameLength);
    reader.readString(request.targetName, kP2PMaxHostNameLength);
    reader.readTime(request.sentTime);
    if (reader.failed()) {
        return std::nullopt;
    }
    return request;
}

// With own name "a": sender "a" is rejected whatever the target; sender "b" with target "" or "a"
// is accepted; sender "b" with target "c" is rejected.
bool PingRequest::isAcceptedBy(std::string_view ownName) const {
    return senderName != ownName && (targetName.empty() || targetName == ownName);
}

bool PingResponse::write(MemoryWriter& writer) const {
    writer.writeString(targetName);
    writer.writeString(responderName);
    writer.writeTime(echoedTime);
    writer.writeTime(responseTime);
    writer.writeU64(responderSessionId);
    return !writer.failed();
}

std::optional<PingResponse> PingResponse::read(std::span<const std::uint8_t> body) {
    MemoryReader reader(body);
    PingResponse response;
    reader.readString(response.targetName, kP2PMaxHostNameLength);
    reader.readString(response.responderName, kP2PMaxHostNameLength);
    reader.readTime(response.echoedTime);
    reader.readTime(response.responseTime);
    reader.readU64(response.responderSessionId);
    if (reader.failed()) {
        return std::nullopt;
    }
    return response;
}

bool DataMessage::write(MemoryWriter& writer) const {
    writer.writeU64(receiverSessionId);
    writer.writeString(senderName);
    writer.writeString(receiverName);
    writer.writeU64(messageId);
    writer.writeBytes(payload);
    return !writer.failed();
}

std::optional<DataMessage> DataMessage::read(std::span<const std::uint8_t> body) {
    MemoryReader reader(body);
    DataMessage message;
    reader.readU64(message.receiverSessionId);
    reader.readString(message.senderName, kP2PMaxHostNameLength);
    reader.readString(message.receiverName, kP2PMaxHostNameLength);
    reader.readU64(message.messageId);
    if (reader.failed()) {
        return std::nullopt;
    }
    // The rest is taken only after the fixed fields parse, with no length of its own, so the
    // payload must stay the last field written; it views body's bytes and must not outlive them.
    message.payload = reader.readRest();
    return message;
}

} // namespace kit
