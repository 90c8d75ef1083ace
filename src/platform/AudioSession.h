#pragma once

#include <QMutex>

namespace platform {

// The process's audio session: how the application means to use the audio devices, and whether it uses them
// now. The voice path starts its devices only while the session is active. Safe to use from any thread.
class AudioSession {
public:
    enum class Category { Ambient, PlayAndRecord };
    // Options of a category; mixing lets other applications' sound go on beside ours.
    enum class Option { None, MixWithOthers };

    static AudioSession& sharedInstance();

    void setCategory(Category category, Option option);
    Category category() const;
    Option categoryOption() const;

    void setActive(bool active);
    bool isActive() const;

private:
    mutable QMutex mutex_;
    Category category_ = Category::Ambient;
    Option option_ = Option::None;
    bool active_ = false;
};

} // namespace platform
