#pragma once

// The values the application uses for its name service unless its settings say otherwise. They are key
// material: pass them on, never log or show them.

#include "p2p/RsaPublicKey.h"

#include <cstdint>
#include <string_view>

namespace kit::HnsDefaults {

// The port name-service servers listen on.
constexpr std::uint32_t kPort = 12000;

// The service key string: SHA-256 of it keys the AES-256 of every name-service packet.
constexpr std::string_view kServiceKey = "VELTRANO_NS";

// The service's RSA public key (hexadecimal modulus and exponent); the client only checks its length.
constexpr std::string_view kServiceRsaModulusHex =
    "00a034e7f10c1d5899af109421e5e76e2192bd303d7e0de8189847cb15d227075418aa4f736451dae358264cfb065ec3c043"
    "45326d33bcc967d03e835e8e7d11052be24201e34f20d9c7afd752a2fae755a4f6cd3a62213b762791c3ed8641679f1d52db"
    "8f0a872fd559eec32f98b02dd8cae2aac2951a5339e2032574cec50f90705da4df54d62b90b911a975b906f746ad46878b40"
    "151882fe6bc5735520d2ee88504a1a0ffc6bdf8ade6eaa4b4e21dace592408ccbc05dcbbfd48e958aefbdcb53fa2b7484ee1"
    "2f4f7da9c9ff140914cc15c24de78faeaa3e3d40c7f310a76d0159b96ee20089ff106608edd2b666f780d1b62b3dbe402f3f"
    "14f41ea843834d";
constexpr std::string_view kServiceRsaExponentHex = "010001";

inline RsaPublicKey serviceRsaKey() {
    return {CBigInt::fromHex(kServiceRsaModulusHex), CBigInt::fromHex(kServiceRsaExponentHex)};
}

} // namespace kit::HnsDefaults
