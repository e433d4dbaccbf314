// GIF decoding side by side with giflib: all frames of a 100-frame 500 x 500 animation composed onto
// a BGRA canvas, and one large still image. giflib's side is DGifSlurp plus the same composition
// (palette lookup, transparency, disposal), so both produce the same canvases.
#include "GifDecoder.h"
#include "ViewerState.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Creating the folder is harmless when it exists already, so every call may do it. Nothing here
// removes it, so a later run finds the fixtures again.
std::string FixtureFolder() {
    const fs::path folder = fs::temp_directory_path() / "brivel-bench-gif";
    fs::create_directories(folder);
    return folder.string();
}

// Made once with ImageMagick: 100 frames of a plasma picture rolled 5 pixels further each frame, and
// one 4000 x 3000 plasma still, both with 256-colour palettes.
std::string Fixture(const char* name) {
    const std::string path = FixtureFolder() + "/" + name;
    // A fixture is reused by name alone. After a change to the convert commands below, the old
    // file has to be deleted or the new command never runs.
    if (fs::exists(path)) return path;
    std::string command;
    if (std::string(name) == "animation.gif") {
        command = "/usr/bin/convert -size 500x500 -seed 7 plasma:fractal -colors 256 +write mpr:base +delete -delay 4";
        // The parentheses are escaped because std::system hands the line to a shell. The offsets
        // run from 0 to 99 * 5 = 495, below the width of 500, so no two frames have the same
        // offset.
        for (int i = 0; i < 100; ++i) command += " \\( mpr:base -roll +" + std::to_string(i * 5) + "+0 \\)";
        command += " -loop 0 '" + path + "'";
    } else {
        command = "/usr/bin/convert -size 4000x3000 -seed 9 plasma:fractal -colors 256 '" + path + "'";
    }
    // An empty path tells the callers that the command failed, and they skip their benchmark.
    if (std::system(command.c_str()) != 0) return {};
    return path;
}

void OursAnimation(benchmark::State& state) {
    const std::string path = Fixture("animation.gif");
    if (path.empty()) return state.SkipWithError("ImageMagick could not make the fixture");
    // Loading is inside the timed loop, as GiflibCompose also opens and decodes the file on each
    // pass.
    for (auto _ : state) {
        brivel::DecodedImage first = brivel::LoadGif(path, true);
        if (!first.animation) return state.SkipWithError("the fixture does not animate");
        int frame = first.frame;
        const int frames = first.animation->FrameCount();
        // LoadGif has delivered one frame already, so 100 frames take 99 steps.
        for (int i = 1; i < frames; ++i) (void)first.animation->NextFrame(first.image, frame);
        benchmark::DoNotOptimize(first.image.pixels[0]);
        brivel::FreeImage(first.image);
    }
}

void OursStill(benchmark::State& state) {
    const std::string path = Fixture("still.gif");
    if (path.empty()) return state.SkipWithError("ImageMagick could not make the fixture");
    for (auto _ : state) {
        brivel::PixelImage image = brivel::LoadGif(path, false).image;
        benchmark::DoNotOptimize(image.pixels[0]);
        brivel::FreeImage(image);
    }
}

// giflib: slurp the file, then compose every frame as the viewer would.
void GiflibCompose(const std::string& path, bool allFrames) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    // DGifSlurp decodes every image in the file, even when only the first is composed afterwards.
    if (!gif || DGifSlurp(gif) != GIF_OK) std::abort();
    const int w = gif->SWidth, h = gif->SHeight;
    std::vector<std::uint32_t> canvas(static_cast<std::size_t>(w) * h);
    std::vector<std::uint32_t> saved;
    const ColorMapObject* global = gif->SColorMap;
    // The background is opaque: red 255, green 128, blue 0 becomes 0xFFFF8000. Without a global
    // palette it is 0, fully transparent.
    const std::uint32_t background =
        global ? 0xFF000000u | (std::uint32_t{global->Colors[gif->SBackGroundColor].Red} << 16) |
                     (std::uint32_t{global->Colors[gif->SBackGroundColor].Green} << 8) |
                     global->Colors[gif->SBackGroundColor].Blue
               : 0;
    std::fill(canvas.begin(), canvas.end(), background);
    int previousDisposal = 0;
    GifImageDesc previous{};
    const int count = allFrames ? gif->ImageCount : 1;
    for (int i = 0; i < count; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& d = image.ImageDesc;
        GraphicsControlBlock gcb{};
        // Zero is a valid palette index, so the zeroed block alone would mark colour 0 as
        // transparent.
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &gcb);
        // A frame's disposal takes effect only when the next one is due, so the last frame stays
        // on the canvas.
        if (previousDisposal == 2) {
            for (int y = previous.Top; y < previous.Top + previous.Height; ++y)
                std::fill_n(canvas.begin() + y * w + previous.Left, previous.Width, background);
        } else if (previousDisposal == 3 && !saved.empty()) {
            canvas = saved;
        }
        previousDisposal = gcb.DisposalMode;
        previous = d;
        // The copy must be taken after the previous disposal and before this frame is drawn, since
        // disposal 3 brings back exactly that state.
        if (previousDisposal == 3) saved = canvas;
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : global;
        // With a canvas 500 wide, a frame at Left 400 with Width 200 would end at 600 and is not
        // drawn.
        if (!map || d.Left + d.Width > w || d.Top + d.Height > h) continue;
        // Entries past ColorCount stay 0, so any byte in the raster finds a defined colour.
        std::uint32_t palette[256] = {};
        for (int c = 0; c < map->ColorCount; ++c)
            palette[c] = 0xFF000000u | (std::uint32_t{map->Colors[c].Red} << 16) |
                         (std::uint32_t{map->Colors[c].Green} << 8) | map->Colors[c].Blue;
        for (int y = 0; y < d.Height; ++y) {
            const GifByteType* source = image.RasterBits + static_cast<std::size_t>(y) * d.Width;
            // With w 500, Top 10, Left 20 and y 5 the row starts at 15 * 500 + 20 = 7520.
            std::uint32_t* destination = canvas.data() + static_cast<std::size_t>(d.Top + y) * w + d.Left;
            if (gcb.TransparentColor == NO_TRANSPARENT_COLOR) {
                for (int x = 0; x < d.Width; ++x) destination[x] = palette[source[x]];
            } else {
                // A transparent pixel keeps the colour beneath but loses its alpha: 0xFF102030
                // becomes 0x00102030.
                for (int x = 0; x < d.Width; ++x)
                    destination[x] = source[x] == gcb.TransparentColor ? destination[x] & 0x00FFFFFFu : palette[source[x]];
            }
        }
        benchmark::DoNotOptimize(canvas[0]);
    }
    // Closing frees the rasters and palettes, so it has to follow the last frame.
    DGifCloseFile(gif, &error);
}

void GiflibAnimation(benchmark::State& state) {
    const std::string path = Fixture("animation.gif");
    if (path.empty()) return state.SkipWithError("ImageMagick could not make the fixture");
    for (auto _ : state) GiflibCompose(path, true);
}

void GiflibStill(benchmark::State& state) {
    const std::string path = Fixture("still.gif");
    if (path.empty()) return state.SkipWithError("ImageMagick could not make the fixture");
    for (auto _ : state) GiflibCompose(path, false);
}

BENCHMARK(OursAnimation)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(GiflibAnimation)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(OursStill)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(GiflibStill)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

// This defines main, so it must stay outside the unnamed namespace.
BENCHMARK_MAIN();
