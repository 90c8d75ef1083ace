#pragma once

#include "kit/WavFile.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Real speech for voice tests, made with espeak-ng and sox, and the measures that compare what one side said
// with what the other heard.
namespace testsupport {

using Samples = std::vector<std::int16_t>;

// Runs a shell command; gives what it printed.
inline std::string runCommand(const std::string& command) {
    std::string output;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
    if (!pipe)
        return output;
    std::array<char, 512> chunk{};
    while (fgets(chunk.data(), chunk.size(), pipe.get()))
        output += chunk.data();
    return output;
}

// "The quick brown fox..." spoken at 16000 Hz, mono, 16 bits, as `folder`/speech.wav; empty when espeak-ng or
// sox is missing.
inline Samples speech(const std::string& folder, std::string& error) {
    const std::string spoken = folder + "/spoken.wav";
    const std::string converted = folder + "/speech.wav";
    runCommand("espeak-ng -w '" + spoken + "' 'The quick brown fox jumps over the lazy dog.'");
    runCommand("sox '" + spoken + "' -r 16000 -c 1 -b 16 '" + converted + "'");
    auto samples = kit::WavFile::read(converted, 16000, error);
    return samples ? *samples : Samples{};
}

// The normalised correlation of said[from, from + count) with heard shifted by lag samples.
inline double correlation(const Samples& said, const Samples& heard, std::size_t from, std::size_t count,
                          long lag) {
    double dot = 0, saidEnergy = 0, heardEnergy = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        const long j = static_cast<long>(i) + lag;
        const double x = said[i];
        const double y =
            j >= 0 && j < static_cast<long>(heard.size()) ? heard[static_cast<std::size_t>(j)] : 0;
        dot += x * y;
        saidEnergy += x * x;
        heardEnergy += y * y;
    }
    return saidEnergy > 0 && heardEnergy > 0 ? dot / std::sqrt(saidEnergy * heardEnergy) : 0;
}

// The lag in [low, high] at which heard matches said[from, from + count) best.
inline long bestLag(const Samples& said, const Samples& heard, std::size_t from, std::size_t count, long low,
                    long high) {
    long best = low;
    double bestValue = -2;
    for (long lag = low; lag <= high; ++lag) {
        const double value = correlation(said, heard, from, count, lag);
        if (value > bestValue) {
            bestValue = value;
            best = lag;
        }
    }
    return best;
}

} // namespace testsupport
