/*
 * Captures mono audio from a device into a bounded queue. create checks the format, picks the
 * device, sizes the queue from bufferLengthMillis and opens a capture stream. The device's
 * callback pushes samples and signals the event, and read takes them out.
 */
#include "kit/AudioRecorder.h"

#include "kit/Logger.h"

namespace kit {

Ref<AudioRecorder> AudioRecorder::create(const AudioRecorderParam& param) {
    if (param.channelsCount != 1 || param.samplesPerSecond == 0) {
        logf("Audio", "Can not record %u channels at %u Hz: only mono capture is offered",
             param.channelsCount, param.samplesPerSecond);
        return nullptr;
    }
    Ref<AudioDevice> device = param.device ? param.device : AudioDevice::system();
    if (!device) {
        return nullptr;
    }
    // 16000 Hz and 1000 ms give room for 16000 samples.
    const std::size_t bufferSamples = std::size_t{param.samplesPerSecond} * param.bufferLengthMillis / 1000;
    Ref<AudioRecorder> recorder(new AudioRecorder(param.samplesPerSecond, bufferSamples, param.event));
    AudioRecorder* raw = recorder.get(); // the destructor stops the stream before the recorder goes
    recorder->stream_ = device->openCapture(
        param.samplesPerSecond, param.samplesPerSecond * param.frameLengthMillis / 1000,
        [raw](const std::int16_t* samples, std::size_t count) { raw->onCapture(samples, count); });
    // Returning null drops the only reference, so the destructor stops the stream before the raw
    // pointer captured by the callback can dangle.
    if (!recorder->stream_ || (param.autoStart && !recorder->start())) {
        return nullptr;
    }
    return recorder;
}

AudioRecorder::~AudioRecorder() {
    if (stream_) {
        stream_->stop();
    }
}

bool AudioRecorder::start() {
    return stream_->start();
}

void AudioRecorder::stop() {
    stream_->stop();
}

bool AudioRecorder::read(std::int16_t* samples, std::size_t count) {
    return captured_.pop(samples, count);
}

void AudioRecorder::onCapture(const std::int16_t* samples, std::size_t count) {
    // Samples are stored before the event is set, so a reader woken by the event finds them
    // queued.
    captured_.push(samples, count);
    if (event_) {
        event_->set();
    }
}

} // namespace kit
