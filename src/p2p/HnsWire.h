#pragma once

// The name-service protocol on the wire, shared by the client and by any server that speaks it: the packet
// types after the common header, the codes of the inner messages, and the AES-256-CBC framing of bodies.

#include "kit/Aes256Cbc.h"
#include "kit/Sha256.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kit {

enum class HnsPacketType : std::uint8_t {
    InitializeSession = 1,      // client: IV, AES(initKey) of host name and host data
    InitializeSessionReply = 2, // server: IV, AES(sessionKey) of session id and the client's address text
    ClientMessage = 3,          // client: session id, IV, AES(sessionKey) of check and inner message
    ServerMessage = 4,          // server: IV, AES(sessionKey) of check and inner message
    UnknownSession = 5,         // server: the session id is not known; start a new session
};

enum class HnsMessageCode : std::uint8_t {
    KeepAlive = 1,        // sequence, sender's time
    KeepAliveReply = 2,   // sequence, echoed time, server time, the client's address text
    FindHost = 3,         // host name
    FoundHost = 4,        // host name, address text (may be empty), age when the address is not empty
    SendMessage = 11,     // target host name, message id, data
    ReceiveMessage = 12,  // sender host name, message id, data
    SendBroadcast = 13,   // message id, data
    ReceiveBroadcast = 14 // sender host name, message id, data
};

namespace HnsWire {

constexpr std::size_t kIvSize = Aes256Cbc::kBlockSize;
constexpr std::size_t kCheckSize = 4;
// Strings read from the other side longer than this make the message unreadable.
constexpr std::size_t kMaxStringLength = 64;
// The largest data a relayed message or broadcast carries.
constexpr std::size_t kMaxDataSize = 5000;

using Key = Sha256Digest;
using Iv = std::array<std::uint8_t, kIvSize>;

Iv randomIv();

// Decrypts an IV followed by ciphertext into scratch; the plaintext (a part of scratch), or nothing when the
// body is shorter than an IV, the ciphertext is empty, not whole blocks or longer than scratch, or the
// padding is wrong.
std::optional<std::span<const std::uint8_t>> decrypt(Aes256Cbc& cipher, std::span<const std::uint8_t> body,
                                                     std::span<std::uint8_t> scratch);

// The inner message of a decrypted plaintext whose check matches and that has at least one byte after it.
std::optional<std::span<const std::uint8_t>> checkedMessage(std::span<const std::uint8_t> plaintext);

// A body built the plain way, one copy per step, for tools and tests that play the other side: the check of
// an inner message followed by the message, and iv followed by the ciphertext of plaintext under key.
// The client and the server build theirs in place (HnsPacketBuilder).
std::vector<std::uint8_t> withCheck(std::span<const std::uint8_t> innerMessage);
void appendEncrypted(std::vector<std::uint8_t>& out, const Key& key, const Iv& iv,
                     std::span<const std::uint8_t> plaintext);

} // namespace HnsWire
} // namespace kit
