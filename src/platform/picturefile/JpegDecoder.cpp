// JPEG through libjpeg-turbo, held to the decode budget.

#include "platform/picturefile/PictureDecoder.h"
#include "platform/picturefile/RowDownscaler.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>
#include <new>
#include <optional>

namespace platform {

namespace {

// What the library is handed through its error manager: where to go on an error, and why it stopped.
struct JpegSession {
    jpeg_error_mgr error{};
    jpeg_source_mgr source{};
    jpeg_progress_mgr progress{};
    std::jmp_buf stop{};
    const DecodeClock* clock = nullptr;
    std::string_view file;
    std::size_t fed = 0;
    PictureRefusal refusal = PictureRefusal::None;
    // Kept here, not on a frame the jump leaves: the jump runs no destructor.
    char reason[JMSG_LENGTH_MAX] = {};
    int warnings = 0;
    std::optional<RowDownscaler> scaler;
    std::vector<std::uint8_t> row;
};

// The file goes to the decoder in pieces of this size, so that the time is checked while markers and scans
// are read, however many of them the file holds.
constexpr std::size_t kFeedBytes = 16 * 1024;
const JOCTET kEndOfImage[] = {0xFF, JPEG_EOI};

JpegSession& sessionOf(j_common_ptr info) {
    return *reinterpret_cast<JpegSession*>(info->client_data);
}

[[noreturn]] void stop(j_common_ptr info, PictureRefusal refusal, const char* reason) {
    JpegSession& session = sessionOf(info);
    session.refusal = refusal;
    std::snprintf(session.reason, sizeof(session.reason), "%s", reason);
    std::longjmp(session.stop, 1);
}

void checkTime(j_common_ptr info) {
    if (sessionOf(info).clock->exceeded())
        stop(info, PictureRefusal::OverTime, "its decoding passed its processor time");
}

[[noreturn]] void onError(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX] = {};
    info->err->format_message(info, text);
    // Past its memory the decoder asks for a backing store, which it does not have.
    const bool memory =
        info->err->msg_code == JERR_NO_BACKING_STORE || info->err->msg_code == JERR_OUT_OF_MEMORY;
    stop(info, memory ? PictureRefusal::OverMemory : PictureRefusal::Corrupt, text);
}

void onMessage(j_common_ptr info, int level) {
    if (level < 0)
        ++sessionOf(info).warnings;
}

void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

boolean fillInput(j_decompress_ptr info) {
    JpegSession& session = sessionOf(reinterpret_cast<j_common_ptr>(info));
    checkTime(reinterpret_cast<j_common_ptr>(info));
    if (session.fed >= session.file.size()) {
        // A file cut short ends as if its end came: the library shows what it has.
        ++session.warnings;
        info->src->next_input_byte = kEndOfImage;
        info->src->bytes_in_buffer = sizeof(kEndOfImage);
        return TRUE;
    }
    const std::size_t piece = std::min(kFeedBytes, session.file.size() - session.fed);
    info->src->next_input_byte = reinterpret_cast<const JOCTET*>(session.file.data() + session.fed);
    info->src->bytes_in_buffer = piece;
    session.fed += piece;
    return TRUE;
}

void skipInput(j_decompress_ptr info, long count) {
    if (count <= 0)
        return;
    JpegSession& session = sessionOf(reinterpret_cast<j_common_ptr>(info));
    std::size_t left = std::size_t(count);
    while (left > info->src->bytes_in_buffer) {
        left -= info->src->bytes_in_buffer;
        info->src->bytes_in_buffer = 0;
        if (session.fed >= session.file.size()) {
            fillInput(info);
            return;
        }
        fillInput(info);
    }
    info->src->next_input_byte += left;
    info->src->bytes_in_buffer -= left;
}

void onProgress(j_common_ptr info) {
    checkTime(info);
}

// The smallest scale of the decoder's own (1/8 to 1) that still gives at least the target.
void chooseScale(jpeg_decompress_struct& info, int targetWidth, int targetHeight) {
    info.scale_num = 1;
    for (unsigned denominator : {8u, 4u, 2u, 1u}) {
        const auto scaled = [&](JDIMENSION side) { return (side + denominator - 1) / denominator; };
        if (denominator == 1 || (scaled(info.image_width) >= JDIMENSION(targetWidth) &&
                                 scaled(info.image_height) >= JDIMENSION(targetHeight))) {
            info.scale_denom = denominator;
            return;
        }
    }
}

// CMYK as the library gives it: Adobe's files store the inks inverted, which is the usual kind.
void cmykToRgba(std::uint8_t* row, JDIMENSION width, bool inverted) {
    for (JDIMENSION x = 0; x < width; ++x) {
        std::uint8_t* pixel = row + std::size_t(x) * 4;
        const unsigned k = inverted ? pixel[3] : 255u - pixel[3];
        for (int channel = 0; channel < 3; ++channel) {
            const unsigned ink = inverted ? pixel[channel] : 255u - pixel[channel];
            pixel[channel] = std::uint8_t(ink * k / 255u);
        }
        pixel[3] = 255;
    }
}

// Runs the decode; any stop of the library's or the budget's leaves it through the session's jump, so nothing
// here holds what a destructor frees.
void decodeInto(JpegSession& session, jpeg_decompress_struct& info, int maxWidth, int maxHeight,
                const DecodeBudget& budget) {
    jpeg_read_header(&info, TRUE);
    if (!fitsPictureBound(info.image_width, info.image_height))
        stop(reinterpret_cast<j_common_ptr>(&info), PictureRefusal::TooManyPixels,
             "it declares more pixels than a picture may have");
    const int targetWidth = std::min(int(info.image_width), std::max(maxWidth, 1));
    const int targetHeight = std::min(int(info.image_height), std::max(maxHeight, 1));
    chooseScale(info, targetWidth, targetHeight);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_calc_output_dimensions(&info);
    const std::size_t rowBytes = std::size_t(info.output_width) * 4;
    const std::size_t ours = RowDownscaler::bytesFor(targetWidth, targetHeight) + rowBytes;
    if (ours >= budget.memoryBytes)
        stop(reinterpret_cast<j_common_ptr>(&info), PictureRefusal::OverMemory,
             "its decoding would pass its memory");
    // What the library holds (its rows, and the coefficients a progressive picture keeps) is counted against
    // what is left once it has made its buffers; past it the library stops.
    info.mem->max_memory_to_use = long(budget.memoryBytes - ours);
    jpeg_start_decompress(&info);
    session.scaler.emplace(int(info.output_width), int(info.output_height), targetWidth, targetHeight);
    session.row.resize(rowBytes);
    while (info.output_scanline < info.output_height) {
        checkTime(reinterpret_cast<j_common_ptr>(&info));
        JSAMPROW rows[] = {session.row.data()};
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            break;
        if (cmyk)
            cmykToRgba(session.row.data(), info.output_width, info.saw_Adobe_marker);
        session.scaler->addRow(session.row.data());
    }
}

} // namespace

DecodedPicture decodeJpeg(std::string_view file, int maxWidth, int maxHeight, const DecodeBudget& budget,
                          const DecodeClock& clock) {
    DecodedPicture picture;
    JpegSession session;
    session.clock = &clock;
    session.file = file;
    jpeg_decompress_struct info{};
    info.err = jpeg_std_error(&session.error);
    session.error.error_exit = onError;
    session.error.emit_message = onMessage;
    session.error.output_message = [](j_common_ptr) {};
    info.client_data = &session;
    // Nothing the library allocated outlives the jump: it is all freed with the decompressor.
    if (setjmp(session.stop) == 0) {
        jpeg_create_decompress(&info);
        session.source.init_source = initSource;
        session.source.fill_input_buffer = fillInput;
        session.source.skip_input_data = skipInput;
        session.source.resync_to_restart = jpeg_resync_to_restart;
        session.source.term_source = termSource;
        info.src = &session.source;
        session.progress.progress_monitor = onProgress;
        info.progress = &session.progress;
        try {
            decodeInto(session, info, maxWidth, maxHeight, budget);
        } catch (const std::bad_alloc&) {
            // One of our own buffers, made between the library's calls.
            session.refusal = PictureRefusal::OverMemory;
            std::snprintf(session.reason, sizeof(session.reason), "no memory for its rows");
        }
    }
    jpeg_destroy_decompress(&info);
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
