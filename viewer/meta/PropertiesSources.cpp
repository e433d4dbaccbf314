/*
 * Collects what the properties report needs from the shown pixels, the file and the running
 * animation. GatherPropertiesInputs takes the image size first, then lets ReadFileFacts identify
 * the file, and from the resulting type code picks the helper that adds the header facts. A helper
 * that cannot read its source returns early and leaves the defaults, which the report shows as
 * absent lines or plain zeros.
 */
#include "PropertiesSources.h"

#include "DisplayColours.h"
#include "EmbeddedProfile.h"
#include "FileType.h"
#include "GifDecoder.h"
#include "IcoCodec.h"
#include "ImageHelpers.h"
#include "VideoFacts.h"
#include "WebpCodec.h"

#include <cstdlib>

namespace brivel {
namespace {

// The comment, the colour table kind and the play time of a GIF, from the file itself: a still GIF
// keeps no decoder once it is shown, and an animation's decoder collected the same from the same file.
void ReadGifFacts(const std::string& path, PropertiesInputs& in) {
    // Opens a decoder just for this call; if the file does not open, the GIF fields keep their
    // defaults.
    GifDecoder decoder;
    if (!decoder.Open(path)) return;
    in.gifGlobalColourTable = decoder.HasGlobalTable();
    in.gifHasComment = !decoder.Comment().empty();
    in.gifComment = decoder.Comment();
    double total = 0;
    // The delays are summed in milliseconds, as the report divides the total by 1000: ten frames
    // of 100 give "1.0 s".
    for (int i = 0; i < decoder.FrameCount(); ++i) total += decoder.FrameDelay(i);
    in.animationDurationMs = total;
}

void ReadBmpFacts(const std::string& path, PropertiesInputs& in) {
    BmpFileHeader file;
    BmpInfoHeader info;
    // `present` is set only after a successful probe, and the report leaves out the BMP lines
    // without it.
    if (!ProbeBmp(path, file, info)) return;
    in.bmp.present = true;
    in.bmp.bitPlanes = info.planes;
    in.bmp.bitDepth = info.bitCount;
    in.bmp.compression = static_cast<int>(info.compression);
    in.bmp.coloursUsed = static_cast<int>(info.clrUsed);
}

void ReadIconFacts(const std::string& path, PropertiesInputs& in) {
    int count = 0, planes = 0, bitCount = 0;
    if (!ProbeIcon(path, count, planes, bitCount)) return;
    in.icon.present = true;
    in.icon.iconCount = count;
    in.icon.bitPlanes = planes;
    in.icon.bitDepth = bitCount;
}

void ReadVideoFacts(const AnimationFacts& animation, PropertiesInputs& in) {
    if (animation.kind != AnimationKind::Video) return;
    // The cast gives null when the source is null or does not offer VideoFacts, and the video
    // fields then keep their defaults.
    const auto* video = dynamic_cast<const VideoFacts*>(animation.source);
    if (!video) return;
    in.videoHasAudio = video->HasAudio();
    in.videoFrameRateHundredths = video->FrameRateHundredths();
    in.animationDurationMs = video->DurationMs();
}

}  // namespace

// The image part is filled even when there is no file, so a pasted image still reports its size
// and colours. ReadFileFacts must come before everything below it, which relies on `isFile` and
// `typeCode`.
PropertiesInputs GatherPropertiesInputs(const PixelImage& shown, const std::string& path, bool pasted,
                                        ExifInfo& exif, const AnimationFacts& animation) {
    PropertiesInputs in;
    if (!shown.IsNull() && shown.width > 0 && shown.height > 0) {
        in.width = static_cast<unsigned>(shown.width);
        in.height = static_cast<unsigned>(shown.height);
        // Counting the colours of a frame that is about to change says nothing.
        if (!animation.Running()) {
            const int distinct = CountDistinctColours(shown.pixels, shown.width, shown.height);
            // A count of zero or less leaves the field at 0, which makes the report omit the line;
            // casting a negative count would show a huge number.
            if (distinct > 0) in.distinctColours = static_cast<unsigned>(distinct);
        }
    }
    ReadFileFacts(path, pasted, in, exif);
    if (!in.isFile) return in;
    // The sign is dropped so that a negated type code finds its profile and header facts too.
    const int type = std::abs(in.typeCode);
    if (type == kTypeJpeg || type == kTypePng || type == kTypeWebp) {
        const std::vector<std::uint8_t> profile = ReadEmbeddedProfile(path);
        in.hasProfile = !profile.empty();
        if (in.hasProfile) in.profileName = ProfileDescription(profile);
    }
    switch (std::abs(in.typeCode)) {
        case kTypeWebp:
            // The total comes from the running animation, so a still WebP keeps a duration of 0,
            // which the report does not print.
            if (animation.kind == AnimationKind::Webp && animation.source)
                in.animationDurationMs = static_cast<double>(animation.source->TotalDurationMs());
            break;
        case kTypeGif:
            ReadGifFacts(path, in);
            break;
        case kTypeBmp:
            ReadBmpFacts(path, in);
            break;
        case kTypeVideo:
            ReadVideoFacts(animation, in);
            break;
        default:
            break;
    }
    // Compares the signed code, in step with the report, whose icon case accepts only the positive
    // one.
    if (in.typeCode == kTypeIco) ReadIconFacts(path, in);
    return in;
}

}  // namespace brivel
