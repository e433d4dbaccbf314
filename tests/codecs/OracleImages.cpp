/*
 * Makes synthetic pictures, writes and reads them as PAM or PPM, and measures how far a decoded
 * image is from a reference. A test can write a picture, have an outside program turn it into the
 * format under test, decode that file both ways and compare the two results channel by channel.
 * RgbaImage carries the pixels between these steps. Failures come back as values, such as an image
 * of width 0 or a difference of -1, so the caller has to check a result before using it.
 */
#include "OracleImages.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "TestSupport.h"

namespace brivel::test {

std::uint32_t RgbaImage::At(int x, int y) const {
    // No bounds check: x and y must lie inside the picture. The bytes 10 20 30 FF (hex) give
    // 0xFF102030, the layout MaxChannelDifference takes apart by shifts.
    const std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 4;
    return (static_cast<std::uint32_t>(p[3]) << 24) | (static_cast<std::uint32_t>(p[0]) << 16) |
           (static_cast<std::uint32_t>(p[1]) << 8) | p[2];
}

RgbaImage MakePhotoLike(int width, int height, bool varyingAlpha, unsigned seed) {
    RgbaImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    // The seed fixes the noise, so a repeated call yields the same picture. Alpha takes no random
    // numbers, so varyingAlpha leaves the colours unchanged.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-6, 6);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double fx = static_cast<double>(x) / width, fy = static_cast<double>(y) / height;
            const double ring = 0.5 + 0.5 * std::sin(std::hypot(fx - 0.4, fy - 0.6) * 40.0);
            // Noise can push a dark value below 0, for example to about -6 at the left edge where
            // ring is near 0, and converting a negative double to a byte is undefined.
            auto clamp = [](double v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
            std::uint8_t* p = image.rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
            p[0] = clamp(255 * fx * 0.8 + 40 * ring + noise(random));
            p[1] = clamp(200 * fy + 30 * ring + noise(random));
            p[2] = clamp(120 + 100 * (ring - 0.5) + noise(random));
            // Steps of 7 modulo 256 pass through all 256 alpha values in 256 neighbouring pixels
            // of a row; the pixel (1, 2) gets 13.
            p[3] = varyingAlpha ? static_cast<std::uint8_t>((x * 7 + y * 3) % 256) : 255;
        }
    return image;
}

void WritePam(const std::string& path, const RgbaImage& image, bool withAlpha) {
    std::ofstream out(path, std::ios::binary);
    out << "P7\nWIDTH " << image.width << "\nHEIGHT " << image.height << "\nDEPTH " << (withAlpha ? 4 : 3)
        << "\nMAXVAL 255\nTUPLTYPE " << (withAlpha ? "RGB_ALPHA" : "RGB") << "\nENDHDR\n";
    for (std::size_t i = 0; i < image.rgba.size(); i += 4)
        out.write(reinterpret_cast<const char*>(image.rgba.data() + i), withAlpha ? 4 : 3);
}

void WritePpm(const std::string& path, const RgbaImage& image) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << image.width << " " << image.height << "\n255\n";
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) out.write(reinterpret_cast<const char*>(image.rgba.data() + i), 3);
}

RgbaImage ReadPnm(const std::string& path) {
    const std::string bytes = ReadFile(path);
    std::istringstream in(bytes);
    std::string magic;
    in >> magic;
    RgbaImage image;
    int depth = 0, maxval = 0;
    if (magic == "P7") {
        std::string key;
        // Header fields may come in any order. A key not used here, such as TUPLTYPE, has the rest
        // of its line dropped so that its value is not taken for the next key.
        while (in >> key && key != "ENDHDR") {
            if (key == "WIDTH") in >> image.width;
            else if (key == "HEIGHT") in >> image.height;
            else if (key == "DEPTH") in >> depth;
            else if (key == "MAXVAL") in >> maxval;
            else { std::string rest; std::getline(in, rest); }
        }
    } else if (magic == "P6" || magic == "P5") {
        in >> image.width >> image.height >> maxval;
        depth = magic == "P6" ? 3 : 1;
    } else {
        return {};
    }
    in.get();  // the one whitespace byte after the header
    // A field missing from the header is still 0 and fails here too, before the sizes are used to
    // allocate.
    if (maxval != 255 || depth < 1 || depth > 4 || image.width <= 0 || image.height <= 0) return {};
    const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
    std::string data(count * depth, '\0');
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    if (static_cast<std::size_t>(in.gcount()) != data.size()) return {};
    image.rgba.resize(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        const auto* s = reinterpret_cast<const std::uint8_t*>(data.data()) + i * depth;
        std::uint8_t* d = image.rgba.data() + i * 4;
        // Depth 1 and 2 are grey, copied to all three colours; the second sample of depth 2 is
        // alpha.
        if (depth <= 2) d[0] = d[1] = d[2] = s[0];
        else d[0] = s[0], d[1] = s[1], d[2] = s[2];
        d[3] = depth == 4 ? s[3] : depth == 2 ? s[1] : 255;
    }
    return image;
}

bool Tool(const std::string& program, const std::vector<std::string>& arguments) {
    std::string output;
    const int status = RunProgram(program, arguments, &output);
    if (status != 0) std::fprintf(stderr, "%s failed (%d): %s\n", program.c_str(), status, output.c_str());
    return status == 0;
}

bool HasTool(const std::string& program) { return access(program.c_str(), X_OK) == 0; }

RgbaImage DecodeWithImageMagick(const std::string& path) {
    const std::string pam = path + ".oracle.pam";
    // [0] takes the first frame, so an animation gives one picture. Depth 8 gives the maxval 255
    // that ReadPnm insists on.
    if (!Tool("/usr/bin/convert", {path + "[0]", "-depth", "8", "-define", "pam:format=RGB_ALPHA", "PAM:" + pam}))
        return {};
    RgbaImage image = ReadPnm(pam);
    std::remove(pam.c_str());
    return image;
}

int MaxChannelDifference(const PixelImage& ours, const RgbaImage& oracle, bool compareAlpha) {
    if (ours.IsNull() || ours.width != oracle.width || ours.height != oracle.height) return -1;
    int worst = 0;
    for (int y = 0; y < ours.height; ++y)
        for (int x = 0; x < ours.width; ++x) {
            const Pixel a = ours.pixels[static_cast<std::size_t>(y) * ours.width + x];
            const std::uint32_t b = oracle.At(x, y);
            // Shifts 0, 8 and 16 are blue, green and red; 24 is alpha, left out unless asked for.
            for (int shift = 0; shift < (compareAlpha ? 32 : 24); shift += 8) {
                const int d = std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
                if (d > worst) worst = d;
            }
        }
    return worst;
}

}  // namespace brivel::test
