#pragma once

#include "kit/Ref.h"

namespace kit {

// One open capture or playback stream of an audio device (mono, signed 16-bit samples).
class AudioStream : public Referable {
public:
    // False, with a log line, when the device refuses to run the stream.
    virtual bool start() = 0;
    // Once stop returns, the stream's callback is not running and does not run again until the next start.
    virtual void stop() = 0;
};

} // namespace kit
