// Copy of a 24-megapixel image to the clipboard, timed from the command to its return, in the real
// frame. Run on a real X server (the xcb clipboard) or offscreen:
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build-bench/bench/bench_clipboard_copy [ROUNDS]
//
// At 100 % and at 50 %; beside it the opaque image built alone, and the floor: one copy of the 96 MB
// pixel block into a fresh block allocated the same way.
#include "BenchMedian.h"
#include "ClipboardImage.h"
#include "CommandTable.h"
#include "MainFrame.h"
#include "PixelImage.h"
#include "ViewerState.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace brivel;
using Clock = std::chrono::steady_clock;

using bench::Median;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    constexpr int kWidth = 6000;
    constexpr int kHeight = 4000;

    // A photo-sized picture with varying content, written once as PNG and opened like any file.
    QTemporaryDir folder;
    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(picture.scanLine(y));
        for (int x = 0; x < kWidth; ++x) row[x] = 0xFF000000u | (x * 2654435761u ^ y * 40503u);
    }
    const QString path = folder.filePath(QStringLiteral("photo.png"));
    if (!picture.save(path, "PNG", 10)) return 1;
    picture = QImage();

    CMainFrame frame;
    frame.resize(1200, 800);
    frame.show();
    frame.OpenDocument(path.toStdString());
    if (frame.View()->Pixels().width != kWidth) return 1;

    // At 100 % the unpadded display image is handed over as it is; at any other zoom (here 50 %) the
    // opaque image is built from the pixels, which is also what a selection costs.
    for (const float zoom : {1.0f, 0.5f}) {
        TheViewerState().zoom = zoom;
        frame.View()->ShowDocumentFile();
        std::vector<double> copy;
        std::vector<double> build;
        std::vector<double> floor;
        for (int i = 0; i < rounds; ++i) {
            QApplication::clipboard()->clear();
            QApplication::processEvents();
            auto start = Clock::now();
            if (!frame.RunCommand(Cmd::Copy)) return 1;
            copy.push_back(MsSince(start));
            QApplication::processEvents();

            const PixelImage& source = frame.View()->Pixels();
            start = Clock::now();
            {
                const QImage image =
                    OpaqueClipboardImage(source, ImageRect{0, 0, source.width, source.height});
                build.push_back(MsSince(start));
            }
            start = Clock::now();
            Pixel* block = AllocatePixels(source.width, source.height);
            std::memcpy(block, source.pixels, source.PixelCount() * 4);
            floor.push_back(MsSince(start));
            FreePixels(block);
        }
        std::printf("platform %s, %d x %d at %.0f %%, %d rounds\n",
                    qPrintable(QGuiApplication::platformName()), kWidth, kHeight, zoom * 100, rounds);
        std::printf("  Copy to clipboard: median %.1f ms (min %.1f, max %.1f)\n", Median(copy),
                    *std::min_element(copy.begin(), copy.end()), *std::max_element(copy.begin(), copy.end()));
        std::printf("  the opaque image built from the pixels alone: median %.1f ms\n", Median(build));
        std::printf("  memcpy into a fresh block: median %.1f ms\n", Median(floor));
    }
    return 0;
}
