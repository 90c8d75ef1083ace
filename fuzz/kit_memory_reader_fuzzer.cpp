// Reads every item kind of the byte serialisation from arbitrary bytes: nothing may read past the buffer,
// shift past 63 bits or allocate from a count the data does not back.
#include "kit/MemoryReader.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    kit::MemoryReader reader(data + 1, size - 1);
    std::uint8_t u8;
    std::uint32_t u32;
    std::uint64_t u64;
    std::string text;
    kit::Time time;
    // The first byte picks the order of reads so the fuzzer explores mixes of items.
    for (unsigned step = data[0]; !reader.failed() && !reader.atEnd(); step = step * 5 + 1) {
        switch (step % 6) {
        case 0: reader.readU8(u8); break;
        case 1: reader.readU32(u32); break;
        case 2: reader.readU64(u64); break;
        case 3: reader.readVarUInt(u64); break;
        case 4: reader.readString(text, step % 2 ? 64 : kit::MemoryReader::kNoLimit); break;
        case 5: reader.readTime(time); break;
        }
    }
    return 0;
}
