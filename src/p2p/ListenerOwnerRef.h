#pragma once

// How an engine object holds the owner of its listener: a plain listener pointer is paired with a reference
// to the object that owns it. A counted owner is kept alive for as long as the holder lives; a weak one (the
// usual case, when the owner also owns the holder) is locked before each call, and the call is skipped once
// the owner is gone.

#include "kit/Ref.h"

#include <variant>

namespace kit {

class ListenerOwnerRef {
public:
    ListenerOwnerRef() = default;
    ListenerOwnerRef(Ref<Referable> owner) : owner_(std::move(owner)) {}
    ListenerOwnerRef(WeakRef<Referable> owner) : owner_(std::move(owner)) {}

    // Runs call while the owner is held; returns false (and skips it) when a weak owner is gone. Without an
    // owner the call runs unguarded.
    template <class Call> bool callHolding(Call&& call) const {
        if (const auto* weak = std::get_if<WeakRef<Referable>>(&owner_)) {
            const Ref<Referable> held = weak->lock();
            if (!held) {
                return false;
            }
            call();
            return true;
        }
        call();
        return true;
    }

private:
    std::variant<Ref<Referable>, WeakRef<Referable>> owner_;
};

} // namespace kit
