#include "HeardSpeech.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr std::size_t kBlock = 160;      // 10 ms: the loudness envelope's step
constexpr long kFineSearch = 2 * kBlock; // samples around the envelope's match
constexpr long kWindowSearch = 1600;     // samples (100 ms) a window may have moved by lost or late frames
constexpr double kVoicedRms = 1000;      // quieter windows are pauses, with nothing to compare

testsupport::Samples envelope(const testsupport::Samples& samples) {
    testsupport::Samples blocks;
    for (std::size_t from = 0; from + kBlock <= samples.size(); from += kBlock) {
        long sum = 0;
        for (std::size_t i = from; i < from + kBlock; ++i)
            sum += std::abs(long(samples[i]));
        blocks.push_back(std::int16_t(sum / long(kBlock)));
    }
    return blocks;
}

} // namespace

HeardSpeech HeardSpeech::compare(const testsupport::Samples& said, const testsupport::Samples& heard) {
    HeardSpeech result;
    result.heardSamples = heard.size();
    const testsupport::Samples saidEnvelope = envelope(said), heardEnvelope = envelope(heard);
    if (saidEnvelope.empty() || heardEnvelope.size() < saidEnvelope.size())
        return result;
    const long blocks = testsupport::bestLag(saidEnvelope, heardEnvelope, 0, saidEnvelope.size(), 0,
                                             long(heardEnvelope.size() - saidEnvelope.size()));
    const long start = blocks * long(kBlock);
    const long offset =
        testsupport::bestLag(said, heard, 0, said.size(), start - kFineSearch, start + kFineSearch);
    result.offset = offset;
    for (std::size_t from = 0; from + kWindow <= said.size(); from += kWindow) {
        double energy = 0;
        for (std::size_t i = from; i < from + kWindow; ++i)
            energy += double(said[i]) * said[i];
        if (std::sqrt(energy / kWindow) < kVoicedRms)
            continue;
        const long lag =
            testsupport::bestLag(said, heard, from, kWindow, offset - kWindowSearch, offset + kWindowSearch);
        result.windows.push_back(testsupport::correlation(said, heard, from, kWindow, lag));
    }
    return result;
}

double HeardSpeech::shareAtLeast(double threshold) const {
    if (windows.empty())
        return 0;
    return double(std::count_if(windows.begin(), windows.end(), [&](double c) { return c >= threshold; })) /
           double(windows.size());
}

double HeardSpeech::lowest() const {
    return windows.empty() ? 0 : *std::min_element(windows.begin(), windows.end());
}

testsupport::Samples recordedSamples(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t data = bytes.find("data");
    testsupport::Samples samples;
    if (data == std::string::npos)
        return samples;
    const std::size_t first = data + 8; // the tag and the chunk's length
    samples.resize((bytes.size() - std::min(first, bytes.size())) / 2);
    std::memcpy(samples.data(), bytes.data() + first, samples.size() * 2);
    return samples;
}
