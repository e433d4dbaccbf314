/*
 * Lays out the information overlay as text with pixel positions, purely from the facts passed in.
 * OverlayLines joins two halves: the detail column, whose y grows from 40 as lines are added, and
 * the name line, placed on its own from the drawn size. The halves can meet on a small image, so
 * the name's final y is settled only once the details are known.
 */
#include "OverlayText.h"

#include <algorithm>
#include <cstdio>

namespace brivel {
namespace {

// Text is cut at 159 characters. snprintf goes by the pattern alone, so each value must have the
// type the pattern names; hence the casts to unsigned for %u.
std::string Format(const char* pattern, auto... values) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// The compression ratio line: file size against the raw pixel bytes.
std::string RatioLine(std::uint64_t size, int width, int height, int bytesPerPixel) {
    // Starting in double keeps the product from overflowing int. 300000 bytes for 1000 x 500 at 3
    // bytes give 300000 * 100 / 1500000, "R: 20.0%".
    const double raw = static_cast<double>(width) * height * bytesPerPixel;
    return Format("R: %.1f%%", static_cast<double>(size) * 100.0 / raw);
}

}  // namespace

OverlayLine NameLine(const OverlayFacts& f) {
    std::string name = f.path;
    if (!f.spansSeveralFolders) {
        const auto slash = name.find_last_of('/');
        if (slash != std::string::npos) name = name.substr(slash + 1);
    }
    const long long characters = static_cast<long long>(name.size());
    // Centres the name at 14 pixels per byte: 10 bytes in a width of 800 with x0 at 0 start at
    // 330.
    long long x = f.x0 + (f.drawWidth - 14 * characters) / 2;
    // Twice y0 adds the margins above and below a centred image: height 600 at y0 200 gives 600 +
    // 400 - 40 = 960.
    long long y = f.fullscreen ? f.drawHeight + 2LL * f.y0 - 40 : f.drawHeight - 40LL;
    x = std::max(x, 120LL);
    y = std::max(y, 120LL);
    return {static_cast<int>(std::min(x, 1LL << 30)), static_cast<int>(std::min(y, 1LL << 30)), name};
}

std::vector<OverlayLine> DetailLines(const OverlayFacts& f) {
    std::vector<OverlayLine> lines;
    int y = 40;
    auto add = [&](std::string text) {
        lines.push_back({20, y, std::move(text)});
        y += kOverlayLineSpacing;
    };
    if (f.listCount >= 2) add(Format("#: %u/%u", static_cast<unsigned>(f.listIndex), static_cast<unsigned>(f.listCount)));
    add(Format("W: %u", static_cast<unsigned>(f.width)));
    add(Format("H: %u", static_cast<unsigned>(f.height)));
    if (f.fileSize <= 1024)
        add(Format("S: %u B", static_cast<unsigned>(f.fileSize)));
    else
        add(Format("S: %u KB", static_cast<unsigned>(f.fileSize / 1024)));

    // Keeps a zero size from becoming the divisor in RatioLine.
    if (static_cast<long long>(f.width) * f.height > 1) {
        // A mismatched extension only flips the sign, so the ratio still appears; type 11 alone
        // tests the sign again.
        switch (f.typeCode < 0 ? -f.typeCode : f.typeCode) {
        case 1:
            if (f.decoderFacts && !f.webpAnimationPlays)
                add(RatioLine(f.fileSize, f.width, f.height, f.webpHasAlpha ? 4 : 3));
            break;
        case 2: add(RatioLine(f.fileSize, f.width, f.height, 3)); break;
        case 3:
            if (f.decoderFacts && !f.animationPresent)
                add(RatioLine(f.fileSize, f.width, f.height, f.gifTransparent ? 4 : 3));
            break;
        case 4:
            // Bit 4 of a PNG colour type marks an alpha channel, so types 4 and 6 count 4 bytes
            // per pixel.
            if (f.decoderFacts) add(RatioLine(f.fileSize, f.width, f.height, (f.pngColourType & 4) ? 4 : 3));
            break;
        case 10: add(RatioLine(f.fileSize, f.width, f.height, 4)); break;
        case 11:
            if (f.typeCode == 11) add(RatioLine(f.fileSize, f.width, f.height, 4));
            break;
        case 13:
            if (f.decoderFacts && f.videoPlays) {
                add(Format("F: %.2f", f.frameRate100 / 100.0));
                if (f.videoHasAudio) add("(audio)");
            }
            break;
        default: break;
        }
    }

    const OverlayExif& e = f.exif;
    if (e.present) {
        y += kOverlayLineSpacing;  // one empty line
        add(e.make);
        add(e.model);
        if (!e.dateTaken.empty() && e.dateTaken != "0000:00:00 00:00:00") add(e.dateTaken);
        if (e.iso > 0) add(Format("ISO: %d", e.iso));
        if (e.latitudeRef)
            add(Format("Lat: %d %d' %2.1f\" %c", e.latDegrees, e.latMinutes, e.latSeconds, e.latitudeRef));
        if (e.longitudeRef)
            add(Format("Lon: %d %d' %2.1f\" %c", e.lonDegrees, e.lonMinutes, e.lonSeconds, e.longitudeRef));
        if (e.altitude != 0 || e.altitudeRef != 0)
            add(Format("Alt: %c%d", e.altitudeRef == 1 ? '-' : '+', e.altitude));
    }
    // Stands outside the block above, so a comment shows even when `present` is false.
    if (!e.comment.empty()) {
        y += kOverlayLineSpacing;
        add(e.comment.substr(0, 63));
    }
    return lines;
}

std::vector<OverlayLine> OverlayLines(const OverlayFacts& facts, int level) {
    std::vector<OverlayLine> lines;
    if (level < 1) return lines;
    if (level >= 2) lines = DetailLines(facts);
    OverlayLine name = NameLine(facts);
    // With the last detail line at 200, a name at 120 moves to 220.
    if (!lines.empty()) name.y = std::max(name.y, lines.back().y + kOverlayLineSpacing);
    lines.push_back(std::move(name));
    return lines;
}

}  // namespace brivel
