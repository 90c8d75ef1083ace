// Voice datagrams from peers: the tag check, the unpacking of numbered frames and Opus decoding must take any
// bytes without reading past them. The input is used twice: as it is, and with a valid tag in front, so that
// the frame parser and the decoder behind the tag check see arbitrary bodies too.
#include "kit/AudioDecoder.h"
#include "kit/Sha256.h"
#include "voice/AudioOpusDecodeFilter.h"
#include "voice/DatagramErrorCorrectionReceiveFilter.h"
#include "voice/DatagramHashSHA256ReceiveFilter.h"
#include "voice/Graph.h"

#include <cstdint>
#include <vector>

namespace {

class DiscardSink : public kit::streamer::Sink {
public:
    bool writePacket(const kit::streamer::Packet&) override { return true; }
};

kit::Ref<kit::streamer::Graph> receiveGraph() {
    auto graph = kit::streamer::Graph::create();
    graph->setSink(std::make_shared<DiscardSink>());
    graph->addFilter(std::make_shared<kit::streamer::DatagramHashSHA256ReceiveFilter>());
    graph->addFilter(std::make_shared<kit::streamer::DatagramErrorCorrectionReceiveFilter>(2000));
    graph->addFilter(
        std::make_shared<kit::streamer::AudioOpusDecodeFilter>(kit::AudioDecoder::create(16000, 1), 1600));
    return graph;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto graph = receiveGraph();
    kit::streamer::Packet datagram;
    datagram.sender = size > 0 && data[0] % 2 ? "alice" : "bob";
    datagram.data = kit::streamer::Packet::makeData(data, size);
    graph->processPacket(datagram);

    const kit::Sha256Digest tag = kit::sha256({data, size});
    std::vector<std::uint8_t> tagged(tag.begin(), tag.end());
    tagged.insert(tagged.end(), data, data + size);
    datagram.data = kit::streamer::Packet::makeData(std::move(tagged));
    graph->processPacket(datagram);
    return 0;
}
