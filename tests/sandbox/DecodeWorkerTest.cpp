// Decoding in the walled-in worker: hostile plug-ins get nowhere and take nothing down, and what the
// worker hands back is what the decode in this process gives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>
#include <algorithm>
#include <vector>

#include "DecodeSandbox.h"
#include "RemoteDecode.h"
#include "ScaledDecode.h"
#include "ImageLoader.h"
#include "SandboxTestSupport.h"
#include "SettingsStore.h"
#include "StillDecode.h"

namespace brivel {
namespace {

// A worker that loops is given up after three seconds here (one minute in use). Set before the first
// decode starts the workers, which inherit it.
const bool kShortDeadline = setenv("BRIVEL_DECODE_SECONDS", "3", 1) == 0;

struct Owned {
    DecodedImage decoded;
    ~Owned() { FreeImage(decoded.image); }
};

std::string SampleWebp() { return test::SourceFolder() + "/samples/sample.webp"; }

TEST(HostilePlugins, EveryAttackFailsAndTheNextFileStillLoads) {
    ASSERT_TRUE(kShortDeadline);
    static test::PrivateSettings settings;
    ASSERT_TRUE(WriteRegistryText(SettingsRoot::CurrentUser, kViewerSettingsKey, "PluginsPath",
                                  test::HostilePluginFolder().c_str()));
    test::TempDir dir;
    test::HostileTargets targets(dir);
    ASSERT_TRUE(targets.Ready());
    // The control: a plug-in of the same folder that attacks nothing is loaded and decodes.
    Owned benign{LoadImageFile(targets.WriteCase(dir, "hok"))};
    ASSERT_FALSE(benign.decoded.IsNull());
    EXPECT_EQ(benign.decoded.image.height, 1);
    for (const test::HostileCase& attack : test::HostileCases()) {
        SCOPED_TRACE(attack.extension + ": " + attack.what);
#if defined(BRIVEL_SANITIZED_BUILD)
        // The sanitizers need the whole address space, so a sanitized worker has no limit on it.
        if (attack.extension == "hmem") continue;
#endif
        Owned hostile{LoadImageFile(targets.WriteCase(dir, attack.extension))};
        EXPECT_TRUE(hostile.decoded.IsNull());
        EXPECT_EQ(targets.Harm(), "");
        Owned next{LoadImageFile(SampleWebp())};
        EXPECT_FALSE(next.decoded.IsNull());
    }
}

// The worker's answer against the same decode in this process, for files of every built-in route.
TEST(DecodeWorker, GivesWhatTheDecodeInProcessGives) {
    std::vector<std::string> files = {SampleWebp()};
    for (const char* name : {"pngsuite/png/basn6a08.png", "pngsuite/png/basn0g01.png", "pngsuite/png/basi3p02.png",
                             "image-rs-tests/tests/images/gif/simple/sample_1.gif",
                             "libwebp-test-data/lossless_vec_1_11.webp", "libjpeg-turbo-testimages/testimages/testorig.jpg",
                             "libjpeg-turbo-testimages/testimages/shira_bird8.bmp", "exif-samples/jpg/Canon_40D.jpg"}) {
        const std::string path = test::CorporaFolder() + "/" + name;
        if (std::filesystem::exists(path)) files.push_back(path);
    }
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        Owned here{LoadImageFileHere(path)};
        Owned there{LoadImageFile(path)};
        ASSERT_EQ(here.decoded.IsNull(), there.decoded.IsNull());
        if (here.decoded.IsNull()) continue;
        ASSERT_EQ(here.decoded.image.width, there.decoded.image.width);
        ASSERT_EQ(here.decoded.image.height, there.decoded.image.height);
        EXPECT_EQ(std::memcmp(here.decoded.image.pixels, there.decoded.image.pixels, here.decoded.image.PixelCount() * 4), 0);
        EXPECT_EQ(std::memcmp(&here.decoded.facts, &there.decoded.facts, sizeof(DecodeFacts)), 0);
    }
    EXPECT_GT(files.size(), 1u) << "the corpora are missing; only the sample was compared";
}

// The view's load of an animation: the worker keeps the decoder and composes each later frame into
// the canvas the viewer holds; the frames are those of the decode in this process.
TEST(DecodeWorker, AnAnimationStepsThroughTheSameFrames) {
    const std::string path = test::CorporaFolder() + "/image-rs-tests/tests/images/gif/anim/mixed-disposal.gif";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "the GIF corpus is missing";
    bool shown = false;
    ViewLoadResult here = DecodeViewFileHere(path, 1.0, shown);
    ViewLoadHooks hooks;
    ViewLoadResult there = LoadViewFile(path, hooks);
    ASSERT_TRUE(here.decoded.animation && there.decoded.animation);
    EXPECT_EQ(here.decoded.animation->FrameCount(), there.decoded.animation->FrameCount());
    EXPECT_EQ(here.decoded.animation->TotalDurationMs(), there.decoded.animation->TotalDurationMs());
    PixelImage hereCanvas = here.decoded.TakeImage(), thereCanvas = there.decoded.TakeImage();
    int hereFrame = here.decoded.frame, thereFrame = there.decoded.frame;
    const int steps = here.decoded.animation->FrameCount() + 1;  // once round and back to the first
    for (int step = 0; step < steps; ++step) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(here.decoded.animation->NextFrame(hereCanvas, hereFrame));
        ASSERT_TRUE(there.decoded.animation->NextFrame(thereCanvas, thereFrame));
        ASSERT_EQ(hereFrame, thereFrame);
        ASSERT_EQ(std::memcmp(hereCanvas.pixels, thereCanvas.pixels, hereCanvas.PixelCount() * 4), 0);
    }
    here.decoded.animation.reset();
    there.decoded.animation.reset();
    FreeImage(hereCanvas);
    FreeImage(thereCanvas);
}

// The still decode ahead of time, with its side information, and its cancellation.
TEST(DecodeWorker, StillDecodeBringsItsFactsAndCanBeCancelled) {
    const std::string path = test::CorporaFolder() + "/exif-samples/jpg/Canon_40D.jpg";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "the JPEG corpus is missing";
    StillImage here, there;
    ASSERT_EQ(DecodeStillFileHere(path, here), StillOutcome::Decoded);
    ASSERT_EQ(DecodeStillFile(path, there), StillOutcome::Decoded);
    EXPECT_EQ(here.width, there.width);
    EXPECT_EQ(here.typeCode, there.typeCode);
    EXPECT_TRUE(here.identity == there.identity);
    EXPECT_EQ(here.profile, there.profile);
    EXPECT_EQ(std::memcmp(&here.exif, &there.exif, sizeof(ExifInfo)), 0);
    EXPECT_EQ(std::memcmp(here.pixels.get(), there.pixels.get(), static_cast<std::size_t>(here.width) * here.height * 4), 0);

    const std::atomic<bool> cancelled{true};
    StillImage none;
    EXPECT_EQ(DecodeStillFile(path, none, &cancelled), StillOutcome::Cancelled);
}

// The decode sent ahead for the file named on the command line serves only that file at that zoom,
// whatever the path's spelling; any other request gets its own decode, never the other file's image.
TEST(DecodeWorker, ADecodeSentAheadServesOnlyItsOwnFile) {
    test::TempDir dir;
    const std::string first = dir.File("first.png");
    const std::string second = dir.File("second.png");
    ASSERT_EQ(test::RunProgram("/usr/bin/convert", {"-size", "7x5", "xc:red", first}), 0);
    ASSERT_EQ(test::RunProgram("/usr/bin/convert", {"-size", "3x9", "xc:blue", second}), 0);
    const auto view = [](const std::string& path, double zoom) {
        bool systemBitmap = false;
        ViewLoadResult result = DecodeViewFileInWorker(path, zoom, systemBitmap);
        const std::pair<int, int> size{result.decoded.image.width, result.decoded.image.height};
        FreeImage(result.decoded.image);
        return size;
    };
    const std::pair<int, int> firstSize{7, 5}, secondSize{3, 9};
    struct Case {
        const char* what;
        std::string ahead;
        double aheadZoom;
        std::string asked;
        double askedZoom;
        std::pair<int, int> expected;
    };
    const std::string respelled = dir.File(".") + "/first.png";
    const Case cases[] = {
        {"the same file, spelled otherwise", respelled, 1.0, first, 1.0, firstSize},
        {"another file", first, 1.0, second, 1.0, secondSize},
        {"the same file at another zoom", first, 1.0, first, 0.5, firstSize},
        {"a file replaced since", second, 1.0, second, 1.0, firstSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartViewDecodeAhead(c.ahead, c.aheadZoom);
        if (std::string(c.what) == "a file replaced since") {
            // A new file renamed over the old, as editors and downloads replace files.
            std::filesystem::copy_file(first, dir.File("replacement.png"));
            std::filesystem::rename(dir.File("replacement.png"), c.asked);
        }
        EXPECT_EQ(view(c.asked, c.askedZoom), c.expected);
        // Whatever was sent ahead is spent: the next request decodes for itself.
        EXPECT_EQ(view(first, 1.0), firstSize);
    }
}

// While a large JPEG decodes, the view hears of its top rows: final rows (the answer's own), in growing
// numbers, with the image's full height and the file's profile, the one the answer brings. Asked for,
// it also gets a smaller picture of the whole image: the JPEG library's own scaled decode of the
// file. A small image is answered without either.
TEST(DecodeWorker, ALargeImageSendsItsTopRowsAndASmallerPictureFirst) {
    test::TempDir dir;
    constexpr int kLongest = 500;
    struct Case {
        const char* name;
        const char* size;
        std::vector<std::string> extra;
        bool notes;
        bool profile;
    };
    std::vector<Case> cases = {{"large.jpg", "2000x1100", {}, true, false}, {"small.jpg", "600x400", {}, false, false}};
    const std::string icc = "/usr/share/color/icc/sRGB.icc";
    if (std::filesystem::exists(icc)) cases.push_back({"tagged.jpg", "2000x1100", {"-profile", icc}, true, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        std::vector<std::string> arguments = {"-size", c.size, "plasma:fractal", "-seed", "3"};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        arguments.push_back(path);
        ASSERT_EQ(test::RunProgram("/usr/bin/convert", arguments), 0);
        std::vector<std::vector<Pixel>> tops;
        int lastRows = 0;
        std::vector<std::uint8_t> noteProfile;
        std::vector<Pixel> preview;
        int previewWidth = 0, previewFullWidth = 0, previewFullHeight = 0;
        EarlyNews early;
        early.rows = [&](const PixelImage& top, int fullHeight, const std::vector<std::uint8_t>& profile) {
            EXPECT_EQ(fullHeight, 1100);
            EXPECT_GT(top.height, lastRows);
            EXPECT_LT(top.height, fullHeight);
            lastRows = top.height;
            noteProfile = profile;
            tops.emplace_back(top.pixels, top.pixels + top.PixelCount());
        };
        early.preview = [&](const PixelImage& picture, int fullWidth, int fullHeight,
                            const std::vector<std::uint8_t>& profile) {
            EXPECT_TRUE(preview.empty()) << "a second preview";
            preview.assign(picture.pixels, picture.pixels + picture.PixelCount());
            previewWidth = picture.width;
            previewFullWidth = fullWidth;
            previewFullHeight = fullHeight;
            noteProfile = profile;
        };
        early.previewLongest = kLongest;
        bool systemBitmap = false;
        ViewLoadResult result = DecodeViewFileInWorker(path, 1.0, systemBitmap, early);
        ASSERT_FALSE(result.decoded.IsNull());
        EXPECT_EQ(!tops.empty(), c.notes);
        EXPECT_EQ(!preview.empty(), c.notes);
        EXPECT_EQ(!result.profile.empty(), c.profile);
        if (c.notes) EXPECT_EQ(noteProfile, result.profile);
        for (const std::vector<Pixel>& top : tops)
            EXPECT_TRUE(std::equal(top.begin(), top.end(), result.decoded.image.pixels)) << top.size();
        if (!preview.empty()) {
            const std::string bytes = test::ReadFile(path);
            PixelImage oracle = DecodeJpegScaled(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), kLongest);
            ASSERT_FALSE(oracle.IsNull());
            EXPECT_EQ(previewWidth, oracle.width);
            EXPECT_GE(std::max(oracle.width, oracle.height), kLongest);
            EXPECT_EQ(previewFullWidth, 2000);
            EXPECT_EQ(previewFullHeight, 1100);
            EXPECT_TRUE(preview.size() == oracle.PixelCount() && std::equal(preview.begin(), preview.end(), oracle.pixels));
            FreeImage(oracle);
        }
        FreeImage(result.decoded.image);
    }
}

TEST(DecodeSandbox, SaysWhichProtectionsThisMachineOffers) {
    const std::string summary = DecodeSandboxSummary();
    EXPECT_NE(summary.find(LandlockAbiOfKernel() > 0 ? "Landlock" : "no Landlock"), std::string::npos) << summary;
    EXPECT_NE(summary.find(KernelFiltersSystemCalls() ? "(seccomp)" : "no seccomp"), std::string::npos) << summary;
}

}  // namespace
}  // namespace brivel
