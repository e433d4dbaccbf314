// "Brivel -convert" end to end: the built program converts files made here, and outside decoders
// check what it leaves.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "OracleImages.h"
#include "PngCodec.h"
#include "SettingsStore.h"
#include "TestSupport.h"

namespace brivel {
namespace {

using test::RgbaImage;

// All tests of this program share one private settings store and reset the values they change.
test::PrivateSettings& Settings() {
    static test::PrivateSettings settings;
    return settings;
}

class Convert : public ::testing::Test {
protected:
    void SetUp() override {
        (void)Settings();
        DeleteSettingValue(kViewerSettingsKey, "WebpQuality");
        DeleteSettingValue(kViewerSettingsKey, "JpegQuality");
        source_ = test::MakePhotoLike(160, 120, false, 11);
        test::WritePam(dir.File("source.pam"), source_, false);
        ASSERT_TRUE(test::Tool("/usr/bin/convert", {dir.File("source.pam"), "PNG24:" + dir.File("source.png")}));
    }
    // Runs the converter: status 0 when it wrote the output, 1 with one line on standard error when
    // it did not; standard output stays silent either way.
    void Run(std::vector<std::string> arguments, int expectedStatus = 0) {
        arguments.insert(arguments.begin(), "-convert");
        const test::ProgramRun run = test::RunProgramSplit(test::ProgramFolder() + "/Brivel", arguments);
        EXPECT_EQ(run.status, expectedStatus) << arguments[1] << " " << run.err;
        EXPECT_EQ(run.out, "");
        if (expectedStatus == 0) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            EXPECT_EQ(run.err.rfind("Brivel: ", 0), 0u) << run.err;
        }
    }
    std::string File(const std::string& name) const { return dir.File(name); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(dir.File(name)); }
    std::string Bytes(const std::string& name) const { return test::ReadFile(dir.File(name)); }

    test::TempDir dir;
    RgbaImage source_;
};

int Difference(const RgbaImage& a, const RgbaImage& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    int worst = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i)
        if (i % 4 != 3) worst = std::max(worst, std::abs(a.rgba[i] - b.rgba[i]));
    return worst;
}

TEST_F(Convert, EveryDirectionBetweenWebpJpegAndPng) {
    // Lossy steps change pixels a little; smooth photo-like content stays within these bounds.
    const std::vector<std::pair<std::string, int>> formats = {{"webp", 90}, {"jpg", 60}, {"png", 0}};
    for (const auto& [from, fromTolerance] : formats) {
        Run({File("source.png"), File("first." + from)});
        ASSERT_TRUE(Exists("first." + from)) << from;
        for (const auto& [to, toTolerance] : formats) {
            const std::string out = "from-" + from + "." + to;
            Run({File("first." + from), File(out)});
            ASSERT_TRUE(Exists(out)) << out;
            const RgbaImage decoded = test::DecodeWithImageMagick(File(out));
            const int difference = Difference(decoded, source_);
            EXPECT_GE(difference, 0) << out << " has the wrong size";
            EXPECT_LE(difference, fromTolerance + toTolerance + 10) << out;
        }
    }
    // PNG to PNG keeps every pixel.
    EXPECT_EQ(Difference(test::DecodeWithImageMagick(File("from-png.png")), source_), 0);
}

TEST_F(Convert, WebpQualityRules) {
    Run({File("source.png"), File("default.webp")});
    Run({File("source.png"), File("q75.webp"), "-quality", "75"});
    Run({File("source.png"), File("q80.webp"), "-quality", "80"});
    Run({File("source.png"), File("q101.webp"), "-quality", "101"});  // falls back to "WebpQuality" (80)
    EXPECT_TRUE(Bytes("default.webp") == Bytes("q75.webp")) << "default.webp differs from q75.webp";  // no "-quality": the encoder's own 75
    EXPECT_TRUE(Bytes("q101.webp") == Bytes("q80.webp")) << "q101.webp differs from q80.webp";
    EXPECT_TRUE(Bytes("q75.webp") != Bytes("q80.webp")) << "q75.webp equals q80.webp";
    ASSERT_TRUE(WriteSettingInt("WebpQuality", 75));
    Run({File("source.png"), File("q101b.webp"), "-quality", "101"});
    EXPECT_TRUE(Bytes("q101b.webp") == Bytes("q75.webp")) << "q101b.webp differs from q75.webp";

    // Lossless whatever "-quality" says: dwebp gives the source back exactly.
    Run({File("source.png"), File("lossless.webp"), "-lossless", "-quality", "30"});
    ASSERT_TRUE(test::Tool("/usr/bin/dwebp", {"-quiet", "-pam", File("lossless.webp"), "-o", File("l.pam")}));
    EXPECT_EQ(Difference(test::ReadPnm(File("l.pam")), source_), 0);
}

TEST_F(Convert, JpegQualityRules) {
    ASSERT_TRUE(WriteSettingInt("JpegQuality", 90));
    Run({File("source.png"), File("q0.jpg"), "-quality", "0"});
    Run({File("source.png"), File("none.jpeg")});
    Run({File("source.png"), File("q90.jpg"), "-quality", "90"});
    Run({File("source.png"), File("q50.JPG"), "-quality", "50"});
    EXPECT_TRUE(Bytes("q0.jpg") == Bytes("q90.jpg")) << "q0.jpg differs from q90.jpg";
    EXPECT_TRUE(Bytes("none.jpeg") == Bytes("q90.jpg")) << "none.jpeg differs from q90.jpg";
    EXPECT_TRUE(Bytes("q50.JPG") != Bytes("q90.jpg")) << "q50.JPG equals q90.jpg";
    std::string quality;
    ASSERT_EQ(test::RunProgram("/usr/bin/identify", {"-format", "%Q", File("q50.JPG")}, &quality), 0);
    EXPECT_EQ(quality, "50");
}

TEST_F(Convert, OutputWithoutExtensionIsWebp) {
    Run({File("source.png"), File("out")});
    ASSERT_TRUE(Exists("out"));
    EXPECT_EQ(Bytes("out").substr(0, 4), "RIFF");
    EXPECT_EQ(Bytes("out").substr(8, 4), "WEBP");
}

TEST_F(Convert, CropRectangleFromWidthAndHeight) {
    Run({File("source.png"), File("crop.png"), "-x1", "10", "-y1", "20", "-w", "100", "-h", "50"});
    const RgbaImage cropped = test::DecodeWithImageMagick(File("crop.png"));
    ASSERT_EQ(cropped.width, 100);
    ASSERT_EQ(cropped.height, 50);
    bool same = true;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) same = same && (cropped.At(x, y) & 0xFFFFFF) == (source_.At(10 + x, 20 + y) & 0xFFFFFF);
    EXPECT_TRUE(same);
    // Beyond the image: cut at its edges. Starting outside: not cropped.
    Run({File("source.png"), File("edge.png"), "-x1", "150", "-y1", "100", "-x2", "500", "-y2", "500"});
    EXPECT_EQ(test::DecodeWithImageMagick(File("edge.png")).width, 10);
    Run({File("source.png"), File("outside.png"), "-x1", "200", "-y1", "0", "-x2", "300", "-y2", "10"});
    EXPECT_EQ(test::DecodeWithImageMagick(File("outside.png")).width, 160);
}

TEST_F(Convert, OverwriteOnlyWhenAsked) {
    test::WriteFile(File("there.png"), "old");
    Run({File("source.png"), File("there.png")}, 1);
    EXPECT_EQ(Bytes("there.png"), "old");
    Run({File("source.png"), File("there.png"), "-overwrite"});
    EXPECT_EQ(test::DecodeWithImageMagick(File("there.png")).width, 160);
}

TEST_F(Convert, FailuresLeaveNoOutput) {
    Run({File("missing.png"), File("a.webp")}, 1);
    EXPECT_FALSE(Exists("a.webp"));
    test::WriteFile(File("garbage.jpg"), std::string(500, '\x42'));
    Run({File("garbage.jpg"), File("b.png")}, 1);
    EXPECT_FALSE(Exists("b.png"));
    Run({File("source.png"), File("c.unknown")}, 1);
    EXPECT_FALSE(Exists("c.unknown"));
    // Too wide for WebP: the encoder fails and the partial file is deleted.
    // (ImageMagick's policy refuses images this wide, so our own PNG writer makes the input.)
    PixelImage wide = AllocateImage(16400, 2);
    ASSERT_FALSE(wide.IsNull());
    std::fill(wide.pixels, wide.pixels + wide.PixelCount(), 0u);
    ASSERT_EQ(SavePng(wide, 100, File("wide.png")), nullptr);
    FreeImage(wide);
    Run({File("wide.png"), File("wide.webp")}, 1);
    EXPECT_FALSE(Exists("wide.webp"));
    // Icons are at most 255 x 255.
    ASSERT_TRUE(test::Tool("/usr/bin/convert", {"-size", "256x10", "xc:red", "PNG24:" + File("icon.png")}));
    Run({File("icon.png"), File("icon.ico")}, 1);
    EXPECT_FALSE(Exists("icon.ico"));
    // None of these left a temporary file behind.
    for (const std::string& name : test::FilesIn(dir.path())) EXPECT_NE(name.front(), '.') << name;
}

// The extension comes from the file name: a dot in a folder name does not count.
TEST_F(Convert, DottedFolderAndExtensionlessName) {
    std::filesystem::create_directory(File("my.photos"));
    Run({File("source.png"), File("my.photos/out")});
    EXPECT_EQ(Bytes("my.photos/out").substr(8, 4), "WEBP");
    Run({File("source.png"), File("my.photos/out.png")});
    EXPECT_EQ(test::DecodeWithImageMagick(File("my.photos/out.png")).width, 160);
}

// Only regular files are images: a folder named like one fails at once (it used to abort with
// std::bad_alloc), and so does a FIFO (it used to wait for a writer for ever).
TEST_F(Convert, FoldersAndFifosAreNoImages) {
    std::filesystem::create_directory(File("folder.gif"));
    ASSERT_EQ(::mkfifo(File("pipe.jpg").c_str(), 0600), 0);
    Run({File("folder.gif"), File("a.png")}, 1);
    Run({File("pipe.jpg"), File("b.png")}, 1);
    Run({"/dev/zero", File("c.png")}, 1);
    EXPECT_FALSE(Exists("a.png") || Exists("b.png") || Exists("c.png"));
}

// The corners are computed in 64 bits: x1 + w - 1 beyond 32 bits is a corner outside the image (no
// crop), not a wrapped negative number.
TEST_F(Convert, CornerArithmeticDoesNotWrap) {
    Run({File("source.png"), File("far.png"), "-x1", "2147483647", "-w", "2", "-y1", "0", "-h", "2"});
    EXPECT_EQ(test::DecodeWithImageMagick(File("far.png")).width, 160);
    Run({File("source.png"), File("wide.png"), "-x1", "150", "-w", "2147483647", "-y1", "0", "-h", "5"});
    const RgbaImage cut = test::DecodeWithImageMagick(File("wide.png"));
    EXPECT_EQ(cut.width, 10);  // cut at the right edge
    EXPECT_EQ(cut.height, 5);
}

std::uint32_t Crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string PngChunk(const std::string& type, const std::string& data) {
    auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(Crc32(type + data));
}

// An allocation that fails is a failed load, never an abort: a 20000 x 20000 PNG (1.6 GB of pixels)
// converted with the address space limited to 700 MB.
TEST_F(Convert, OutOfMemoryIsAFailedLoad) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    const std::string ihdr = {0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20, 8, 6, 0, 0, 0};
    test::WriteFile(File("huge.png"), "\x89PNG\r\n\x1A\n" + PngChunk("IHDR", ihdr) + PngChunk("IDAT", "") +
                                          PngChunk("IEND", ""));
    const test::ProgramRun run = test::RunProgramSplit(
        "/usr/bin/prlimit", {"--as=700000000", "--", test::ProgramFolder() + "/Brivel", "-convert", File("huge.png"),
                             File("huge.webp")});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("huge.png"), std::string::npos) << run.err;
    EXPECT_FALSE(Exists("huge.webp"));
}

// A full file system: the writer fails, the old output survives untouched and no temporary file
// remains. (Needs the right to mount a tmpfs; skipped otherwise.)
TEST_F(Convert, FullDiskKeepsTheOldOutput) {
    const std::string folder = File("small");
    std::filesystem::create_directory(folder);
    test::SmallFileSystem small(folder, "size=64k");
    if (!small.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    // The old outputs leave about 20 KiB free; a noisy 160 x 120 picture needs more as PNG and as BMP
    // (through FreeImage, whose writer reports its own failure).
    const std::pair<std::string, std::string> outputs[] = {{"out.png", std::string(40000, 'o')}, {"out.bmp", "old"}};
    for (const auto& [name, old] : outputs) test::WriteFile(folder + "/" + name, old);
    for (const auto& [name, old] : outputs) {
        Run({File("source.png"), folder + "/" + name, "-overwrite"}, 1);
        EXPECT_EQ(test::ReadFile(folder + "/" + name), old) << name;
    }
    EXPECT_EQ(test::FilesIn(folder), (std::vector<std::string>{"out.bmp", "out.png"}));
}

// The other formats reach the same conversion: GIF and the anymap plug-in as inputs, ICO, QOI, BGRA
// and the FreeImage formats as outputs, each read back by ImageMagick or by the program itself.
TEST_F(Convert, OtherFormatsInAndOut) {
    ASSERT_TRUE(test::Tool("/usr/bin/convert", {File("source.png"), File("source.gif")}));
    Run({File("source.gif"), File("from-gif.png")});
    ASSERT_TRUE(Exists("from-gif.png"));
    EXPECT_EQ(Difference(test::DecodeWithImageMagick(File("from-gif.png")),
                         test::DecodeWithImageMagick(File("source.gif"))), 0);

    test::WritePpm(File("source.ppm"), source_);
    Run({File("source.ppm"), File("from-ppm.png")});  // through the example plug-in
    ASSERT_TRUE(Exists("from-ppm.png"));
    EXPECT_EQ(Difference(test::DecodeWithImageMagick(File("from-ppm.png")), source_), 0);

    struct Output {
        std::string extension;
        bool readByImageMagick;
    };
    const Output outputs[] = {{"ico", true}, {"qoi", false}, {"bgra", false}, {"bmp", true}, {"tif", true}};
    for (const auto& output : outputs) {
        const std::string name = "out." + output.extension;
        Run({File("source.png"), File(name)});
        ASSERT_TRUE(Exists(name)) << name;
        RgbaImage decoded;
        if (output.readByImageMagick) {
            decoded = test::DecodeWithImageMagick(File(name));
        } else {
            const std::string back = "back-" + output.extension + ".png";
            Run({File(name), File(back)});
            ASSERT_TRUE(Exists(back)) << back;
            decoded = test::DecodeWithImageMagick(File(back));
        }
        EXPECT_EQ(Difference(decoded, source_), 0) << name;
    }
}

}  // namespace
}  // namespace brivel
