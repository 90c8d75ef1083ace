// PNG through libpng, held to the decode budget.

#include "platform/picturefile/PictureDecoder.h"
#include "platform/picturefile/RowDownscaler.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <png.h>

namespace platform {

namespace {

// What the library is handed: the file, the clock, the memory it holds, and why it stopped.
struct PngSession {
    const DecodeClock* clock = nullptr;
    std::string_view file;
    std::size_t read = 0;
    std::size_t readsUnchecked = 0;
    std::size_t memoryLimit = 0;
    std::size_t memoryHeld = 0;
    PictureRefusal refusal = PictureRefusal::None;
    // Kept here, not on a frame the jump leaves: the jump runs no destructor.
    char reason[256] = {};
    int warnings = 0;
    std::optional<RowDownscaler> scaler;
    std::vector<std::uint8_t> rows;
};

// The chunks nothing here shows: text, colour profiles and the rest of the ancillary ones are skipped as they
// are read, never inflated or kept. Transparency (tRNS) stays.
const png_byte kSkippedChunks[] =
    "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0"
    "sRGB\0tEXt\0tIME\0zTXt\0";
constexpr int kSkippedChunkCount = 17;

PngSession& sessionOf(png_structp png) {
    return *static_cast<PngSession*>(png_get_io_ptr(png));
}

[[noreturn]] void stop(png_structp png, PictureRefusal refusal, const char* reason) {
    PngSession& session = sessionOf(png);
    if (session.refusal == PictureRefusal::None) {
        session.refusal = refusal;
        std::snprintf(session.reason, sizeof(session.reason), "%s", reason);
    }
    png_longjmp(png, 1);
}

// The clock is read for groups of rows and reads: it costs a system call, and a picture of a million
// one-pixel rows or chunks would otherwise spend much of its time reading it.
constexpr png_uint_32 kRowsPerCheck = 256;
constexpr std::size_t kReadsPerCheck = 256;

void checkTime(png_structp png) {
    if (sessionOf(png).clock->exceeded())
        stop(png, PictureRefusal::OverTime, "its decoding passed its processor time");
}

[[noreturn]] void onError(png_structp png, png_const_charp message) {
    stop(png, PictureRefusal::Corrupt, message);
}

void onWarning(png_structp png, png_const_charp) {
    ++sessionOf(png).warnings;
}

void readData(png_structp png, png_bytep data, png_size_t length) {
    PngSession& session = sessionOf(png);
    // The library reads a chunk in three pieces, and its picture data in pieces of a few kilobytes.
    if (++session.readsUnchecked >= kReadsPerCheck) {
        session.readsUnchecked = 0;
        checkTime(png);
    }
    if (length > session.file.size() - session.read)
        stop(png, PictureRefusal::Corrupt, "the file ends early");
    std::memcpy(data, session.file.data() + session.read, length);
    session.read += length;
}

// Every allocation of the library is counted against the budget; each block carries its size before it.
constexpr std::size_t kHeader = alignof(std::max_align_t);

png_voidp allocate(png_structp png, png_alloc_size_t size) {
    auto* session = static_cast<PngSession*>(png_get_mem_ptr(png));
    if (size > session->memoryLimit - std::min(session->memoryHeld, session->memoryLimit)) {
        // The library turns the refused block into an error of its own; the budget is the reason.
        if (session->refusal == PictureRefusal::None) {
            session->refusal = PictureRefusal::OverMemory;
            std::snprintf(session->reason, sizeof(session->reason), "its decoding would pass its memory");
        }
        return nullptr;
    }
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!block)
        return nullptr;
    std::memcpy(block, &size, sizeof(size));
    session->memoryHeld += size;
    return block + kHeader;
}

void release(png_structp png, png_voidp pointer) {
    if (!pointer)
        return;
    auto* session = static_cast<PngSession*>(png_get_mem_ptr(png));
    auto* block = static_cast<unsigned char*>(pointer) - kHeader;
    png_alloc_size_t size = 0;
    std::memcpy(&size, block, sizeof(size));
    session->memoryHeld -= size;
    std::free(block);
}

// Reads the header, sets the transformations to 8-bit RGBA and decodes the rows into the scaler; every stop
// leaves through the library's jump, so nothing here holds what a destructor frees.
void decodeInto(PngSession& session, png_structp png, png_infop info, int maxWidth, int maxHeight) {
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks, kSkippedChunkCount);
    // An ancillary chunk's bad checksum is no reason to warn: it is skipped anyway.
    png_set_crc_action(png, PNG_CRC_DEFAULT, PNG_CRC_QUIET_USE);
    png_set_user_limits(png, PNG_USER_WIDTH_MAX, PNG_USER_HEIGHT_MAX);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (!fitsPictureBound(width, height))
        stop(png, PictureRefusal::TooManyPixels, "it declares more pixels than a picture may have");
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    if (rowBytes != std::size_t(width) * 4)
        stop(png, PictureRefusal::Corrupt, "its pixels do not turn into RGBA");
    const int targetWidth = std::min(int(width), std::max(maxWidth, 1));
    const int targetHeight = std::min(int(height), std::max(maxHeight, 1));
    // An interlaced picture comes in passes over the whole of it, so it is held whole for a moment; the
    // others go row by row. Both count against the budget beside what the library holds.
    const std::size_t held =
        (passes > 1 ? rowBytes * height : rowBytes) + RowDownscaler::bytesFor(targetWidth, targetHeight);
    if (session.memoryHeld + held > session.memoryLimit)
        stop(png, PictureRefusal::OverMemory, "its decoding would pass its memory");
    session.memoryLimit -= held;
    session.scaler.emplace(int(width), int(height), targetWidth, targetHeight);
    if (passes > 1) {
        session.rows.resize(rowBytes * height);
        for (int pass = 0; pass < passes; ++pass) {
            for (png_uint_32 y = 0; y < height; ++y) {
                if (y % kRowsPerCheck == 0)
                    checkTime(png);
                png_read_row(png, session.rows.data() + rowBytes * y, nullptr);
            }
        }
        for (png_uint_32 y = 0; y < height; ++y)
            session.scaler->addRow(session.rows.data() + rowBytes * y);
        return;
    }
    session.rows.resize(rowBytes);
    for (png_uint_32 y = 0; y < height; ++y) {
        if (y % kRowsPerCheck == 0)
            checkTime(png);
        png_read_row(png, session.rows.data(), nullptr);
        session.scaler->addRow(session.rows.data());
    }
}

} // namespace

DecodedPicture decodePng(std::string_view file, int maxWidth, int maxHeight, const DecodeBudget& budget,
                         const DecodeClock& clock) {
    DecodedPicture picture;
    PngSession session;
    session.clock = &clock;
    session.file = file;
    session.memoryLimit = budget.memoryBytes;
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &session, onError, onWarning, &session,
                                               allocate, release);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(&png, &info, nullptr);
        picture.refusal = PictureRefusal::OverMemory;
        picture.reason = "no memory to start its decoding";
        return picture;
    }
    png_set_read_fn(png, &session, readData);
    try {
        if (setjmp(png_jmpbuf(png)) == 0)
            decodeInto(session, png, info, maxWidth, maxHeight);
    } catch (const std::bad_alloc&) {
        // One of our own buffers, made between the library's calls.
        session.refusal = PictureRefusal::OverMemory;
        std::snprintf(session.reason, sizeof(session.reason), "no memory for its rows");
    }
    png_destroy_read_struct(&png, &info, nullptr);
    picture.warnings = session.warnings;
    if (session.refusal != PictureRefusal::None) {
        picture.refusal = session.refusal;
        picture.reason = session.reason;
    } else if (session.scaler) {
        picture.width = session.scaler->targetWidth();
        picture.height = session.scaler->targetHeight();
        picture.rgba = session.scaler->take();
    }
    return picture;
}

} // namespace platform
