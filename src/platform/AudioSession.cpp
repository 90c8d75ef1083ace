/*
 * Holds the process-wide audio category, option and active flag behind one mutex, so every getter
 * sees whole writes; setCategory stores category and option under one lock, so they are never read
 * as a mixed pair.
 */
#include "platform/AudioSession.h"

#include <QMutexLocker>

namespace platform {

AudioSession& AudioSession::sharedInstance() {
    // A function-local static is built on the first call, in a thread-safe way, and every caller
    // shares it.
    static AudioSession session;
    return session;
}

void AudioSession::setCategory(Category category, Option option) {
    QMutexLocker lock(&mutex_);
    category_ = category;
    option_ = option;
}

AudioSession::Category AudioSession::category() const {
    QMutexLocker lock(&mutex_);
    return category_;
}

AudioSession::Option AudioSession::categoryOption() const {
    QMutexLocker lock(&mutex_);
    return option_;
}

void AudioSession::setActive(bool active) {
    QMutexLocker lock(&mutex_);
    active_ = active;
}

bool AudioSession::isActive() const {
    QMutexLocker lock(&mutex_);
    return active_;
}

} // namespace platform
