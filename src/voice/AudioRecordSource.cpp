/*
 * Presents an audio recorder as a graph source. create supplies an event if none was given, builds
 * the recorder and hands both to a private implementation. The graph thread waits on that event,
 * then calls readPacket until it returns false. Each successful call copies one fixed-size block
 * of samples into a new mono AudioPcm16 packet. Destroying the source stops the recorder.
 */
#include "voice/AudioRecordSource.h"

#include <cstring>

namespace kit::streamer {

namespace {

class _AudioRecordSourceImpl : public AudioRecordSource {
public:
    _AudioRecordSourceImpl(kit::Ref<kit::AudioRecorder> recorder, kit::Ref<kit::Event> event,
                           std::uint32_t samplesPerPacket)
        : recorder_(std::move(recorder)), event_(std::move(event)), samples_(samplesPerPacket) {}

    ~_AudioRecordSourceImpl() override { recorder_->stop(); }

    kit::Ref<kit::Event> getEvent() override { return event_; }

    bool readPacket(Packet& packet) override {
        // With samplesPerPacket 0 the buffer is empty and no packet is ever produced. A false read
        // ends the graph's drain loop until the event fires again.
        if (samples_.empty() || !recorder_->read(samples_.data(), samples_.size())) {
            return false;
        }
        packet = Packet{};
        packet.format = PacketFormat::AudioPcm16;
        packet.samplesPerSecond = recorder_->samplesPerSecond();
        packet.channelsCount = 1;
        // The block is copied into the packet, so samples_ can be refilled by the next read.
        packet.data = Packet::makeData(samples_.data(), samples_.size() * sizeof(std::int16_t));
        return true;
    }

private:
    kit::Ref<kit::AudioRecorder> recorder_;
    kit::Ref<kit::Event> event_;
    std::vector<std::int16_t> samples_; // read by the graph's one thread
};

} // namespace

kit::Ref<AudioRecordSource> AudioRecordSource::create(AudioRecordSourceParam param) {
    // The event is stored in param before the recorder is made from param, so the recorder and the
    // source share one event.
    if (!param.event) {
        param.event = std::make_shared<kit::Event>();
    }
    auto recorder = kit::AudioRecorder::create(param);
    // Construction failure, for example when no capture device is available, yields a null source.
    if (!recorder) {
        return nullptr;
    }
    return std::make_shared<_AudioRecordSourceImpl>(std::move(recorder), param.event, param.samplesPerPacket);
}

} // namespace kit::streamer
