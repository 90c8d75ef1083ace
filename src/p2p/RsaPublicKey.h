#pragma once

// The public key a name service publishes: modulus and exponent as big integers.

#include "kit/CBigInt.h"

namespace kit {

struct RsaPublicKey {
    CBigInt modulus;
    CBigInt exponent;
};

} // namespace kit
