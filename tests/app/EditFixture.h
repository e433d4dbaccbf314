#pragma once
// The real frame with a file shown, for the window tests of the editing commands: pictures made by
// ImageMagick, the open-files prompt answered by the test, and the expected result of an operation
// computed on a copy of the shown pixels.
#include "CommandTable.h"
#include "EditResult.h"
#include "FrameFixture.h"
#include "ModalAnswer.h"
#include "ViewerState.h"

#include <QApplication>
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

namespace brivel {

// An image's size and pixels, compared as a whole.
struct Snapshot {
    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels;
    bool operator==(const Snapshot&) const = default;
};

inline Snapshot SnapshotOf(const PixelImage& image) {
    Snapshot snapshot{image.width, image.height, {}};
    if (!image.IsNull()) snapshot.pixels.assign(image.pixels, image.pixels + image.PixelCount());
    return snapshot;
}

// What `operation` makes of a copy of `source` (the copy and its undo block are freed).
inline Snapshot Expected(const PixelImage& source, const std::function<EditResult(PixelImage&)>& operation) {
    PixelImage copy = CopyImage(source);
    EditResult result = operation(copy);
    FreeImage(result.undo);
    Snapshot snapshot = SnapshotOf(copy);
    FreeImage(copy);
    return snapshot;
}

// Failures show the size and the first pixels.
inline std::ostream& operator<<(std::ostream& out, const Snapshot& s) {
    out << s.width << " x " << s.height << std::hex;
    for (std::size_t i = 0; i < s.pixels.size() && i < 6; ++i) out << " " << s.pixels[i];
    return out << std::dec;
}

class EditFrameTest : public MainFrameTest {
protected:
    void SetUp() override {
        MainFrameTest::SetUp();
        frame->Prompts().openFiles = [this](const QStringList& filters, const QString& folder,
                                            bool multiple) {
            askedFilters = filters;
            askedFolder = folder.toStdString();
            askedMultiple = multiple;
            fullscreenWhenAsked = TheViewerState().fullscreen;
            ++filesAsked;
            QStringList chosen;
            for (const std::string& path : openChoices) chosen << QString::fromStdString(path);
            return chosen;
        };
    }

    // A w x h picture whose neighbouring pixels differ, made by ImageMagick; opaque with its alpha
    // stored, so that the viewer and ImageMagick read the same four bytes.
    std::string MakePicture(const std::string& name, int width, int height, unsigned seed = 7) {
        const std::string path = dir.File(name);
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        EXPECT_EQ(test::RunProgram("/usr/bin/convert", {"-seed", std::to_string(seed), "-size", size,
                                                        "plasma:", "PNG32:" + path}),
                  0);
        return path;
    }

    // ImageMagick's `arguments` applied to `source`, decoded as the viewer's pixels.
    Snapshot ImageMagickResult(const std::string& source, const std::vector<std::string>& arguments) {
        const std::string out = dir.File("expected" + std::to_string(++resultCount) + ".png");
        std::vector<std::string> all{source};
        all.insert(all.end(), arguments.begin(), arguments.end());
        all.push_back("PNG32:" + out);
        EXPECT_EQ(test::RunProgram("/usr/bin/convert", all), 0);
        std::string info;
        EXPECT_EQ(test::RunProgram("/usr/bin/identify", {"-format", "%w %h", out}, &info), 0);
        Snapshot snapshot;
        std::sscanf(info.c_str(), "%d %d", &snapshot.width, &snapshot.height);
        snapshot.pixels = test::ImageMagickBgra(out);
        return snapshot;
    }

    void Show(const std::string& path) {
        UseList({path});
        frame->OpenFile(path);
        ASSERT_TRUE(frame->View()->HasPixels()) << path;
    }

    [[nodiscard]] Snapshot Shown() const { return SnapshotOf(frame->View()->Pixels()); }

    // The display image at 100 %: the shown pixels, made opaque.
    [[nodiscard]] bool DisplayShowsPixels() const {
        const PixelImage& image = frame->View()->Pixels();
        const QImage& display = frame->View()->DisplayImage();
        if (display.height() != image.height || display.width() < image.width) return false;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (display.pixel(x, y) !=
                    (image.pixels[static_cast<std::size_t>(y) * image.width + x] | 0xFF000000u))
                    return false;
        return true;
    }

    // Runs `answer` on the modal dialog that `trigger` opens; a dialog the answer leaves open is
    // cancelled. The offscreen platform does not hand activation back when a dialog closes, and the
    // frame's keys work only in the active window.
    void WithDialog(const std::function<void()>& trigger,
                    const std::function<void(QDialog* dialog)>& answer) {
        test::AnswerModal<QDialog>([answer](QDialog* dialog) {
            answer(dialog);
            if (dialog->isVisible()) dialog->reject();
        });
        trigger();
        QApplication::setActiveWindow(frame.get());
    }

    std::vector<std::string> openChoices;
    QStringList askedFilters;
    std::string askedFolder;
    bool askedMultiple = false;
    bool fullscreenWhenAsked = false;
    int filesAsked = 0;
    int resultCount = 0;
};

}  // namespace brivel
