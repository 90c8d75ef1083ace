/*
 * Builds and reads the address-exchange payloads. announcedAddresses picks the local IPv4
 * addresses to tell a peer, writeAddresses encodes them after a code byte and a varint count, and
 * readAddresses parses what follows that code.
 */
#include "p2p/P2PSwitchControl.h"

#include "kit/MemoryReader.h"

namespace kit::P2PSwitchControl {

std::vector<std::string> announcedAddresses(const std::vector<NetworkInterface>& interfaces,
                                            std::uint32_t port) {
    std::vector<std::string> texts;
    for (const NetworkInterface& interface : interfaces) {
        // The limit is tested before each interface, so once 16 texts are collected the remaining
        // interfaces are not examined.
        if (texts.size() == kP2PMaxAnnouncedAddresses) {
            break;
        }
        const IPAddress& address = interface.address;
        if (!address.isIPv4()) {
            continue;
        }
        const std::uint8_t firstByte = address.bytes()[0];
        if (address.ipv4Value() == 0 || firstByte == 127 || firstByte >= 224) {
            continue;
        }
        texts.push_back(SocketAddress(address, port).toString());
    }
    return texts;
}

bool writeRequestAddresses(MemoryWriter& writer) {
    return writer.writeU8(static_cast<std::uint8_t>(P2PSwitchControlCode::RequestAddresses));
}

bool writeAddresses(MemoryWriter& writer, std::span<const std::string> addressTexts) {
    writer.writeU8(static_cast<std::uint8_t>(P2PSwitchControlCode::Addresses));
    writer.writeVarUInt(addressTexts.size());
    for (const std::string& text : addressTexts) {
        writer.writeString(text);
    }
    // The individual writes' results are not checked; the writer's failed state after all of them
    // decides the result.
    return !writer.failed();
}

std::optional<std::vector<SocketAddress>> readAddresses(std::span<const std::uint8_t> afterCode) {
    MemoryReader reader(afterCode);
    std::uint64_t count = 0;
    if (!reader.readVarUInt(count)) {
        return std::nullopt;
    }
    std::vector<SocketAddress> addresses;
    std::string text;
    // Every String takes at least one byte, so the data, not the announced count, bounds this loop.
    for (std::uint64_t i = 0; i < count && reader.readString(text); ++i) {
        const SocketAddress address = SocketAddress::parse(text);
        // A text that does not parse is dropped but still uses up one of the announced count.
        if (address.isValid()) {
            addresses.push_back(address);
        }
    }
    // A count of 0 gives an empty list rather than nothing.
    return addresses;
}

} // namespace kit::P2PSwitchControl
