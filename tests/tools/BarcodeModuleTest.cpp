// Barcode.so through its C binding on codes made by qrencode and zint, with zbarimg as an independent
// reader where it knows the symbology; the inverted attempt, a selection, the UTF-8 cut, and the
// module missing or of the wrong kind.
#include "BarcodeReading.h"
#include "Binarise.h"
#include "ImageRegion.h"
#include "OracleImages.h"
#include "PngCodec.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace brivel {
namespace {

bool HaveFixtureTools() {
    return test::HasTool("/usr/bin/qrencode") && test::HasTool("/usr/bin/zint") &&
           test::HasTool("/usr/bin/convert");
}

class BarcodeModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveFixtureTools()) GTEST_SKIP() << "qrencode, zint or ImageMagick missing";
        SetModuleFolder(test::ProgramFolder());
        module = OpenBarcodeModule();
        ASSERT_EQ(module.status, ModuleBinding::Bound)
            << "Barcode.so not built into " << test::ProgramFolder();
    }
    void TearDown() override { SetModuleFolder(""); }

    // Reads a PNG the way the viewer holds it.
    PixelImage Load(const std::string& path) {
        PixelImage image = LoadPng(path).image;
        EXPECT_FALSE(image.IsNull()) << path;
        return image;
    }

    std::optional<std::string> Read(const std::string& path,
                                    const std::optional<ImageRect>& selection = std::nullopt) {
        PixelImage image = Load(path);
        auto result = ReadBarcodeInImage(image, selection, module.read);
        FreeImage(image);
        return result;
    }

    test::TempDir dir;
    BarcodeModule module;
};

struct Symbology {
    const char* name;
    std::vector<std::string>
        maker;  // program and arguments, with OUT and DATA standing for the file and the data
    const char* data;
    const char* type;     // as the module names it
    const char* decoded;  // what a reader returns (EAN-13 adds its check digit)
    bool zbarReadsIt;
};

TEST_F(BarcodeModuleTest, ReadsEverySymbologyMadeByTheGenerators) {
    const Symbology symbologies[] = {
        {"qr",
         {"/usr/bin/qrencode", "-s", "4", "-o", "OUT", "DATA"},
         "https://example.org/brivel?x=1",
         "QRCode",
         "https://example.org/brivel?x=1",
         true},
        {"ean13",
         {"/usr/bin/zint", "-b", "13", "-d", "DATA", "-o", "OUT"},
         "590123412345",
         "EAN-13",
         "5901234123457",
         true},
        {"code128",
         {"/usr/bin/zint", "-b", "20", "-d", "DATA", "-o", "OUT"},
         "Brivel-128",
         "Code128",
         "Brivel-128",
         true},
        {"datamatrix",
         {"/usr/bin/zint", "-b", "71", "--scale=3", "--quietzones", "-d", "DATA", "-o", "OUT"},
         "Brivel DataMatrix",
         "DataMatrix",
         "Brivel DataMatrix",
         false},
        {"pdf417",
         {"/usr/bin/zint", "-b", "55", "--scale=2", "--quietzones", "-d", "DATA", "-o", "OUT"},
         "Brivel PDF417",
         "PDF417",
         "Brivel PDF417",
         false},
    };
    for (const Symbology& s : symbologies) {
        const std::string path = dir.File(std::string(s.name) + ".png");
        std::vector<std::string> arguments;
        for (auto word = s.maker.begin() + 1; word != s.maker.end(); ++word)
            arguments.push_back(*word == "OUT" ? path : (*word == "DATA" ? std::string(s.data) : *word));
        ASSERT_TRUE(test::Tool(s.maker[0], arguments)) << s.name;

        const auto result = Read(path);
        ASSERT_TRUE(result) << s.name;
        EXPECT_EQ(*result, std::string(s.type) + ":" + s.decoded) << s.name;

        if (s.zbarReadsIt && test::HasTool("/usr/bin/zbarimg")) {
            std::string zbar;
            ASSERT_EQ(test::RunProgram("/usr/bin/zbarimg", {"-q", "--raw", path}, &zbar), 0) << s.name;
            // zbarimg ends its line with a newline; its standard error may carry unrelated warnings.
            EXPECT_NE(zbar.find(std::string(s.decoded) + "\n"), std::string::npos) << s.name << ": " << zbar;
        }
    }
}

TEST_F(BarcodeModuleTest, APdf417TurnedSidewaysInASmallPicture) {
    const std::string upright = dir.File("pdf417.png");
    const std::string sideways = dir.File("sideways.png");
    ASSERT_TRUE(test::Tool("/usr/bin/zint",
                           {"-b", "55", "--scale=2", "--quietzones", "-d", "Turned", "-o", upright}));
    ASSERT_TRUE(
        test::Tool("/usr/bin/convert", {upright, "-rotate", "90", "-alpha", "off", "PNG24:" + sideways}));
    const auto result = Read(sideways);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, "PDF417:Turned");
}

TEST_F(BarcodeModuleTest, ALightCodeOnADarkBackgroundNeedsTheSecondAttempt) {
    const std::string plain = dir.File("qr.png");
    const std::string negated = dir.File("negated.png");
    ASSERT_TRUE(test::Tool("/usr/bin/qrencode", {"-s", "4", "-o", plain, "light on dark"}));
    // A light grey code on a dark blue field: two levels that are not black and white.
    ASSERT_TRUE(test::Tool("/usr/bin/convert",
                           {plain, "-alpha", "off", "-negate", "-fill", "#202048", "-opaque", "black",
                            "-fill", "#D0D0C0", "-opaque", "white", "PNG24:" + negated}));
    PixelImage image = Load(negated);
    int calls = 0;
    const auto result = ReadBarcodeInImage(
        image, std::nullopt, [&](int w, int h, const unsigned char* grey, int capacity, char* out) {
            ++calls;
            return module.read(w, h, grey, capacity, out);
        });
    FreeImage(image);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, "QRCode:light on dark");
    EXPECT_EQ(calls, 2);
}

TEST_F(BarcodeModuleTest, ASelectionLimitsWhatIsRead) {
    const std::string left = dir.File("left.png");
    const std::string right = dir.File("right.png");
    const std::string both = dir.File("both.png");
    ASSERT_TRUE(test::Tool("/usr/bin/qrencode", {"-s", "4", "-o", left, "left code"}));
    ASSERT_TRUE(test::Tool("/usr/bin/qrencode", {"-s", "4", "-o", right, "right code"}));
    ASSERT_TRUE(test::Tool("/usr/bin/convert", {left, right, "+append", "-alpha", "off", "PNG24:" + both}));
    PixelImage image = Load(both);
    const int half = image.width / 2;
    const auto readLeft = ReadBarcodeInImage(image, ImageRect{0, 0, half, image.height}, module.read);
    // The right half, with the selection running past the image's right and bottom edges.
    const auto readRight =
        ReadBarcodeInImage(image, ImageRect{half, 0, image.width + 50, image.height + 50}, module.read);
    FreeImage(image);
    ASSERT_TRUE(readLeft);
    ASSERT_TRUE(readRight);
    EXPECT_EQ(*readLeft, "QRCode:left code");
    EXPECT_EQ(*readRight, "QRCode:right code");
}

TEST_F(BarcodeModuleTest, ALongTextIsCutAtACharacterBoundary) {
    std::string text;
    for (int i = 0; i < 600; ++i) text += "\xC3\xA9";  // é, two bytes each: 1200 bytes
    const std::string path = dir.File("long.png");
    ASSERT_TRUE(test::Tool("/usr/bin/qrencode", {"-s", "3", "-o", path, text}));
    PixelImage image = Load(path);
    const BarcodeGreySource source(image, ImageRect{0, 0, image.width, image.height});
    std::vector<std::uint8_t> grey;
    ASSERT_TRUE(source.Grey(false, grey));
    FreeImage(image);

    const std::string full = "QRCode:" + text;
    struct Case {
        int capacity;
        std::size_t length;  // the prefix of `full` written
    } const cases[] = {
        {1023, 1023},                  // "QRCode:" and 508 whole characters
        {1022, 1021},                  // the 509th would be split
        {1021, 1021}, {9, 9}, {8, 7},  // the cut would split the first é
        {0, 0},
    };
    for (const Case& c : cases) {
        std::vector<char> result(static_cast<std::size_t>(c.capacity) + 1, 'x');
        EXPECT_GT(module.read(source.Width(), source.Height(), grey.data(), c.capacity, result.data()), 0);
        EXPECT_EQ(std::string(result.data()), full.substr(0, c.length)) << "capacity " << c.capacity;
    }
}

TEST_F(BarcodeModuleTest, BadArgumentsAreFailures) {
    std::vector<unsigned char> grey(16, 255);
    char result[8] = "x";
    EXPECT_LT(module.read(4, 4, nullptr, 7, result), 0);
    EXPECT_EQ(result[0], '\0');
    EXPECT_LT(module.read(0, 4, grey.data(), 7, result), 0);
    EXPECT_LT(module.read(4, -1, grey.data(), 7, result), 0);
    EXPECT_LT(module.read(4, 4, grey.data(), -1, result), 0);
    EXPECT_LT(module.read(4, 4, grey.data(), 7, nullptr), 0);
    EXPECT_EQ(module.read(4, 4, grey.data(), 7, result), 0);  // a blank image: nothing found
}

TEST(BarcodeModuleBinding, MissingOrWithoutTheFunction) {
    test::TempDir empty;
    SetModuleFolder(empty.path().string());
    EXPECT_EQ(OpenBarcodeModule().status, ModuleBinding::Missing);

    // Any loadable library without ReadBarcode, under the module's name.
    test::TempDir other;
    std::filesystem::copy_file(test::ProgramFolder() + "/plugins/ppm.so", other.File(kBarcodeModuleName));
    SetModuleFolder(other.path().string());
    EXPECT_EQ(OpenBarcodeModule().status, ModuleBinding::Unsupported);
    SetModuleFolder("");
}

}  // namespace
}  // namespace brivel
