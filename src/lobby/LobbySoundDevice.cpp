/*
 * Picks the lobby's audio device and explains microphone trouble, both from the same two
 * user-default keys. Each function reads the keys afresh on every call.
 */
#include "lobby/LobbySoundDevice.h"

#include "kit/MemoryAudioDevice.h"
#include "kit/WavFileAudioDevice.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QFileInfo>

namespace {

const QString inputFileKey = QStringLiteral("VELTRANO_SOUND_INPUT_FILE");
const QString outputFileKey = QStringLiteral("VELTRANO_SOUND_OUTPUT_FILE");

// The voice's own format; a probe opens the capture as the voice would.
constexpr std::uint32_t kProbeRate = 16000;
constexpr std::uint32_t kProbeFrame = 640;

} // namespace

kit::Ref<kit::AudioDevice> lobbySoundDevice() {
    const platform::UserDefaults& defaults = platform::UserDefaults::standard();
    const QString input = defaults.string(inputFileKey);
    const QString output = defaults.string(outputFileKey);
    // An empty stored value counts as missing, so only when both keys are empty or absent does the
    // lobby use the system's device.
    if (input.isEmpty() && output.isEmpty())
        return nullptr;
    if (auto device = kit::WavFileAudioDevice::create(input.toStdString(), output.toStdString()))
        return device;
    VLOG(QStringLiteral("The sound files %1 and %2 cannot be used; the lobby's voice stays silent")
             .arg(input, output));
    // A silent memory device rather than null keeps the lobby off the system's device when sound
    // files were asked for.
    return kit::MemoryAudioDevice::create();
}

QString lobbyMicrophoneTrouble() {
    const platform::UserDefaults& defaults = platform::UserDefaults::standard();
    const QString input = defaults.string(inputFileKey);
    // An unreadable input file is reported before anything else; the output file is not checked
    // here.
    if (!input.isEmpty() && !QFileInfo(input).isReadable())
        return QStringLiteral(
                   "No microphone was found: the sound file %1 (the setting %2) cannot be read. Check "
                   "the file, or remove the setting to use the computer's microphone.")
            .arg(input, inputFileKey);
    // Sound files stand in for the device: a microphone without an input file hears silence.
    if (!input.isEmpty() || !defaults.string(outputFileKey).isEmpty())
        return QString();
    return microphoneTrouble(kit::AudioDevice::system());
}

QString microphoneTrouble(const kit::Ref<kit::AudioDevice>& device) {
    // The probe opens a capture in the voice's format with a callback that throws the samples
    // away; success alone means a microphone is there.
    if (device && device->openCapture(kProbeRate, kProbeFrame, [](const std::int16_t*, std::size_t) {}))
        return QString();
    return QStringLiteral(
        "No microphone was found, so nobody in the lobby can hear you. Check that a microphone "
        "is plugged in and not muted, and that the sound server (PipeWire or PulseAudio) is "
        "running; then switch the microphone on again.");
}
