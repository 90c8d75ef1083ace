#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sf_private_tag;

namespace kit {

// Mono signed 16-bit WAV files, read whole or written as audio comes.
class WavFile {
public:
    // The samples of a mono file recorded at samplesPerSecond; nullopt, with the reason in error, for a file
    // that cannot be read or has another rate or channel count.
    static std::optional<std::vector<std::int16_t>> read(const std::string& path,
                                                         std::uint32_t samplesPerSecond, std::string& error);

    // Creates (or replaces) a file to append to; null, with the reason in error, when it cannot be created.
    static std::unique_ptr<WavFile> create(const std::string& path, std::uint32_t samplesPerSecond,
                                           std::string& error);

    // The header is kept up to date after every append, so the file is playable while it grows.
    bool append(const std::int16_t* samples, std::size_t count);

    ~WavFile();
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;

private:
    explicit WavFile(sf_private_tag* file) : file_(file) {}
    sf_private_tag* file_;
};

} // namespace kit
