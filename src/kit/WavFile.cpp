/*
 * Reads and writes mono 16-bit WAV files through libsndfile. read accepts only a file with one
 * channel at the requested rate and loads all of it. create opens a new file that refreshes its
 * header as it is written, and append writes sample frames to it.
 */
#include "kit/WavFile.h"

#include <sndfile.h>

namespace kit {

std::optional<std::vector<std::int16_t>> WavFile::read(const std::string& path,
                                                       std::uint32_t samplesPerSecond, std::string& error) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        // With a null handle, sf_strerror reports why the open failed.
        error = "Can not read " + path + ": " + sf_strerror(nullptr);
        return std::nullopt;
    }
    std::optional<std::vector<std::int16_t>> samples;
    if (info.channels != 1 || info.samplerate != static_cast<int>(samplesPerSecond)) {
        error = path + " is not a mono " + std::to_string(samplesPerSecond) +
                " Hz file; convert it with: sox " + path + " -r " + std::to_string(samplesPerSecond) +
                " -c 1 -b 16 converted.wav";
    } else {
        // The vector is sized from the frame count in the header, then cut to the number of frames
        // actually read. A short read therefore gives fewer samples instead of trailing zeros.
        samples.emplace(static_cast<std::size_t>(info.frames));
        samples->resize(static_cast<std::size_t>(sf_readf_short(file, samples->data(), info.frames)));
    }
    sf_close(file);
    return samples;
}

std::unique_ptr<WavFile> WavFile::create(const std::string& path, std::uint32_t samplesPerSecond,
                                         std::string& error) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(samplesPerSecond);
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        error = "Can not write " + path + ": " + sf_strerror(nullptr);
        return nullptr;
    }
    sf_command(file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    return std::unique_ptr<WavFile>(new WavFile(file));
}

bool WavFile::append(const std::int16_t* samples, std::size_t count) {
    // Succeeds only when every frame was written.
    return sf_writef_short(file_, samples, static_cast<sf_count_t>(count)) == static_cast<sf_count_t>(count);
}

WavFile::~WavFile() {
    sf_close(file_);
}

} // namespace kit
