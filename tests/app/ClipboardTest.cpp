// Copy, Copy Frame, Paste, Paste with Transparency and Copy Filename through the real frame.
//
// The first group runs on the offscreen platform, whose clipboard lives inside the process. The
// second needs a real X server and another program on the other end of the clipboard: each of those
// tests runs again in a child of this program under xvfb-run, on Qt's xcb platform, with xclip as
// the outside party.
#include "ClipboardImage.h"
#include "CommandTable.h"
#include "FrameFixture.h"
#include "SettingsStore.h"
#include "TestSupport.h"
#include "ViewerState.h"
#include "XvfbChild.h"
#include "ZoomMath.h"

#include <QClipboard>
#include <QMimeData>
#include <QProcess>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace brivel {
namespace {

namespace fs = std::filesystem;

// A picture whose every pixel differs, with alpha values from fully transparent to opaque.
std::string WriteDistinctImage(const test::TempDir& dir, const std::string& name, int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x * 7 % 256, y * 31 % 256, (x + y) * 13 % 256, (x * 17 + y) % 256));
    const std::string path = dir.File(name);
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
    return path;
}

// The pixels of a QImage as 0xAARRGGBB values, row by row.
std::vector<std::uint32_t> PixelsOf(const QImage& image) {
    const QImage plain = image.convertToFormat(QImage::Format_ARGB32);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) pixels.push_back(plain.pixel(x, y));
    return pixels;
}

// The part of the view's image a copy should hold, made opaque.
std::vector<std::uint32_t> OpaqueRect(const PixelImage& image, int left, int top, int width, int height) {
    std::vector<std::uint32_t> pixels;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            pixels.push_back(image.pixels[static_cast<std::size_t>(y) * image.width + x] | 0xFF000000u);
    return pixels;
}

class ClipboardTest : public MainFrameTest {
protected:
    QClipboard* Clipboard() { return QApplication::clipboard(); }
    static std::int32_t StoredCounter() { return ReadSettingInt("ClipboardCounter", -1); }
};

TEST_F(ClipboardTest, CopyTakesTheSelectionOrTheWholeImageAtItsOwnSizeAlwaysOpaque) {
    const std::string path = WriteDistinctImage(dir, "a.png", 101, 9);
    UseList({path});
    frame->OpenFile(path);
    const PixelImage& pixels = frame->View()->Pixels();
    ASSERT_EQ(pixels.width, 101);

    // 100 %: 101 wide, not the display image's 104.
    Key(Qt::Key_C, Qt::ControlModifier);
    QImage copied = Clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(101, 9));
    EXPECT_FALSE(copied.hasAlphaChannel());
    EXPECT_EQ(PixelsOf(copied), OpaqueRect(pixels, 0, 0, 101, 9));

    // 50 %: still the whole image at its own size.
    TheViewerState().zoom = 0.5f;
    frame->View()->ShowDocumentFile();
    Key(Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(PixelsOf(Clipboard()->image()), OpaqueRect(pixels, 0, 0, 101, 9));

    // A selection: rows 2 to 4 and columns 10 to 13 (1-based, inclusive).
    frame->View()->SetSelection(2, 10, 13, 4);
    ASSERT_TRUE(frame->View()->HasSelection());
    Key(Qt::Key_C, Qt::ControlModifier);
    copied = Clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(4, 3));
    EXPECT_EQ(PixelsOf(copied), OpaqueRect(pixels, 9, 1, 4, 3));
}

// At 100 % an unpadded display image is shared with the clipboard: the next image of the same size
// must go into a display image of its own, not into the copied one.
TEST_F(ClipboardTest, ACopyKeepsItsPixelsWhenTheNextImageIsShown) {
    const std::string first = WriteDistinctImage(dir, "a.png", 100, 9);
    const std::string second = WriteImage(dir, "b.png", 100, 9);
    UseList({first, second});
    frame->OpenFile(first);
    const std::vector<std::uint32_t> expected = OpaqueRect(frame->View()->Pixels(), 0, 0, 100, 9);
    Key(Qt::Key_C, Qt::ControlModifier);
    Key(Qt::Key_Space);
    ASSERT_EQ(TheViewerState().currentPath, second);
    EXPECT_EQ(PixelsOf(Clipboard()->image()), expected);
    EXPECT_EQ(PixelsOf(frame->View()->DisplayImage()), OpaqueRect(frame->View()->Pixels(), 0, 0, 100, 9));
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(PixelsOf(Clipboard()->image()), OpaqueRect(frame->View()->Pixels(), 0, 0, 100, 9));
}

TEST_F(ClipboardTest, CopyFrameTakesTheDisplayAtItsZoomWithoutPadding) {
    const std::string path = WriteDistinctImage(dir, "a.png", 101, 40);
    UseList({path});
    frame->OpenFile(path);
    TheViewerState().zoom = 0.5f;
    frame->View()->ShowDocumentFile();
    const ScaledSize scaled = ScaledSizeFor(101, 40, 0.5f);
    const QImage& display = frame->View()->DisplayImage();
    ASSERT_GT(display.width(), scaled.width);  // the display image is padded here
    Key(Qt::Key_K, Qt::ControlModifier);
    const QImage copied = Clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(scaled.width, scaled.height));
    EXPECT_EQ(PixelsOf(copied), PixelsOf(display.copy(0, 0, scaled.width, scaled.height)));
}

TEST_F(ClipboardTest, NothingIsCopiedFromTheStandInOfAnUnreadableFile) {
    const std::string broken = dir.File("broken.png");
    test::WriteFile(broken, "not a picture at all");
    UseList({broken});
    frame->OpenFile(broken);
    ASSERT_FALSE(frame->View()->HasPixels());
    Clipboard()->setText(QStringLiteral("before"));
    frame->UpdateCommandStates();
    EXPECT_FALSE(frame->ActionFor(Cmd::Copy)->isEnabled());
    EXPECT_FALSE(frame->ActionFor(Cmd::CopyFrame)->isEnabled());
    Key(Qt::Key_C, Qt::ControlModifier);
    Key(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(Clipboard()->text().toStdString(), "before");
    EXPECT_FALSE(Clipboard()->mimeData()->hasImage());
}

TEST_F(ClipboardTest, PasteNamesContinueTheStoredCounterAndReloadReturns) {
    const std::string shown = WriteDistinctImage(dir, "shown.png", 8, 8);
    UseList({shown});
    frame->OpenFile(shown);
    ASSERT_TRUE(WriteSettingInt("ClipboardCounter", 7));
    QImage image(5, 3, QImage::Format_RGB32);
    image.fill(QColor(10, 20, 30));
    Clipboard()->setImage(image);
    frame->UpdateCommandStates();
    ASSERT_TRUE(frame->ActionFor(Cmd::Paste)->isEnabled());

    Key(Qt::Key_V, Qt::ControlModifier);
    ViewerState& state = TheViewerState();
    EXPECT_EQ(state.currentPath, "Clipboard8");
    EXPECT_EQ(StoredCounter(), 8);
    EXPECT_EQ(state.pathBeforePaste, shown);
    EXPECT_EQ(frame->View()->Pixels().width, 5);
    EXPECT_EQ(frame->View()->Pixels().pixels[0], 0xFF0A141Eu);

    ASSERT_TRUE(frame->RunCommand(Cmd::PasteWithTransparency));
    EXPECT_EQ(state.currentPath, "ClipboardWithTransparency9");
    EXPECT_EQ(state.pathBeforePaste, shown);               // a paste over a paste keeps the file
    EXPECT_EQ(frame->RecentFiles().Entries().size(), 1u);  // pasted names are not recent files
    // A pasted image cannot be renamed, deleted or named on the clipboard.
    frame->UpdateCommandStates();
    for (Cmd id : {Cmd::RenameFile, Cmd::DeleteFile, Cmd::CopyFilename, Cmd::CopyFile, Cmd::Refresh})
        EXPECT_FALSE(frame->ActionFor(id)->isEnabled()) << id;
    EXPECT_TRUE(frame->ActionFor(Cmd::Copy)->isEnabled());

    frame->View()->Reload();
    EXPECT_EQ(state.currentPath, shown);
    EXPECT_EQ(frame->View()->Pixels().width, 8);
}

TEST_F(ClipboardTest, PasteMakesOpaqueOrKeepsAlphaAndTakesEveryReadableKind) {
    UseList({});
    QImage transparent(4, 2, QImage::Format_ARGB32);
    transparent.fill(qRgba(200, 100, 50, 0));
    Clipboard()->setImage(transparent);
    ASSERT_TRUE(frame->RunCommand(Cmd::Paste));
    EXPECT_EQ(frame->View()->Pixels().pixels[0], 0xFFC86432u);
    ASSERT_TRUE(frame->RunCommand(Cmd::PasteWithTransparency));
    EXPECT_EQ(frame->View()->Pixels().pixels[7], 0x00C86432u);

    QImage paletted(3, 1, QImage::Format_Indexed8);
    paletted.setColorTable({qRgb(255, 0, 0), qRgb(0, 255, 0), qRgba(0, 0, 255, 128)});
    for (int x = 0; x < 3; ++x) paletted.setPixel(x, 0, static_cast<uint>(x));
    QImage grey(2, 1, QImage::Format_Grayscale8);
    grey.scanLine(0)[0] = 0x10;
    grey.scanLine(0)[1] = 0xF0;
    QImage sixteen(2, 1, QImage::Format_RGB16);
    sixteen.fill(QColor(255, 255, 255));
    struct Case {
        QImage image;
        Cmd command;
        std::vector<Pixel> expected;
    };
    const Case cases[] = {
        {paletted, Cmd::PasteWithTransparency, {0xFFFF0000u, 0xFF00FF00u, 0x800000FFu}},
        {paletted, Cmd::Paste, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}},
        {grey, Cmd::PasteWithTransparency, {0xFF101010u, 0xFFF0F0F0u}},
        {sixteen, Cmd::Paste, {0xFFFFFFFFu, 0xFFFFFFFFu}},
    };
    for (const Case& c : cases) {
        Clipboard()->setImage(c.image);
        ASSERT_TRUE(frame->RunCommand(c.command));
        const PixelImage& pixels = frame->View()->Pixels();
        ASSERT_EQ(pixels.width, c.image.width());
        EXPECT_EQ(std::vector<Pixel>(pixels.pixels, pixels.pixels + pixels.PixelCount()), c.expected);
    }
}

TEST_F(ClipboardTest, ARefusedPasteChangesNothing) {
    const std::string shown = WriteDistinctImage(dir, "shown.png", 8, 8);
    UseList({shown});
    frame->OpenFile(shown);
    ASSERT_TRUE(WriteSettingInt("ClipboardCounter", 3));
    // Claims to be an image, but nothing can read it.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("application/x-qt-image"), QByteArray("garbage"));
    Clipboard()->setMimeData(data);
    frame->UpdateCommandStates();
    ASSERT_TRUE(frame->ActionFor(Cmd::Paste)->isEnabled());
    const Pixel* before = frame->View()->Pixels().pixels;
    TheViewerState().pathBeforePaste.clear();

    Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(frame->RunCommand(Cmd::PasteWithTransparency));
    EXPECT_EQ(TheViewerState().currentPath, shown);
    EXPECT_EQ(frame->View()->Pixels().pixels, before);
    EXPECT_EQ(StoredCounter(), 3);
    EXPECT_TRUE(TheViewerState().pathBeforePaste.empty());
}

TEST_F(ClipboardTest, AFileNamedLikeAPasteIsAFile) {
    const fs::path sub = dir.path() / "in.a.dotted.folder";
    fs::create_directory(sub);
    const std::string file = (sub / "Clipboard12").string();
    fs::copy_file(WriteDistinctImage(dir, "x.png", 6, 6), file);
    UseList({file});
    const fs::path before = fs::current_path();
    fs::current_path(sub);
    frame->OpenDocument("Clipboard12");  // as from the command line, relative
    fs::current_path(before);
    EXPECT_EQ(TheViewerState().currentPath, file);
    EXPECT_EQ(frame->View()->Pixels().width, 6);  // read from the file, not the clipboard
    frame->UpdateCommandStates();
    for (Cmd id : {Cmd::RenameFile, Cmd::DeleteFile, Cmd::CopyFilename})
        EXPECT_TRUE(frame->ActionFor(id)->isEnabled()) << id;
}

TEST_F(ClipboardTest, CopyFilenamePutsTheFullPathAsText) {
    const std::string path = WriteDistinctImage(dir, "Bild ü €.png", 4, 4);
    UseList({path});
    frame->OpenFile(path);
    Key(Qt::Key_F11);
    EXPECT_EQ(Clipboard()->text().toStdString(), path);
    EXPECT_FALSE(Clipboard()->mimeData()->hasImage());
}

// ---- Through a real X server, with xclip on the other end ----

constexpr const char* kXChildMarker = "BRIVEL_CLIPBOARD_X_CHILD";

bool InXChild() {
    return test::InXvfbChild(kXChildMarker);
}

// The X tests run their body only in the child, with xclip as the other party.
#define RUN_UNDER_XVFB() BRIVEL_RUN_UNDER_XVFB(kXChildMarker, {"/usr/bin/xclip"})

class ClipboardXTest : public ClipboardTest {
protected:
    // The frame as the base fixture makes it, except that without a window manager the window is
    // never activated; the commands are run directly instead of by keys.
    void SetUp() override {
        if (!InXChild()) return;
        TheViewerState().currentPath.clear();
        TheViewerState().zoom = TheViewerState().lockedZoom = 1.0f;
        frame = std::make_unique<CMainFrame>();
        frame->Prompts().error = [this](const QString& text) { errors.push_back(text.toStdString()); };
        frame->resize(800, 600);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }
    void TearDown() override {
        if (!InXChild()) return;
        if (owner_.state() != QProcess::NotRunning) {
            owner_.kill();
            owner_.waitForFinished(5000);
        }
        ClipboardTest::TearDown();
    }

    // Runs xclip to the end while this program keeps answering the X server (it owns the clipboard
    // xclip reads from). Returns its standard output.
    QByteArray Xclip(const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("/usr/bin/xclip"), arguments);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (process.state() != QProcess::NotRunning && std::chrono::steady_clock::now() < deadline)
            QTest::qWait(10);
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return process.readAllStandardOutput();
    }

    // xclip takes the clipboard with the file's bytes as `type` and keeps serving it.
    void OfferWithXclip(const std::string& file, const char* type) {
        owner_.start(QStringLiteral("/usr/bin/xclip"),
                     {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                      QStringLiteral("-t"), QString::fromLatin1(type), QStringLiteral("-i"),
                      QString::fromStdString(file)});
        ASSERT_TRUE(owner_.waitForStarted());
        // Until the clipboard has changed hands, nothing can be pasted from it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!Clipboard()->mimeData()->formats().contains(QString::fromLatin1(type)) &&
               std::chrono::steady_clock::now() < deadline)
            QTest::qWait(10);
        frame->UpdateCommandStates();
    }

    QProcess owner_;
};

TEST_F(ClipboardXTest, WhatCopyPlacesDecodesToTheImagesPixels) {
    RUN_UNDER_XVFB();
    const std::string path = WriteDistinctImage(dir, "a.png", 101, 9);
    UseList({path});
    frame->OpenFile(path);
    frame->View()->SetSelection(2, 3, 50, 9);
    ASSERT_TRUE(frame->RunCommand(Cmd::Copy));
    const QByteArray targets = Xclip({"-o", "-selection", "clipboard", "-t", "TARGETS"});
    EXPECT_TRUE(targets.contains("image/png")) << targets.toStdString();
    const std::string png = dir.File("from-xclip.png");
    test::WriteFile(png, Xclip({"-o", "-selection", "clipboard", "-t", "image/png"}).toStdString());
    // ImageMagick is the independent decoder of what another program received.
    const std::vector<std::uint32_t> decoded = test::ImageMagickBgra(png);
    EXPECT_EQ(decoded, OpaqueRect(frame->View()->Pixels(), 2, 1, 48, 8));
}

TEST_F(ClipboardXTest, WhatXclipOffersPastes) {
    RUN_UNDER_XVFB();
    UseList({});
    // A paletted PNG with a transparent entry, made by ImageMagick.
    const std::string png = dir.File("offered.png");
    ASSERT_EQ(test::RunProgram("/usr/bin/convert",
                               {"-size", "3x2", "xc:red", "xc:none", "xc:blue", "+append", "PNG8:" + png}),
              0);
    const std::vector<std::uint32_t> expected = test::ImageMagickBgra(png);
    ASSERT_EQ(expected.size(), 18u);
    OfferWithXclip(png, "image/png");
    ASSERT_TRUE(frame->RunCommand(Cmd::PasteWithTransparency));
    const PixelImage& pixels = frame->View()->Pixels();
    ASSERT_EQ(pixels.width, 9);
    ASSERT_EQ(pixels.height, 2);
    std::vector<std::uint32_t> got(pixels.pixels, pixels.pixels + pixels.PixelCount());
    // Fully transparent pixels carry no colour worth comparing.
    for (std::size_t i = 0; i < got.size(); ++i)
        if (AlphaOf(expected[i]) == 0)
            EXPECT_EQ(AlphaOf(got[i]), 0u) << i;
        else
            EXPECT_EQ(got[i], expected[i]) << i;
    ASSERT_TRUE(frame->RunCommand(Cmd::Paste));
    EXPECT_EQ(AlphaOf(frame->View()->Pixels().pixels[4]), 0xFFu);
}

TEST_F(ClipboardXTest, AnOfferedImageNothingCanReadIsRefused) {
    RUN_UNDER_XVFB();
    const std::string shown = WriteDistinctImage(dir, "shown.png", 8, 8);
    UseList({shown});
    frame->OpenFile(shown);
    ASSERT_TRUE(WriteSettingInt("ClipboardCounter", 41));
    const std::string garbage = dir.File("garbage");
    test::WriteFile(garbage, "this is no PNG");
    OfferWithXclip(garbage, "image/png");
    frame->RunCommand(Cmd::Paste);
    EXPECT_EQ(TheViewerState().currentPath, shown);
    EXPECT_EQ(frame->View()->Pixels().width, 8);
    EXPECT_EQ(StoredCounter(), 41);
}

TEST_F(ClipboardXTest, CopyFilenameGivesOtherProgramsTheExactPath) {
    RUN_UNDER_XVFB();
    const std::string path = WriteDistinctImage(dir, "Bild ü \"q\".png", 4, 4);
    UseList({path});
    frame->OpenFile(path);
    ASSERT_TRUE(frame->RunCommand(Cmd::CopyFilename));
    const QByteArray text = Xclip({"-o", "-selection", "clipboard", "-t", "UTF8_STRING"});
    EXPECT_EQ(text.toStdString(), path);  // UTF-8, no terminating zero
}

}  // namespace
}  // namespace brivel
