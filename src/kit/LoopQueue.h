#pragma once

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <vector>

namespace kit {

// A ring of values with a fixed capacity and its own lock. Pushing past the capacity overwrites the oldest
// values, so a producer that outruns its consumer costs old data, never memory or delay. Nothing allocates
// after creation, which keeps it usable on an audio thread.
template <class T> class LoopQueue {
public:
    explicit LoopQueue(std::size_t capacity) : items_(capacity) {}

    std::size_t capacity() const { return items_.size(); }

    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return size_;
    }

    // Appends count values. When they do not all fit, the oldest go first, so the newest capacity() values
    // stay (of a push longer than the capacity only its last capacity() values are kept).
    void push(const T* values, std::size_t count) {
        std::lock_guard lock(mutex_);
        const std::size_t cap = items_.size();
        if (cap == 0) {
            return;
        }
        if (count > cap) {
            values += count - cap;
            count = cap;
        }
        const std::size_t overflow = size_ + count > cap ? size_ + count - cap : 0;
        head_ = (head_ + overflow) % cap;
        size_ -= overflow;
        std::size_t tail = (head_ + size_) % cap;
        const std::size_t first = std::min(count, cap - tail);
        std::copy(values, values + first, items_.begin() + tail);
        std::copy(values + first, values + count, items_.begin());
        size_ += count;
    }

    // Takes exactly count values, oldest first; takes nothing and returns false when fewer are queued.
    bool pop(T* out, std::size_t count) {
        std::lock_guard lock(mutex_);
        if (count > size_) {
            return false;
        }
        take(out, count);
        return true;
    }

    // Takes up to maxCount values, oldest first; returns how many it took.
    std::size_t popAvailable(T* out, std::size_t maxCount) {
        std::lock_guard lock(mutex_);
        const std::size_t count = std::min(maxCount, size_);
        take(out, count);
        return count;
    }

    void clear() {
        std::lock_guard lock(mutex_);
        head_ = 0;
        size_ = 0;
    }

private:
    void take(T* out, std::size_t count) {
        const std::size_t cap = items_.size();
        const std::size_t first = std::min(count, cap - head_);
        std::copy(items_.begin() + head_, items_.begin() + head_ + first, out);
        std::copy(items_.begin(), items_.begin() + (count - first), out + first);
        head_ = cap == 0 ? 0 : (head_ + count) % cap;
        size_ -= count;
    }

    mutable std::mutex mutex_;
    std::vector<T> items_;
    std::size_t head_ = 0;
    std::size_t size_ = 0;
};

} // namespace kit
