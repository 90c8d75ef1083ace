// Reads arbitrary bytes as a WAV file of recorded speech, as the voice tests and the file audio device do.
#include "kit/WavFile.h"

#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An anonymous in-memory file: the reader takes a path.
    static const int fd = memfd_create("wav", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return 0;
    std::string error;
    kit::WavFile::read("/proc/self/fd/" + std::to_string(fd), 16000, error);
    return 0;
}
