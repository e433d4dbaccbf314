// The prefetch in the real window: a folder of still images of every format the prefetch prepares
// (and a few it leaves to the view) stepped forwards, backwards, by the random walk and by jumps; each
// step must show exactly what the same step shows with "PrefetchImages" off: the pixels, the display
// image, the type, the file size, the decoders' side information and the EXIF record.
#include "BgraCodec.h"
#include "FrameFixture.h"
#include "ImageLoader.h"
#include "JpegFixtures.h"
#include "PngCodec.h"
#include "QoiCodec.h"
#include "SettingsStore.h"

#include <turbojpeg.h>

#include <chrono>
#include <cstring>
#include <filesystem>

namespace brivel {
namespace {

// A list with a fixed "random" order, so that two runs walk the same way.
class WalkList : public ImageFileList {
public:
    // Sorts first, so an index means the same file however the caller ordered the paths, then
    // builds the "random" order by stepping through the indices in fives from 3. With 13 files
    // this gives 3, 8, 0, 5, 10, 2, 7, 12, 4, 9, 1, 6, 11, each index once. A file count divisible
    // by 5 would repeat indices and leave others out.
    explicit WalkList(std::vector<std::string> paths) : paths_(std::move(paths)) {
        std::sort(paths_.begin(), paths_.end());
        for (std::size_t i = 0; i < paths_.size(); ++i)
            order_.push_back(static_cast<int>((i * 5 + 3) % paths_.size()));
    }
    std::string First() override { return Go(0); }
    std::string Last() override { return Go(Count() - 1); }
    // The wrap flag must be worked out before Go moves current_. From index 12 of 13 it is true
    // and the move goes to 0.
    std::string Next(bool& wrapped) override {
        wrapped = current_ + 1 >= Count();
        return Go(Step(1));
    }
    std::string Previous(bool& wrapped) override {
        wrapped = current_ <= 0;
        return Go(Step(-1));
    }
    std::string NextRandom() override { return Go(RandomStep(1)); }
    std::string PreviousRandom() override { return Go(RandomStep(-1)); }
    // A path that is not in the list leaves the position where it was.
    void SetCurrentFile(const std::string& path) override {
        const auto it = std::find(paths_.begin(), paths_.end(), path);
        if (it != paths_.end()) current_ = static_cast<int>(it - paths_.begin());
    }
    // Rescanning and loading do nothing here, so the list cannot change between the walks being
    // compared.
    void MarkForRescan() override {}
    void LoadList(const std::string&) override {}
    // Only the text of the entry changes. The list is not sorted again, so the indices in order_
    // stay valid.
    void ReplaceCurrentEntry(const std::string& path) override {
        if (current_ >= 0) paths_[static_cast<std::size_t>(current_)] = path;
    }
    int Count() const override { return static_cast<int>(paths_.size()); }
    int CurrentIndex() const override { return current_; }
    bool SpansSeveralFolders() const override { return false; }
    // Uses the same Step and RandomStep as the moves but leaves current_ alone, so the path
    // returned is the one the matching move would go to from here.
    std::string Peek(ImageFileList::Step step) const override {
        switch (step) {
            case ImageFileList::Step::Next:
                return paths_[static_cast<std::size_t>(Step(1))];
            case ImageFileList::Step::Previous:
                return paths_[static_cast<std::size_t>(Step(-1))];
            case ImageFileList::Step::NextRandom:
                return paths_[static_cast<std::size_t>(RandomStep(1))];
            case ImageFileList::Step::PreviousRandom:
                return paths_[static_cast<std::size_t>(RandomStep(-1))];
        }
        return {};
    }

private:
    // Adding Count() keeps the sum from going negative before the modulo: from 0 back in 13 files
    // is (0 - 1 + 13) % 13 = 12. A position of -1 counts as 0, so a first Next goes to index 1.
    // The list must not be empty.
    int Step(int direction) const { return (std::max(current_, 0) + direction + Count()) % Count(); }
    // Finds where the current file stands in order_ and moves from there, so PreviousRandom undoes
    // NextRandom. Index 11 is last in the order for 13 files, so the next random step wraps to its
    // start, index 3.
    int RandomStep(int direction) const {
        const int at =
            static_cast<int>(std::find(order_.begin(), order_.end(), std::max(current_, 0)) - order_.begin());
        return order_[static_cast<std::size_t>((at + direction + Count()) % Count())];
    }
    std::string Go(int index) {
        current_ = index;
        return paths_[static_cast<std::size_t>(index)];
    }
    std::vector<std::string> paths_;
    std::vector<int> order_;
    // -1 until a move or SetCurrentFile picks a file.
    int current_ = -1;
};

// Everything a step leaves behind that must not depend on the prefetch.
struct Shown {
    std::string path;
    // A copy, since the view's own pixels are replaced as the walk goes on.
    std::vector<Pixel> pixels;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> display;
    QSize displaySize;
    int typeCode = 0;
    std::uint64_t fileSize = 0;
    DecodeFacts facts;
    ExifInfo exif{};
    float zoom = 0;
};

void ExpectSame(const Shown& expected, const Shown& actual) {
    SCOPED_TRACE(expected.path);
    // Different paths end the comparison here, as differences in the other fields would then only
    // be noise.
    ASSERT_EQ(expected.path, actual.path);
    EXPECT_EQ(expected.width, actual.width);
    EXPECT_EQ(expected.height, actual.height);
    // Compared inside EXPECT_TRUE so that a failure prints a short message and not the contents of
    // two pixel vectors.
    EXPECT_TRUE(expected.pixels == actual.pixels) << "pixels differ";
    EXPECT_EQ(expected.displaySize, actual.displaySize);
    EXPECT_TRUE(expected.display == actual.display) << "display images differ";
    EXPECT_EQ(expected.typeCode, actual.typeCode);
    EXPECT_EQ(expected.fileSize, actual.fileSize);
    EXPECT_FLOAT_EQ(expected.zoom, actual.zoom);
    const DecodeFacts& e = expected.facts;
    const DecodeFacts& a = actual.facts;
    EXPECT_EQ(e.hasAlpha, a.hasAlpha);
    EXPECT_EQ(e.nativeDecode, a.nativeDecode);
    EXPECT_EQ(e.vectorSource, a.vectorSource);
    EXPECT_EQ(e.jpegColourSpace, a.jpegColourSpace);
    EXPECT_EQ(e.jpegProgressive, a.jpegProgressive);
    EXPECT_EQ(e.pngColourType, a.pngColourType);
    EXPECT_EQ(e.pngBitDepth, a.pngBitDepth);
    EXPECT_EQ(std::memcmp(e.gifVersion, a.gifVersion, sizeof e.gifVersion), 0);
    EXPECT_EQ(e.gifColourResolution, a.gifColourResolution);
    EXPECT_EQ(e.webpHasAlpha, a.webpHasAlpha);
    EXPECT_EQ(e.webpLossless, a.webpLossless);
    EXPECT_EQ(expected.exif.IsExif, actual.exif.IsExif);
    EXPECT_STREQ(expected.exif.CameraMake, actual.exif.CameraMake);
    EXPECT_STREQ(expected.exif.CameraModel, actual.exif.CameraModel);
    EXPECT_EQ(expected.exif.Orientation, actual.exif.Orientation);
    EXPECT_STREQ(expected.exif.Comments, actual.exif.Comments);
}

class PrefetchWindowTest : public MainFrameTest {
protected:
    void SetUp() override {
        MainFrameTest::SetUp();
        MakeFolder();
    }

    // A failing program ends only this helper and MakeFolder carries on, but the fatal failure is
    // recorded during SetUp, so GoogleTest does not run the test body.
    void Run(const char* program, const std::vector<std::string>& args) {
        ASSERT_EQ(test::RunProgram(program, args), 0) << program;
    }

    // Every still format the prefetch prepares, with and without alpha, profiles and EXIF, and a few
    // files it leaves to the view.
    void MakeFolder() {
        test::TiffBuilder tiff(true);
        // The EXIF segment has a camera make and orientation 6, a quarter turn, so both the record
        // and the turning of the image are compared.
        test::WriteFile(
            dir.File("a.jpg"),
            test::InsertSegment(test::MakeJpeg(64, 48, TJSAMP_420), 0xE1,
                                tiff.Build({tiff.Ascii(0x010F, "Maker"), tiff.Short(0x0112, 6)})));
        test::WriteFile(dir.File("b.jpg"),
                        test::InsertSegment(test::MakeJpeg(40, 30, TJSAMP_444, true), 0xFE, "a comment"));
        QImage alpha(36, 20, QImage::Format_ARGB32);
        // Red and green stay within a byte (at most 245 and 228), while alpha climbs by 20 per
        // column and wraps, from 240 at x = 12 to 4 at x = 13, giving transparent, partly
        // transparent and nearly opaque pixels.
        for (int y = 0; y < alpha.height(); ++y)
            for (int x = 0; x < alpha.width(); ++x)
                alpha.setPixel(x, y, qRgba(x * 7, y * 12, 90, (x * 20) % 256));
        ASSERT_TRUE(alpha.save(QString::fromStdString(dir.File("c.png")), "PNG"));
        // The explicit format overrides the extension, so the name says JPEG and the content is
        // PNG.
        ASSERT_TRUE(alpha.save(QString::fromStdString(dir.File("d-png-content.jpg")), "PNG"));
        const std::string profile = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
        Run("/usr/bin/convert",
            {"-size", "50x40", "gradient:orange-navy", "-profile", profile, dir.File("e.jpg")});
        Run("/usr/bin/convert", {"-size", "50x40", "gradient:orange-navy", "-profile", profile, "-quality",
                                 "80", dir.File("f.webp")});
        Run("/usr/bin/convert", {dir.File("c.png"), "-define", "webp:lossless=true", dir.File("g.webp")});
        Run("/usr/bin/convert", {"-size", "30x30", "gradient:white-black", "-depth", "16", "-colorspace",
                                 "Gray", "-profile", profile, dir.File("h.png")});
        PixelImage pixels = AllocateImage(17, 9);
        // The largest index, 152, times the factor still fits in 32 bits, so all 153 pixels differ
        // and a shifted or swapped pixel shows up.
        for (std::size_t i = 0; i < pixels.PixelCount(); ++i)
            pixels.pixels[i] = static_cast<Pixel>(i * 0x01030507u);
        ASSERT_EQ(SaveQoi(pixels, dir.File("i.qoi")), nullptr);
        ASSERT_EQ(SaveBgra(pixels, dir.File("j.bgra")), nullptr);
        FreeImage(pixels);
        test::WriteFile(dir.File("k.JPG"), test::MakeJpeg(24, 16, TJSAMP_420));  // the view's exact-case rule
        Run("/usr/bin/convert", {"-size", "20x10", "xc:red", dir.File("l.gif")});
        test::WriteFile(dir.File("m.png"), "not a picture at all");  // the decoder fails: the fallbacks run
        // Kept in alphabetical order to match the sorted WalkList: paths.front() is index 0, and
        // the tests below rely on a and b being neighbours and on m.png being last.
        for (const char* name : {"a.jpg", "b.jpg", "c.png", "d-png-content.jpg", "e.jpg", "f.webp", "g.webp",
                                 "h.png", "i.qoi", "j.bgra", "k.JPG", "l.gif", "m.png"})
            paths.push_back(dir.File(name));
    }

    void SetPrefetch(bool on) {
        ASSERT_TRUE(WriteRegistryText(SettingsRoot::CurrentUser, kViewerSettingsKey, "PrefetchImages",
                                      on ? "true" : "false"));
    }

    // Lets the queued neighbour request run and the worker finish.
    void WaitForPrefetch() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int quiet = 0;
        while (quiet < 3 && std::chrono::steady_clock::now() < until) {
            QApplication::processEvents();
            quiet = frame->Prefetch().Idle() ? quiet + 1 : 0;
            QTest::qWait(1);
        }
        ASSERT_EQ(quiet, 3);
    }

    Shown Capture() {
        ViewerState& state = TheViewerState();
        const CVelloView& view = *frame->View();
        Shown shown;
        shown.path = state.currentPath;
        const PixelImage& pixels = view.Pixels();
        shown.pixels.assign(pixels.pixels, pixels.pixels + pixels.PixelCount());
        shown.width = pixels.width;
        shown.height = pixels.height;
        const QImage& display = view.DisplayImage();
        shown.displaySize = display.size();
        // Copied row by row with 4 bytes per pixel, so any padding at the end of a scan line stays
        // out of the comparison.
        for (int y = 0; y < display.height(); ++y)
            shown.display.insert(shown.display.end(), display.constScanLine(y),
                                 display.constScanLine(y) + display.width() * 4);
        shown.typeCode = view.TypeCode();
        shown.fileSize = view.FileSize();
        // ViewerState derives from DecodeFacts, and this assignment copies just that base part.
        shown.facts = state;
        shown.exif = state.exif;
        shown.zoom = state.zoom;
        return shown;
    }

    // The same walk from the same start, recording each step; with `wait` the prefetch finishes
    // before each step, without it the user outpaces it.
    std::vector<Shown> Walk(bool prefetch, bool wait) {
        SetPrefetch(prefetch);
        // Clears what the previous walk left behind, so that a field a load fails to set cannot
        // match by way of an old value.
        static_cast<DecodeFacts&>(TheViewerState()) = DecodeFacts{};
        ClearExifInfo(TheViewerState().exif);
        std::vector<Shown> steps;
        frame->OpenDocument(paths.front());
        // Starting at index 0, the plain steps go up to 3, back to 1 and on to 11. The random ones
        // then visit 3, 8, 0, 8 and 0, and the jumps 12, 11, 0, 1 and 0. All 13 files are shown,
        // and the walk ends where the next one starts.
        const Cmd walk[] = {
            Cmd::NextImage, Cmd::NextImage, Cmd::NextImage, Cmd::Previous,       Cmd::Previous,
            Cmd::NextImage, Cmd::NextImage, Cmd::NextImage, Cmd::NextImage,      Cmd::NextImage,
            Cmd::NextImage, Cmd::NextImage, Cmd::NextImage, Cmd::NextImage,      Cmd::NextImage,
            Cmd::Random,    Cmd::Random,    Cmd::Random,    Cmd::PreviousRandom, Cmd::Random,
            Cmd::Last,      Cmd::Previous,  Cmd::First,     Cmd::NextImage,      Cmd::Previous};
        for (const Cmd id : walk) {
            if (wait) WaitForPrefetch();
            const auto ready = frame->Prefetch().ReadyPaths();
            EXPECT_LE(ready.size(), 2u);
            frame->RunCommand(id);
            QApplication::processEvents();
            steps.push_back(Capture());
        }
        // Lets the work started by the last step finish before the caller reads the counters or
        // changes the setting.
        WaitForPrefetch();
        return steps;
    }

    void CompareWalks(bool fullscreen) {
        // Set before the first walk, so that all three run in the same window mode and their zoom
        // and display sizes can be compared.
        if (fullscreen) frame->SetFullscreen(true);
        UseList(paths);  // keeps the fixture's list type out of the way
        frame->SetFileList(std::make_unique<WalkList>(paths));
        const std::vector<Shown> expected = Walk(false, true);
        // The counters run on from walk to walk, so only the difference across the second walk
        // counts. The third has no such check, because its hits depend on timing.
        const PrefetchCache::Counters before = frame->Prefetch().Stats();
        const std::vector<Shown> prefetched = Walk(true, true);
        const PrefetchCache::Counters after = frame->Prefetch().Stats();
        ASSERT_EQ(expected.size(), prefetched.size());
        for (std::size_t i = 0; i < expected.size(); ++i) ExpectSame(expected[i], prefetched[i]);
        // The walk did take prepared images, and those the prefetch leaves alone were loaded anyway.
        EXPECT_GE(after.hits - before.hits, 12);
        const std::vector<Shown> outpaced = Walk(true, false);
        for (std::size_t i = 0; i < expected.size(); ++i) ExpectSame(expected[i], outpaced[i]);
    }

    std::vector<std::string> paths;
};

TEST_F(PrefetchWindowTest, StepsInAWindowShowWhatLoadingOnDemandShows) {
    CompareWalks(false);
}

TEST_F(PrefetchWindowTest, StepsInFullscreenShowWhatLoadingOnDemandShows) {
    CompareWalks(true);
}

TEST_F(PrefetchWindowTest, AFileReplacedOnDiskBetweenStepsIsReadAgain) {
    SetPrefetch(true);
    frame->SetFileList(std::make_unique<WalkList>(paths));
    frame->OpenDocument(dir.File("a.jpg"));
    WaitForPrefetch();
    const auto ready = frame->Prefetch().ReadyPaths();
    // Without a prepared b.jpg the replacement below would have nothing to make stale.
    ASSERT_NE(std::find(ready.begin(), ready.end(), dir.File("b.jpg")), ready.end());
    // Another picture under the same name, as a program that saves safely writes it.
    const std::string fresh = test::MakeJpeg(52, 20, TJSAMP_422);
    test::WriteFile(dir.File("b.new"), fresh);
    std::filesystem::rename(dir.File("b.new"), dir.File("b.jpg"));
    const int staleBefore = frame->Prefetch().Stats().stale;
    frame->RunCommand(Cmd::NextImage);
    EXPECT_EQ(frame->Prefetch().Stats().stale, staleBefore + 1);
    EXPECT_EQ(frame->View()->Pixels().width, 52);
    EXPECT_EQ(frame->View()->FileSize(), fresh.size());
    // Decoded separately from the file as it now is. TakeImage hands the pixels to the test, which
    // frees them below.
    PixelImage onDisk = LoadImageFile(dir.File("b.jpg")).TakeImage();
    ASSERT_FALSE(onDisk.IsNull());
    EXPECT_EQ(std::memcmp(onDisk.pixels, frame->View()->Pixels().pixels, onDisk.PixelCount() * 4), 0);
    FreeImage(onDisk);
}

TEST_F(PrefetchWindowTest, AJumpDropsTheNeighboursOfThePlaceLeft) {
    SetPrefetch(true);
    frame->SetFileList(std::make_unique<WalkList>(paths));
    frame->OpenDocument(dir.File("b.jpg"));
    // Moves from index 1 to 12, whose neighbours are 11 (l.gif) and, by wrapping, 0 (a.jpg). c.png
    // was a neighbour of b only and must be gone.
    frame->RunCommand(Cmd::Last);  // while the neighbours of b are being made
    WaitForPrefetch();
    const auto ready = frame->Prefetch().ReadyPaths();
    // Sets a limit on what may be ready and does not require either neighbour to be there.
    for (const std::string& path : ready)
        EXPECT_TRUE(path == dir.File("a.jpg") || path == dir.File("l.gif"))
            << path;  // the last file's two neighbours
    EXPECT_EQ(TheViewerState().currentPath, dir.File("m.png"));
}

TEST_F(PrefetchWindowTest, OffMeansNothingIsPrepared) {
    SetPrefetch(false);
    frame->SetFileList(std::make_unique<WalkList>(paths));
    frame->OpenDocument(dir.File("a.jpg"));
    // Waiting before and after the step gives any preparation time to show up in the checks below.
    WaitForPrefetch();
    frame->RunCommand(Cmd::NextImage);
    WaitForPrefetch();
    EXPECT_TRUE(frame->Prefetch().ReadyPaths().empty());
    EXPECT_EQ(frame->Prefetch().Stats().prepared, 0);
}

}  // namespace
}  // namespace brivel
