#pragma once

#include "kit/AudioDevice.h"

// The sound device the lobby's voice records from and plays to. On a machine without one, the standard user
// defaults can name WAV files instead: "VELTRANO_SOUND_INPUT_FILE" (16 kHz mono) is what the microphone
// hears once it is switched on, then silence, and what the lobby plays is written to
// "VELTRANO_SOUND_OUTPUT_FILE", both at the pace of real time. Without either key it is null: the system's
// device. A file that cannot be read or made is logged and leaves the microphone silent.
kit::Ref<kit::AudioDevice> lobbySoundDevice();
