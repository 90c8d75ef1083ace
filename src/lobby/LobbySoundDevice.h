#pragma once

#include "kit/AudioDevice.h"

#include <QString>

// The sound device the lobby's voice records from and plays to. On a machine without one, the standard user
// defaults can name WAV files instead: "VELTRANO_SOUND_INPUT_FILE" (16 kHz mono) is what the microphone
// hears once it is switched on, then silence, and what the lobby plays is written to
// "VELTRANO_SOUND_OUTPUT_FILE", both at the pace of real time. Without either key it is null: the system's
// device. A file that cannot be read or made is logged and leaves the microphone silent.
kit::Ref<kit::AudioDevice> lobbySoundDevice();

// What keeps the lobby's microphone from hearing anything, in words for the user: where to look and what to
// check. Empty when it can hear. Asks the sound files of the settings, else the system's device.
QString lobbyMicrophoneTrouble();
// The same for one device: it cannot open a capture (null: there is no sound system at all).
QString microphoneTrouble(const kit::Ref<kit::AudioDevice>& device);
