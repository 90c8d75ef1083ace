/*
 * Joins capture, network and playback for the lobby's voice. start builds a send graph: recorder,
 * Opus encoder, error-correction sender and SHA-256 tagger, ending in a LiveVoiceStreamerSender
 * sink. It also builds a receive graph fed by receiveDatagram: tag check, error-correction
 * receiver and Opus decoder, ending in LiveVoiceStreamerReceiver, which queues samples per Host.
 * The player's audio thread calls onPlayAudio to mix every host's queue. sharedMutex_ guards the
 * switch and hosts; the object lock guards the graphs and player.
 */
#include "voice/LiveVoiceStreamer.h"

#include "kit/AudioDecoder.h"
#include "kit/AudioEncoder.h"
#include "kit/AudioPlayer.h"
#include "voice/AudioOpusDecodeFilter.h"
#include "voice/AudioOpusEncodeFilter.h"
#include "voice/AudioRecordSource.h"
#include "voice/DatagramErrorCorrectionReceiveFilter.h"
#include "voice/DatagramErrorCorrectionSendFilter.h"
#include "voice/DatagramHashSHA256ReceiveFilter.h"
#include "voice/DatagramHashSHA256SendFilter.h"
#include "voice/LiveVoiceStreamerReceiver.h"
#include "voice/LiveVoiceStreamerSender.h"

#include <algorithm>
#include <cstring>

using kit::streamer::Packet;
using kit::streamer::PacketFormat;

namespace {

constexpr std::uint32_t kSamplesPerSecond = 16000;
constexpr std::uint32_t kChannelsCount = 1;
// 640 samples at 16000 Hz is 40 ms.
constexpr std::uint32_t kSamplesPerPacket = 640; // 40 ms
constexpr std::uint32_t kFrameLengthMillis = 50;
constexpr std::uint32_t kBufferLengthMillis = 1000;
constexpr std::uint32_t kOpusBitsPerSecond = 16000;
constexpr std::uint32_t kRedundantCount = 3;
constexpr std::uint32_t kMaxFrameBytes = 2000;
// 1600 / 16000 Hz = 0.1 s. This is the decode filter's sample limit, and since it is under 4095,
// decoding uses the stack area.
constexpr std::uint32_t kMaxDecodedSamples = 1600; // 100 ms, the longest Opus frame decoded

// The switch carries at most 5000 bytes. Capping each Opus frame keeps the tag and four entries, each with
// its longest header (a 10-byte sequence and a 2-byte length), within that, whatever the encoder makes of a
// frame.
constexpr std::size_t kMaxSwitchPayload = 5000;
constexpr std::size_t kMaxEntryHeaderBytes = 10 + 2;
// (5000 − 32) / 4 = 1242, minus 12 gives 1230 bytes per Opus packet. Four entries of 1230 + 12
// bytes plus the 32-byte tag total exactly 5000. A length of 1230 needs two varint bytes.
constexpr std::size_t kMaxOpusPacketBytes =
    (kMaxSwitchPayload - kit::streamer::DatagramHashSHA256SendFilter::kTagBytes) / (kRedundantCount + 1) -
    kMaxEntryHeaderBytes;
// The error-correction filters accept frames up to kMaxFrameBytes, so every capped encoder output
// passes them.
static_assert(kMaxOpusPacketBytes <= kMaxFrameBytes);

} // namespace

LiveVoiceStreamer::LiveVoiceStreamer(kit::Ref<kit::AudioDevice> audioDevice)
    : audioDevice_(std::move(audioDevice)) {}

LiveVoiceStreamer::~LiveVoiceStreamer() {
    stop();
}

void LiveVoiceStreamer::setSwitch(kit::Ref<IVoiceSwitch> voiceSwitch) {
    std::lock_guard lock(sharedMutex_);
    switch_ = std::move(voiceSwitch);
}

void LiveVoiceStreamer::setMessageId(std::uint32_t messageId) {
    // Atomic and unlocked: sendDatagram reads it per datagram, so a change applies from the next
    // send.
    messageId_ = messageId;
}

void LiveVoiceStreamer::setEnabled(bool enabled) {
    enabled_ = enabled;
}

bool LiveVoiceStreamer::isEnabled() const {
    return enabled_;
}

void LiveVoiceStreamer::start() {
    stop(); // a second start must not leave the first capture thread and player running without an owner
    // Sender, receiver and player reach the streamer through this weak reference, so they never
    // keep it alive.
    const kit::WeakRef<LiveVoiceStreamer> weak = self<LiveVoiceStreamer>();

    auto sendGraph = kit::streamer::Graph::create();
    kit::streamer::AudioRecordSourceParam recordParam;
    recordParam.samplesPerSecond = kSamplesPerSecond;
    recordParam.channelsCount = kChannelsCount;
    recordParam.frameLengthMillis = kFrameLengthMillis;
    recordParam.bufferLengthMillis = kBufferLengthMillis;
    recordParam.autoStart = true;
    recordParam.device = audioDevice_;
    recordParam.samplesPerPacket = kSamplesPerPacket;
    // create returns null when no recorder can be made. The send graph then has no source, and its
    // start later makes no thread.
    sendGraph->setSource(kit::streamer::AudioRecordSource::create(recordParam));
    sendGraph->setSink(std::make_shared<LiveVoiceStreamerSender>(weak));
    sendGraph->addFilter(std::make_shared<kit::streamer::AudioOpusEncodeFilter>(
        kit::AudioEncoder::create(kSamplesPerSecond, kChannelsCount, kOpusBitsPerSecond,
                                  kit::AudioEncoder::Application::VoIP, kMaxOpusPacketBytes)));
    sendGraph->addFilter(
        std::make_shared<kit::streamer::DatagramErrorCorrectionSendFilter>(kRedundantCount, kMaxFrameBytes));
    sendGraph->addFilter(std::make_shared<kit::streamer::DatagramHashSHA256SendFilter>());

    // Without a source the receive graph has no thread: receiveDatagram drives it.
    auto receiveGraph = kit::streamer::Graph::create();
    receiveGraph->setSink(std::make_shared<LiveVoiceStreamerReceiver>(weak));
    receiveGraph->addFilter(std::make_shared<kit::streamer::DatagramHashSHA256ReceiveFilter>());
    receiveGraph->addFilter(
        std::make_shared<kit::streamer::DatagramErrorCorrectionReceiveFilter>(kMaxFrameBytes));
    receiveGraph->addFilter(std::make_shared<kit::streamer::AudioOpusDecodeFilter>(
        kit::AudioDecoder::create(kSamplesPerSecond, kChannelsCount), kMaxDecodedSamples));

    // With no player the buffer stays null: datagrams are still decoded into host queues, but
    // onPlayAudio is never driven by this streamer's player.
    kit::Ref<kit::AudioPlayerBuffer> playerBuffer;
    if (auto player = kit::AudioPlayer::create(audioDevice_)) {
        kit::AudioPlayerBufferParam playerParam;
        playerParam.samplesPerSecond = kSamplesPerSecond;
        playerParam.channelsCount = kChannelsCount;
        playerParam.bufferLengthMillis = kBufferLengthMillis;
        playerParam.frameLengthMillis = kFrameLengthMillis;
        playerParam.autoStart = true;
        playerParam.listener = this;
        playerParam.listenerRef = weak;
        playerBuffer = player->createBuffer(playerParam);
    }

    // The graphs are built without the lock and only swapped in under it, so receiveDatagram never
    // sees a half-built receive graph.
    auto guard = lock();
    sendGraph_ = std::move(sendGraph);
    receiveGraph_ = std::move(receiveGraph);
    playerBuffer_ = std::move(playerBuffer);
    sendGraph_->start(); // no thread without a microphone: then nothing is sent
}

void LiveVoiceStreamer::stop() {
    // Each member is checked first, so stop before start or a second stop does nothing.
    auto guard = lock();
    if (playerBuffer_) {
        playerBuffer_->stop();
        playerBuffer_.reset();
    }
    if (sendGraph_) {
        sendGraph_->release();
        sendGraph_.reset();
    }
    if (receiveGraph_) {
        receiveGraph_->release();
        receiveGraph_.reset();
    }
}

void LiveVoiceStreamer::receiveDatagram(const std::string& sender, const std::uint8_t* data,
                                        std::uint32_t size) {
    // Cheap exit before taking the lock; the check is repeated under it below.
    if (!enabled_) {
        return;
    }
    auto guard = lock();
    // Checked under the lock: stop may have dropped the graph since. A datagram of a sender that is no host
    // would be dropped after decoding; it goes now, before it can make state in the filters.
    if (!enabled_ || !receiveGraph_ || !getHost(sender)) {
        return;
    }
    Packet datagram;
    datagram.format = PacketFormat::Raw;
    datagram.sender = sender;
    datagram.data = Packet::makeData(data, size);
    // The pass runs under the object lock. This serialises datagrams from concurrent callers
    // through the stateful receive filters and keeps stop from releasing the graph mid-pass.
    receiveGraph_->processPacket(datagram);
}

void LiveVoiceStreamer::addHost(const std::string& hostName) {
    std::lock_guard lock(sharedMutex_);
    hosts_.try_emplace(hostName, std::make_shared<Host>());
}

void LiveVoiceStreamer::removeHost(const std::string& hostName) {
    std::lock_guard lock(sharedMutex_);
    // A mixer pass that already copied this host's reference still plays it once more.
    hosts_.erase(hostName);
}

kit::Ref<LiveVoiceStreamer::Host> LiveVoiceStreamer::getHost(const std::string& hostName) const {
    std::lock_guard lock(sharedMutex_);
    const auto found = hosts_.find(hostName);
    return found == hosts_.end() ? nullptr : found->second;
}

bool LiveVoiceStreamer::sendDatagram(const Packet& datagram) {
    if (!enabled_) {
        return false;
    }
    kit::Ref<IVoiceSwitch> voiceSwitch;
    std::vector<std::string> hostNames;
    {
        // The switch and host names are copied under the lock, and sending happens after it is
        // released, so a slow switch blocks neither the mixer nor host changes.
        std::lock_guard lock(sharedMutex_);
        voiceSwitch = switch_;
        hostNames.reserve(hosts_.size());
        for (const auto& entry : hosts_) {
            hostNames.push_back(entry.first);
        }
    }
    if (!voiceSwitch) {
        return false;
    }
    // Each sendMessage result is ignored. True only means a switch was set, not that any host
    // received the datagram.
    for (const auto& hostName : hostNames) {
        voiceSwitch->sendMessage(hostName, messageId_, datagram.bytes(),
                                 static_cast<std::uint32_t>(datagram.size()),
                                 kit::P2PSwitchSendMode::DirectOrRelay);
    }
    return true;
}

void LiveVoiceStreamer::queueSamples(const Packet& samples) {
    if (auto host = getHost(samples.sender)) {
        // A trailing odd byte is ignored: 1281 bytes give 640 samples. Samples from an unknown
        // sender are discarded.
        std::vector<std::int16_t> values(samples.size() / 2);
        std::memcpy(values.data(), samples.bytes(), values.size() * 2);
        host->queue.push(values.data(), values.size());
    }
}

// Every host is heard at half amplitude; a host whose queue runs short holds its last sample for the whole
// request instead of falling silent.
void LiveVoiceStreamer::onPlayAudio(kit::AudioPlayerBuffer* buffer, std::size_t samplesCount) {
    // A zero request writes nothing to the buffer.
    if (samplesCount == 0) {
        return;
    }
    // Host references are copied under sharedMutex_ and the queues are popped outside it. The
    // copies keep removed hosts alive until the end of this call.
    mixHosts_.clear();
    {
        std::lock_guard lock(sharedMutex_);
        for (const auto& entry : hosts_) {
            mixHosts_.push_back(entry.second);
        }
    }
    mixSum_.assign(samplesCount, 0);
    mixSamples_.resize(samplesCount);
    for (const auto& host : mixHosts_) {
        // When pop reports failure, the host's last sample stands in for every position: a
        // lastSample of 1000 adds 500 to each sum.
        if (host->queue.pop(mixSamples_.data(), samplesCount)) {
            for (std::size_t i = 0; i < samplesCount; ++i) {
                // Halving before summing keeps two full-scale hosts within range (16383 + 16383 =
                // 32766); three or more can overflow and are clamped below. Division truncates
                // toward zero: −3 / 2 = −1.
                mixSum_[i] += mixSamples_[i] / 2;
            }
            host->lastSample = mixSamples_[samplesCount - 1];
        } else {
            const std::int32_t held = host->lastSample / 2;
            for (auto& sum : mixSum_) {
                sum += held;
            }
        }
    }
    for (std::size_t i = 0; i < samplesCount; ++i) {
        // With no hosts the output is silence.
        mixSamples_[i] =
            mixHosts_.empty() ? 0 : static_cast<std::int16_t>(std::clamp(mixSum_[i], -32768, 32767));
    }
    // Dropping the references here keeps removed hosts from living on between calls.
    mixHosts_.clear();
    buffer->write(mixSamples_.data(), samplesCount);
}
