#pragma once

#include "support/SpeechSamples.h"

#include <string>
#include <vector>

// How well what one player heard matches the speech the other said: the heard recording runs from when the
// listener's lobby started playing, so the speech is found in it first (by its loudness, then sample by
// sample), and then each 200 ms window of said speech is compared on its own, as a lost frame shifts what
// follows it.
struct HeardSpeech {
    static constexpr std::size_t kWindow = 3200; // 200 ms at 16 kHz

    // One correlation per voiced window of the speech, in order.
    std::vector<double> windows;
    std::size_t heardSamples = 0;
    // Where the speech starts in the recording, in samples.
    long offset = 0;

    static HeardSpeech compare(const testsupport::Samples& said, const testsupport::Samples& heard);
    // The share of voiced windows that correlate at least `threshold`.
    double shareAtLeast(double threshold) const;
    double lowest() const;
};

// The samples of a 16-bit WAV recording up to where it ends on disk, whatever its header says: a recording
// still being written (or left by a program that ended without closing it) has no final length yet.
testsupport::Samples recordedSamples(const std::string& path);
