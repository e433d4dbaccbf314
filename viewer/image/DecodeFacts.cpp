/*
 * Lets a decoder's partial record be merged into another without erasing fields the decoder never
 * wrote. Unwritten marks the numbers with kUnset and TakeWritten skips that mark, so a new number
 * has to be added to both lists.
 */
#include "DecodeFacts.h"

#include <cstring>
#include <initializer_list>

namespace brivel {

DecodeFacts DecodeFacts::Unwritten() {
    DecodeFacts facts;
    for (int* field : {&facts.hasAlpha, &facts.nativeDecode, &facts.vectorSource, &facts.jpegColourSpace,
                       &facts.jpegProgressive, &facts.pngColourType, &facts.pngBitDepth,
                       &facts.gifColourResolution, &facts.webpHasAlpha, &facts.webpLossless})
        *field = kUnset;
    return facts;
}

void DecodeFacts::TakeWritten(const DecodeFacts& written) {
    // A written 0 still replaces the target; only -1 leaves it alone.
    auto take = [](int& target, int value) {
        if (value != kUnset) target = value;
    };
    take(hasAlpha, written.hasAlpha);
    take(nativeDecode, written.nativeDecode);
    take(vectorSource, written.vectorSource);
    take(jpegColourSpace, written.jpegColourSpace);
    take(jpegProgressive, written.jpegProgressive);
    take(pngColourType, written.pngColourType);
    take(pngBitDepth, written.pngBitDepth);
    take(gifColourResolution, written.gifColourResolution);
    take(webpHasAlpha, written.webpHasAlpha);
    take(webpLossless, written.webpLossless);
    // The text has no kUnset; an empty first byte marks it as unwritten.
    if (written.gifVersion[0] != 0) std::memcpy(gifVersion, written.gifVersion, sizeof gifVersion);
}

}  // namespace brivel
