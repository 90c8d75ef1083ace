// The lobby's sound device: the system's, or WAV files named in the settings.
#include "lobby/LobbySoundDevice.h"

#include "kit/MemoryAudioDevice.h"
#include "kit/WavFile.h"
#include "kit/WavFileAudioDevice.h"
#include "platform/UserDefaults.h"
#include "support/TemporaryProfile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class LobbySoundDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::useTemporaryProfile(); }
    // Both sound keys are removed after each test, so a file named here cannot change the device a
    // later test gets.
    void TearDown() override {
        defaults().remove(QStringLiteral("VELTRANO_SOUND_INPUT_FILE"));
        defaults().remove(QStringLiteral("VELTRANO_SOUND_OUTPUT_FILE"));
    }
    static platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }
    QTemporaryDir folder;
};

TEST_F(LobbySoundDeviceTest, WithoutSoundFilesTheSystemsDeviceIsUsed) {
    // A null device tells the caller to fall back to the system's sound device.
    EXPECT_EQ(lobbySoundDevice(), nullptr);
}

TEST_F(LobbySoundDeviceTest, NamedFilesMakeAWavFileDeviceAndAnUnreadableOneASilentDevice) {
    std::string error;
    const std::string speech = folder.filePath(QStringLiteral("in.wav")).toStdString();
    // 1600 samples of 1000 at 16000 Hz make a tenth of a second of steady sound, enough for in.wav
    // to be a readable input file.
    const std::vector<std::int16_t> samples(1600, 1000);
    ASSERT_TRUE(kit::WavFile::create(speech, 16000, error)->append(samples.data(), samples.size())) << error;

    defaults().setValue(QStringLiteral("VELTRANO_SOUND_INPUT_FILE"), QString::fromStdString(speech));
    defaults().setValue(QStringLiteral("VELTRANO_SOUND_OUTPUT_FILE"),
                        folder.filePath(QStringLiteral("out.wav")));
    // A readable input file plus a named output file give a WavFileAudioDevice.
    EXPECT_NE(std::dynamic_pointer_cast<kit::WavFileAudioDevice>(lobbySoundDevice()), nullptr);

    // With no output file and an input file that does not exist, the result is a MemoryAudioDevice
    // instead.
    defaults().remove(QStringLiteral("VELTRANO_SOUND_OUTPUT_FILE"));
    defaults().setValue(QStringLiteral("VELTRANO_SOUND_INPUT_FILE"),
                        folder.filePath(QStringLiteral("none.wav")));
    EXPECT_NE(std::dynamic_pointer_cast<kit::MemoryAudioDevice>(lobbySoundDevice()), nullptr)
        << "an unreadable file leaves the microphone silent rather than reaching for the system's device";
}

} // namespace
