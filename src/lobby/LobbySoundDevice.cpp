#include "lobby/LobbySoundDevice.h"

#include "kit/MemoryAudioDevice.h"
#include "kit/WavFileAudioDevice.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

kit::Ref<kit::AudioDevice> lobbySoundDevice() {
    const platform::UserDefaults& defaults = platform::UserDefaults::standard();
    const QString input = defaults.string(QStringLiteral("VELTRANO_SOUND_INPUT_FILE"));
    const QString output = defaults.string(QStringLiteral("VELTRANO_SOUND_OUTPUT_FILE"));
    if (input.isEmpty() && output.isEmpty())
        return nullptr;
    if (auto device = kit::WavFileAudioDevice::create(input.toStdString(), output.toStdString()))
        return device;
    VLOG(QStringLiteral("The sound files %1 and %2 cannot be used; the lobby's voice stays silent")
             .arg(input, output));
    return kit::MemoryAudioDevice::create();
}
