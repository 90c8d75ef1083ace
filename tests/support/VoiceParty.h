#pragma once

#include "kit/MemoryAudioDevice.h"
#include "voice/LiveVoiceStreamer.h"

#include <cstdint>

// One lobby member with voice: a streamer on a sound device in memory, as the lobby sets it up.
struct VoiceParty {
    static constexpr std::uint32_t kVoiceMessageId = 136329490;

    kit::Ref<kit::MemoryAudioDevice> audio = kit::MemoryAudioDevice::create();
    kit::Ref<LiveVoiceStreamer> streamer = std::make_shared<LiveVoiceStreamer>(audio);

    VoiceParty() { streamer->setMessageId(kVoiceMessageId); }
    ~VoiceParty() { streamer->stop(); }
};
