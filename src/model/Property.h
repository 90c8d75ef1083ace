#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

// A record property that one thread may read while another replaces it. Reads hand out a copy, writes swap
// in a whole new value; the lock is held only for the copy or the swap, so it is a short spin lock.
template <typename T> class Property {
public:
    Property() = default;
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;

    T operator()() const {
        std::lock_guard guard(m_lock);
        return m_value;
    }

    void set(T value) {
        {
            std::lock_guard guard(m_lock);
            std::swap(m_value, value);
        }
        // The replaced value is released here, outside the lock.
    }

    // Sets the value of a property whose record no other thread can reach yet (the mapper filling a new
    // record), so without the lock.
    void initialize(T value) { m_value = std::move(value); }

private:
    class SpinLock {
    public:
        void lock() {
            while (m_flag.test_and_set(std::memory_order_acquire)) {
                std::this_thread::yield();
            }
        }
        void unlock() { m_flag.clear(std::memory_order_release); }

    private:
        std::atomic_flag m_flag;
    };

    mutable SpinLock m_lock;
    T m_value{};
};
