#pragma once

// Control messages: data messages with message id 0 whose first payload byte is a P2PSwitchControlCode. They
// let two hosts tell each other the local addresses at which their switches can be reached.

#include "kit/MemoryWriter.h"
#include "kit/NetworkInterface.h"
#include "kit/SocketAddress.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kit {

enum class P2PSwitchControlCode : std::uint8_t {
    RequestAddresses = 1, // nothing follows (anything that does is ignored)
    Addresses = 2,        // a count, then that many address texts
};

// A host announces at most this many of its addresses.
constexpr std::size_t kP2PMaxAnnouncedAddresses = 16;

namespace P2PSwitchControl {

// The address texts a switch on port announces: each IPv4 address of the interfaces, in their order, except
// 0.0.0.0, 127.x.x.x and 224.0.0.0 upwards, at most kP2PMaxAnnouncedAddresses of them.
std::vector<std::string> announcedAddresses(const std::vector<NetworkInterface>& interfaces,
                                            std::uint32_t port);

// The whole payload of a RequestAddresses message.
bool writeRequestAddresses(MemoryWriter& writer);
// The whole payload of an Addresses message (code, count, texts).
bool writeAddresses(MemoryWriter& writer, std::span<const std::string> addressTexts);

// Reads what follows the code of an Addresses message. Nothing when the count is missing; otherwise the
// addresses that read and parse in full, in order, up to the first String that fails to read. Empty or
// unparsable texts are skipped.
std::optional<std::vector<SocketAddress>> readAddresses(std::span<const std::uint8_t> afterCode);

} // namespace P2PSwitchControl
} // namespace kit
