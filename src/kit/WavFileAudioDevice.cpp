/*
 * Drives a MemoryAudioDevice from a clock thread to stand in for sound hardware. Each tick the
 * clock offers one frame of the input file, or silence, as captured audio, and takes one frame of
 * played audio to append to the output file. Streams are opened on the in-memory device, so they
 * see the same frames the clock moves.
 */
#include "kit/WavFileAudioDevice.h"

#include "kit/Clock.h"
#include "kit/Logger.h"

#include <algorithm>

namespace kit {

Ref<WavFileAudioDevice> WavFileAudioDevice::create(const std::string& inputPath,
                                                   const std::string& outputPath,
                                                   std::uint32_t samplesPerSecond,
                                                   std::uint32_t frameLengthMillis) {
    Ref<WavFileAudioDevice> device(new WavFileAudioDevice());
    std::string error;
    if (!inputPath.empty()) {
        auto samples = WavFile::read(inputPath, samplesPerSecond, error);
        if (!samples) {
            log("Audio", error);
            return nullptr;
        }
        device->input_ = std::move(*samples);
    }
    if (!outputPath.empty()) {
        device->output_ = WavFile::create(outputPath, samplesPerSecond, error);
        if (!device->output_) {
            log("Audio", error);
            return nullptr;
        }
    }
    // The frame holds samplesPerSecond × frameLengthMillis / 1000 samples: 16000 Hz and 50 ms give
    // 800. The floor of 1 covers a product below 1000.
    device->frame_.resize(std::max<std::size_t>(1, std::size_t{samplesPerSecond} * frameLengthMillis / 1000));
    device->frameLengthMillis_ = std::max<std::uint32_t>(1, frameLengthMillis);
    WavFileAudioDevice* raw = device.get(); // the destructor joins the clock before anything it uses goes
    // The body holds only a raw pointer, not a Ref. The device's lifetime therefore stays with its
    // owners, and the destructor's join keeps the pointer valid.
    device->clock_ = Thread::start([raw](Thread& thread) { raw->runClock(thread); });
    if (!device->clock_) {
        log("Audio", "Can not start the WAV-file audio clock thread");
        return nullptr;
    }
    return device;
}

WavFileAudioDevice::~WavFileAudioDevice() {
    if (clock_) {
        // The stop request cuts the clock's sleep short, so the join waits at most one tick. It
        // finishes before the members the clock uses are destroyed.
        clock_->requestStop();
        clock_->join();
    }
}

Ref<AudioStream> WavFileAudioDevice::openCapture(std::uint32_t samplesPerSecond,
                                                 std::uint32_t samplesPerFrame, CaptureCallback onCapture) {
    return memory_->openCapture(samplesPerSecond, samplesPerFrame, std::move(onCapture));
}

Ref<AudioStream> WavFileAudioDevice::openPlayback(std::uint32_t samplesPerSecond,
                                                  std::uint32_t samplesPerFrame, PlaybackCallback onPlay) {
    return memory_->openPlayback(samplesPerSecond, samplesPerFrame, std::move(onPlay));
}

// Ticks once per frame on the steady clock, so a slow tick is caught up instead of drifting.
void WavFileAudioDevice::runClock(Thread& thread) {
    std::int64_t next = steadyMicros();
    while (!thread.stopRequested()) {
        tick();
        // The deadline moves on from the previous deadline, not from now. A late tick leaves wait
        // at 0 or below and the next tick runs at once.
        next += std::int64_t{frameLengthMillis_} * 1000;
        const std::int64_t wait = next - steadyMicros();
        // Dividing by 1000 turns the wait into milliseconds and truncates, so for example 49,700
        // µs sleeps 49 ms. The error does not build up because next is kept exact. A false return
        // means a stop was requested.
        if (wait > 0 && !Thread::sleepMillis(wait / 1000)) {
            return;
        }
    }
}

// The input file moves on only while something records it, so a recorder opened late still hears it from the
// start.
void WavFileAudioDevice::tick() {
    // Once the input is used up, available is 0 and each frame is all zeros. For example, with
    // 1000 input samples and 800-sample frames, the second frame takes 200 samples and 600 zeros.
    const std::size_t available = input_.size() - inputPosition_;
    const std::size_t taken = std::min(available, frame_.size());
    std::copy_n(input_.begin() + static_cast<std::ptrdiff_t>(inputPosition_), taken, frame_.begin());
    std::fill(frame_.begin() + static_cast<std::ptrdiff_t>(taken), frame_.end(), 0);
    // A return of 0 leaves the position unchanged, so the same samples are offered again on the
    // next tick.
    if (memory_->capture(frame_.data(), frame_.size()) > 0) {
        inputPosition_ += taken;
    }

    // One frame is taken every tick, whether or not an output file exists.
    const auto played = memory_->play(frame_.size());
    if (output_) {
        output_->append(played.data(), played.size());
    }
}

} // namespace kit
