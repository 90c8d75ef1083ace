// Whether the lobby's microphone can hear anything, before the user switches it on.
#include "kit/MemoryAudioDevice.h"
#include "lobby/LobbySoundDevice.h"
#include "platform/UserDefaults.h"
#include "support/TemporaryProfile.h"

#include <gtest/gtest.h>

namespace {

// A machine whose sound system runs but has no input device: every capture is refused.
class SpeakerOnlyDevice : public kit::AudioDevice {
public:
    // Returning no stream from every capture is how this device stands for a machine without an
    // input.
    kit::Ref<kit::AudioStream> openCapture(std::uint32_t, std::uint32_t, CaptureCallback) override {
        return nullptr;
    }
    // Playback goes through an in-memory device, so only the capture side is missing.
    kit::Ref<kit::AudioStream> openPlayback(std::uint32_t rate, std::uint32_t frame,
                                            PlaybackCallback onPlay) override {
        return memory_->openPlayback(rate, frame, std::move(onPlay));
    }

private:
    kit::Ref<kit::MemoryAudioDevice> memory_ = kit::MemoryAudioDevice::create();
};

TEST(MicrophoneTroubleTest, NoInputDeviceIsToldWithWhatToCheck) {
    const QString trouble = microphoneTrouble(std::make_shared<SpeakerOnlyDevice>());
    EXPECT_TRUE(trouble.contains("No microphone was found")) << trouble.toStdString();
    EXPECT_TRUE(trouble.contains("Check")) << trouble.toStdString();
    // A null device, meaning no sound system, gets the same message as one that refuses capture,
    // while a device that captures gets an empty string.
    EXPECT_EQ(microphoneTrouble(nullptr), trouble) << "no sound system at all";
    EXPECT_EQ(microphoneTrouble(kit::MemoryAudioDevice::create()), QString());
}

TEST(MicrophoneTroubleTest, ASoundFileThatCannotBeReadIsNamed) {
    testsupport::useTemporaryProfile();
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    defaults.setValue(QStringLiteral("VELTRANO_SOUND_INPUT_FILE"), QStringLiteral("/nonexistent/speech.wav"));
    const QString trouble = lobbyMicrophoneTrouble();
    // The key is removed before the checks, so a failing expectation cannot leave it set for later
    // tests.
    defaults.remove(QStringLiteral("VELTRANO_SOUND_INPUT_FILE"));
    EXPECT_TRUE(trouble.contains("/nonexistent/speech.wav")) << trouble.toStdString();
}

} // namespace
