#pragma once
// What the information overlay says and where: pure text layout, drawn by the view.
#include <cstdint>
#include <string>
#include <vector>

namespace brivel {

// The camera facts the detail lines show (filled from the EXIF record of the shown file).
struct OverlayExif {
    bool present = false;
    std::string make, model, dateTaken;
    int iso = 0;
    char latitudeRef = 0, longitudeRef = 0;  // 'N'/'S', 'E'/'W'; 0 when absent
    int latDegrees = 0, latMinutes = 0;
    double latSeconds = 0;
    int lonDegrees = 0, lonMinutes = 0;
    double lonSeconds = 0;
    int altitude = 0;
    int altitudeRef = 0;  // 1: below sea level
    std::string comment;
};

struct OverlayFacts {
    std::string path;
    bool spansSeveralFolders = false;
    int listIndex = 0;  // 1-based
    int listCount = 0;
    int width = 0, height = 0;
    std::uint64_t fileSize = 0;
    bool fullscreen = false;
    int x0 = 0, y0 = 0;                 // where the image is drawn (fullscreen centring)
    int drawWidth = 0, drawHeight = 0;  // the drawn size
    // The file's type by content (negative: the extension does not match) and the decoder's facts.
    int typeCode = 0;
    bool decoderFacts = false;
    bool webpHasAlpha = false;
    bool webpAnimationPlays = false;
    bool gifTransparent = false;
    bool animationPresent = false;
    int pngColourType = 0;
    bool videoPlays = false;
    int frameRate100 = 0;
    bool videoHasAudio = false;
    OverlayExif exif;
};

// The distance from one overlay line to the next.
inline constexpr int kOverlayLineSpacing = 20;

struct OverlayLine {
    int x = 0;
    int y = 0;
    std::string text;
};

// Level 1 and 2: the name, near the bottom of the image (windowed) or of the screen (fullscreen).
[[nodiscard]] OverlayLine NameLine(const OverlayFacts& facts);

// Level 2: the detail lines at the left, 20 pixels apart.
[[nodiscard]] std::vector<OverlayLine> DetailLines(const OverlayFacts& facts);

// Every line the overlay draws at `level` (1 or 2; none below 1): the detail lines, then the name
// line. On a small image the name line's floor of 120 pixels falls among the detail lines, so there it
// moves down to the line below the last of them: no two lines are ever drawn over each other.
[[nodiscard]] std::vector<OverlayLine> OverlayLines(const OverlayFacts& facts, int level);

}  // namespace brivel
