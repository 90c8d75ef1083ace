/*
 * Decodes a picture from outside in two steps: checkPictureFile refuses it by its structure and
 * declared size before any decoder runs, and only a file that passes goes to the JPEG or PNG
 * decoder, with the budget and a clock made at the start.
 */
#include "platform/picturefile/PictureDecoder.h"

namespace platform {

DecodedPicture decodePictureFile(std::string_view file, int maxWidth, int maxHeight,
                                 const DecodeBudget& budget) {
    const DecodeClock clock(budget.processorTime);
    const PictureFileCheck check = checkPictureFile(file);
    // A refused file comes back with its refusal and its text only: no size and no pixels.
    if (check.refusal != PictureRefusal::None) {
        DecodedPicture refused;
        refused.refusal = check.refusal;
        refused.reason = refusalText(check.refusal);
        return refused;
    }
    // The check picks the format, so a file that passed is either a JPEG or a PNG.
    return check.format == PictureFormat::Jpeg ? decodeJpeg(file, maxWidth, maxHeight, budget, clock)
                                               : decodePng(file, maxWidth, maxHeight, budget, clock);
}

const char* refusalText(PictureRefusal refusal) {
    switch (refusal) {
    case PictureRefusal::None:
        return "none";
    case PictureRefusal::UnknownFormat:
        return "it is neither a JPEG nor a PNG";
    case PictureRefusal::Unreadable:
        return "its structure cannot be read";
    case PictureRefusal::SizeNotDeclared:
        return "it does not declare its size before its pixels";
    case PictureRefusal::TooManyPixels:
        return "it declares more pixels than a picture may have";
    case PictureRefusal::TooManyScans:
        return "it has more scans than an encoder writes";
    case PictureRefusal::TooManyBlocks:
        return "its decoder would hold more than a full colour picture at the bound";
    case PictureRefusal::TooMuchData:
        return "its picture data holds more than its pixels";
    case PictureRefusal::Corrupt:
        return "its decoder stopped at an error";
    case PictureRefusal::OverTime:
        return "its decoding passed its processor time";
    case PictureRefusal::OverMemory:
        return "its decoding would pass its memory";
    }
    // Reached only for a value outside the enumeration, such as one cast from an integer.
    return "unknown";
}

} // namespace platform
