/*
 * Wraps PortAudio as an audio device. create initialises the library and the destructor terminates
 * it. Each stream holds a Ref to the device, so termination cannot run while any stream exists.
 * Each stream is mono 16-bit on the default input or output, chosen by which callback it was
 * given. PortAudio calls the static callback, which forwards each buffer to that callback.
 * Failures are logged with advice on what to start.
 */
#include "kit/PortAudioDevice.h"

#include "kit/Logger.h"

#include <portaudio.h>

namespace kit {

namespace {

constexpr const char* kTag = "Audio";
constexpr const char* kWhatToStart = "start the sound server (PipeWire or PulseAudio) or connect a sound "
                                     "device, or choose the WAV-file audio device";

class PortAudioStream : public AudioStream {
public:
    PortAudioStream(Ref<PortAudioDevice> device, AudioDevice::CaptureCallback onCapture,
                    AudioDevice::PlaybackCallback onPlay)
        : device_(std::move(device)), onCapture_(std::move(onCapture)), onPlay_(std::move(onPlay)) {}

    ~PortAudioStream() override {
        if (stream_) {
            stop();
            Pa_CloseStream(stream_);
        }
    }

    bool open(std::uint32_t samplesPerSecond, std::uint32_t samplesPerFrame) {
        // Having a capture callback selects the input; otherwise the stream opens the output.
        const bool capture = static_cast<bool>(onCapture_);
        const PaDeviceIndex device = capture ? Pa_GetDefaultInputDevice() : Pa_GetDefaultOutputDevice();
        if (device == paNoDevice) {
            logf(kTag, "No sound %s device found: %s", capture ? "input" : "output", kWhatToStart);
            return false;
        }
        // With one channel, PortAudio's frame count equals the number of samples handed to the
        // callbacks. This stream is passed as userData, so it must stay alive while the stream is
        // open.
        const PaError error =
            Pa_OpenDefaultStream(&stream_, capture ? 1 : 0, capture ? 0 : 1, paInt16, samplesPerSecond,
                                 samplesPerFrame, &PortAudioStream::callback, this);
        if (error != paNoError) {
            // Cleared so the destructor does not stop or close a stream that never opened.
            stream_ = nullptr;
            logf(kTag, "Can not open the sound %s: %s; %s", capture ? "input" : "output",
                 Pa_GetErrorText(error), kWhatToStart);
            return false;
        }
        return true;
    }

    bool start() override {
        // Starting a stream that is already running succeeds without a second Pa_StartStream.
        if (Pa_IsStreamActive(stream_) == 1) {
            return true;
        }
        const PaError error = Pa_StartStream(stream_);
        if (error != paNoError) {
            logf(kTag, "Can not start the sound stream: %s; %s", Pa_GetErrorText(error), kWhatToStart);
            return false;
        }
        return true;
    }

    // Pa_StopStream returns only after the callback has finished.
    void stop() override {
        // Zero means the stream is still running; a stream already stopped is left alone.
        if (Pa_IsStreamStopped(stream_) == 0) {
            Pa_StopStream(stream_);
        }
    }

private:
    static int callback(const void* input, void* output, unsigned long frames,
                        const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* userData) {
        auto* self = static_cast<PortAudioStream*>(userData);
        // The buffer pointer is checked along with the callback before it is handed on.
        if (self->onCapture_ && input) {
            self->onCapture_(static_cast<const std::int16_t*>(input), frames);
        } else if (self->onPlay_ && output) {
            self->onPlay_(static_cast<std::int16_t*>(output), frames);
        }
        // Returning paContinue keeps the stream running until stop.
        return paContinue;
    }

    Ref<PortAudioDevice> device_; // keeps PortAudio initialised while the stream exists
    AudioDevice::CaptureCallback onCapture_;
    AudioDevice::PlaybackCallback onPlay_;
    PaStream* stream_ = nullptr;
};

} // namespace

Ref<PortAudioDevice> PortAudioDevice::create() {
    const PaError error = Pa_Initialize();
    if (error != paNoError) {
        logf(kTag, "Can not start PortAudio: %s; %s", Pa_GetErrorText(error), kWhatToStart);
        return nullptr;
    }
    return Ref<PortAudioDevice>(new PortAudioDevice());
}

PortAudioDevice::~PortAudioDevice() {
    Pa_Terminate();
}

Ref<AudioStream> PortAudioDevice::openCapture(std::uint32_t samplesPerSecond, std::uint32_t samplesPerFrame,
                                              CaptureCallback onCapture) {
    // self needs the device to be held by a Ref, which create ensures. A stream that fails to open
    // is dropped, and null is returned.
    auto stream = std::make_shared<PortAudioStream>(self<PortAudioDevice>(), std::move(onCapture), nullptr);
    return stream->open(samplesPerSecond, samplesPerFrame) ? stream : nullptr;
}

Ref<AudioStream> PortAudioDevice::openPlayback(std::uint32_t samplesPerSecond, std::uint32_t samplesPerFrame,
                                               PlaybackCallback onPlay) {
    auto stream = std::make_shared<PortAudioStream>(self<PortAudioDevice>(), nullptr, std::move(onPlay));
    return stream->open(samplesPerSecond, samplesPerFrame) ? stream : nullptr;
}

} // namespace kit
