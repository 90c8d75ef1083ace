#pragma once

#include <memory>
#include <mutex>

namespace kit {

// Counted and weak references of the engine. Objects shared between threads are held by Ref; back-pointers
// (listeners' owners, timers bound to an object) by WeakRef so that nothing keeps itself alive.
template <class T>
using Ref = std::shared_ptr<T>;
template <class T>
using WeakRef = std::weak_ptr<T>;

// Base of every counted engine object. Derived classes reach their own counted reference through self<T>().
class Referable : public std::enable_shared_from_this<Referable> {
public:
    Referable() = default;
    Referable(const Referable&) = delete;
    Referable& operator=(const Referable&) = delete;
    virtual ~Referable() = default;

protected:
    template <class T>
    Ref<T> self() {
        return std::static_pointer_cast<T>(shared_from_this());
    }
    template <class T>
    WeakRef<T> weakSelf() {
        return self<T>();
    }
};

// A counted object with its own recursive lock, taken by the object's public operations.
class Object : public Referable {
public:
    std::recursive_mutex& mutex() const { return mutex_; }

protected:
    using Lock = std::lock_guard<std::recursive_mutex>;
    Lock lock() const { return Lock(mutex_); }

private:
    mutable std::recursive_mutex mutex_;
};

} // namespace kit
