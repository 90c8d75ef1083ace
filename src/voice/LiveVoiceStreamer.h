#pragma once

#include "kit/AudioDevice.h"
#include "kit/AudioPlayerBuffer.h"
#include "kit/IAudioPlayerBufferListener.h"
#include "kit/LoopQueue.h"
#include "kit/Ref.h"
#include "voice/Graph.h"
#include "voice/IVoiceSwitch.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// The lobby's live voice. While started it captures the microphone in 40 ms Opus frames, wraps them into
// voice datagrams and sends each to every host; it decodes the datagrams the switch hands it into one queue
// per host and mixes all hosts into the speaker. Hold it by kit::Ref: its graphs and player reach it by weak
// reference.
class LiveVoiceStreamer : public kit::Object, public kit::IAudioPlayerBufferListener {
public:
    // One lobby peer: its decoded samples waiting for the speaker.
    class Host : public kit::Referable {
    public:
        static constexpr std::size_t kQueueSamples = 16000; // one second at 16000 Hz

        kit::LoopQueue<std::int16_t> queue{kQueueSamples};
        std::int16_t lastSample = 0; // the last sample played; only the mixer touches it
    };

    // audioDevice null: the machine's sound device.
    explicit LiveVoiceStreamer(kit::Ref<kit::AudioDevice> audioDevice = nullptr);
    ~LiveVoiceStreamer() override;

    void setSwitch(kit::Ref<IVoiceSwitch> voiceSwitch);
    void setMessageId(std::uint32_t messageId);
    // Cleared before stop and set after start: sending and receiving stop at once when it is cleared.
    void setEnabled(bool enabled);
    bool isEnabled() const;

    // Builds and starts capture, sending, receiving and playback; when already started, stops first.
    void start();
    // Stops playback and capture (waiting for the capture thread) and drops the graphs.
    void stop();

    // A voice datagram from the switch, on its receive thread.
    void receiveDatagram(const std::string& sender, const std::uint8_t* data, std::uint32_t size);

    // An existing host keeps its queued samples.
    void addHost(const std::string& hostName);
    void removeHost(const std::string& hostName);
    kit::Ref<Host> getHost(const std::string& hostName) const;

    // The mixer, on the player's audio thread.
    void onPlayAudio(kit::AudioPlayerBuffer* buffer, std::size_t samplesCount) override;

private:
    friend class LiveVoiceStreamerSender;
    friend class LiveVoiceStreamerReceiver;

    bool sendDatagram(const kit::streamer::Packet& datagram);
    void queueSamples(const kit::streamer::Packet& samples);

    const kit::Ref<kit::AudioDevice> audioDevice_;
    std::atomic<bool> enabled_{true};
    std::atomic<std::uint32_t> messageId_{0};

    // Taken by the send, receive and audio threads for single reads and writes; never held while waiting.
    mutable std::mutex sharedMutex_;
    kit::Ref<IVoiceSwitch> switch_;
    std::unordered_map<std::string, kit::Ref<Host>> hosts_;

    // Guarded by the object lock.
    kit::Ref<kit::streamer::Graph> sendGraph_;
    kit::Ref<kit::streamer::Graph> receiveGraph_;
    kit::Ref<kit::AudioPlayerBuffer> playerBuffer_;

    // The mixer's working areas, used only on the audio thread; they grow to the largest request and stay.
    std::vector<kit::Ref<Host>> mixHosts_;
    std::vector<std::int32_t> mixSum_;
    std::vector<std::int16_t> mixSamples_;
};
