#include "kit/AudioDevice.h"

#include "kit/PortAudioDevice.h"

#include <mutex>

namespace kit {

Ref<AudioDevice> AudioDevice::system() {
    static std::mutex mutex;
    static Ref<AudioDevice> device;
    std::lock_guard lock(mutex);
    if (!device) {
        device = PortAudioDevice::create(); // tried again on the next call when the sound system was not up
    }
    return device;
}

} // namespace kit
