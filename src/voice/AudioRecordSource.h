#pragma once

#include "kit/AudioRecorder.h"
#include "voice/Source.h"

#include <cstdint>

namespace kit::streamer {

struct AudioRecordSourceParam : kit::AudioRecorderParam {
    std::uint32_t samplesPerPacket = 0; // each packet carries exactly this many captured samples
};

// The microphone as a source: mono AudioPcm16 packets of a fixed number of samples.
class AudioRecordSource : public Source {
public:
    // Null when the recorder cannot be made. Without an event in param the source makes one.
    static kit::Ref<AudioRecordSource> create(AudioRecordSourceParam param);
};

} // namespace kit::streamer
