// Draws the desktop icon of Tobrin (an envelope with a paper clip, a sheet
// sticking out and an arrow giving out the attachment, like the logo) in the
// hicolor sizes and writes them as PNG files:
//   make_icons packaging/icons [app/icon_data.cpp]
// gives packaging/icons/hicolor/<n>x<n>/apps/tobrin.png and, when named, the
// C++ source that builds the 48 x 48 one into the programs as their window
// icon.
#include "tests/support/png_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Rgb {
    double r, g, b;
};

constexpr Rgb Tile1 { 70, 120, 200 };
constexpr Rgb Tile2 { 28, 62, 130 };
constexpr Rgb TileEdge { 18, 40, 90 };
constexpr Rgb Paper { 255, 255, 255 };
constexpr Rgb TextLine { 150, 180, 225 };
constexpr Rgb Cream { 255, 244, 214 };
constexpr Rgb Flap { 232, 218, 180 };
constexpr Rgb Ink { 50, 44, 40 };
constexpr Rgb Clip { 200, 205, 215 };
constexpr Rgb Arrow { 20, 160, 70 };
constexpr Rgb ArrowEdge { 10, 80, 35 };
constexpr Rgb Seal { 205, 35, 35 };

double SegmentDistance(double u, double v, double x0, double y0, double x1, double y1)
{
    double dx = x1 - x0, dy = y1 - y0;
    double t = std::clamp(((u - x0) * dx + (v - y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(u - (x0 + t * dx), v - (y0 + t * dy));
}

bool InBox(double u, double v, double x0, double y0, double x1, double y1)
{
    return u >= x0 && u <= x1 && v >= y0 && v <= y1;
}

bool OnBoxEdge(double u, double v, double x0, double y0, double x1, double y1, double w)
{
    return InBox(u, v, x0 - w / 2, y0 - w / 2, x1 + w / 2, y1 + w / 2)
        && !InBox(u, v, x0 + w / 2, y0 + w / 2, x1 - w / 2, y1 - w / 2);
}

// Signed distance to a box with rounded corners of radius r.
double RoundBoxDistance(double u, double v, double x0, double y0, double x1, double y1, double r)
{
    double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    double qx = std::abs(u - cx) - ((x1 - x0) / 2 - r);
    double qy = std::abs(v - cy) - ((y1 - y0) / 2 - r);
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - r;
}

bool InTriangle(double u, double v, double ax, double ay, double bx, double by, double cx, double cy)
{
    auto side = [&](double px, double py, double qx, double qy) {
        return (qx - px) * (v - py) - (qy - py) * (u - px);
    };
    double s1 = side(ax, ay, bx, by), s2 = side(bx, by, cx, cy), s3 = side(cx, cy, ax, ay);
    return (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
}

// The colour of the picture at (u, v) in [0, 1]; w is the stroke width,
// never thinner than about one pixel.
Rgb At(double u, double v, double w)
{
    // The arrow, over everything: shaft and head, outlined.
    bool shaft = InBox(u, v, 0.55, 0.70, 0.80, 0.80);
    bool head = InTriangle(u, v, 0.78, 0.60, 0.78, 0.90, 0.96, 0.75);
    if (shaft || head) {
        bool inner = InBox(u, v, 0.55 + w, 0.70 + w, 0.80, 0.80 - w)
            || InTriangle(u, v, 0.78 + w, 0.60 + 2.2 * w, 0.78 + w, 0.90 - 2.2 * w, 0.96 - 2.4 * w, 0.75);
        return inner ? Arrow : ArrowEdge;
    }
    // The paper clip across the left edge of the sheet and the envelope.
    double clip = RoundBoxDistance(u, v, 0.15, 0.13, 0.31, 0.58, 0.08);
    double clipInner = RoundBoxDistance(u, v, 0.20, 0.21, 0.26, 0.50, 0.03);
    if (std::abs(clip) < w * 0.45 || std::abs(clipInner) < w * 0.45)
        return Clip;
    if (std::abs(clip) < w * 0.8 || std::abs(clipInner) < w * 0.8)
        return Ink;
    // The red seal at the meeting of the flaps.
    if (std::hypot(u - 0.5, v - 0.63) < 0.055)
        return Seal;
    // The envelope: outline, flap lines, body.
    const double ex0 = 0.10, ey0 = 0.40, ex1 = 0.90, ey1 = 0.86;
    if (InBox(u, v, ex0 - w / 2, ey0 - w / 2, ex1 + w / 2, ey1 + w / 2)) {
        if (OnBoxEdge(u, v, ex0, ey0, ex1, ey1, w))
            return Ink;
        if (SegmentDistance(u, v, ex0, ey0, 0.5, 0.63) < w / 2
            || SegmentDistance(u, v, ex1, ey0, 0.5, 0.63) < w / 2
            || SegmentDistance(u, v, ex0, ey1, 0.43, 0.68) < w / 2
            || SegmentDistance(u, v, ex1, ey1, 0.57, 0.68) < w / 2)
            return Ink;
        // Under the top flap lines lies the darker front flap.
        bool underFlap = InTriangle(u, v, ex0, ey0, ex1, ey0, 0.5, 0.63);
        return underFlap ? Flap : Cream;
    }
    // The sheet sticking out of the envelope, with lines of text.
    if (InBox(u, v, 0.27, 0.10, 0.80, 0.45)) {
        if (OnBoxEdge(u, v, 0.27, 0.10, 0.80, 0.45, w))
            return Ink;
        for (double y = 0.18; y < 0.40; y += 0.07) {
            if (std::abs(v - y) < w / 2 && u > 0.34 && u < (y > 0.3 ? 0.58 : 0.73))
                return TextLine;
        }
        return Paper;
    }
    // The tile: a vertical blend with a dark edge.
    if (u < w / 2 || v < w / 2 || u > 1 - w / 2 || v > 1 - w / 2)
        return TileEdge;
    return Rgb { Tile1.r + (Tile2.r - Tile1.r) * v, Tile1.g + (Tile2.g - Tile1.g) * v,
        Tile1.b + (Tile2.b - Tile1.b) * v };
}

// Every pixel averages 4 x 4 samples.
std::vector<uint32_t> Draw(int size)
{
    constexpr int Samples = 4;
    double stroke = std::max(0.035, 1.2 / size);
    std::vector<uint32_t> pixels(std::size_t(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Rgb sum { 0, 0, 0 };
            for (int sy = 0; sy < Samples; ++sy) {
                for (int sx = 0; sx < Samples; ++sx) {
                    Rgb c = At((x + (sx + 0.5) / Samples) / size, (y + (sy + 0.5) / Samples) / size, stroke);
                    sum.r += c.r;
                    sum.g += c.g;
                    sum.b += c.b;
                }
            }
            constexpr double n = Samples * Samples;
            pixels[std::size_t(y) * size + x] = PixelRgb(uint8_t(std::lround(sum.r / n)),
                uint8_t(std::lround(sum.g / n)), uint8_t(std::lround(sum.b / n)));
        }
    }
    return pixels;
}

constexpr int WindowIconSide = 48;

// The pixels as 0xAARRGGBB words, opaque, eight to a line.
bool WriteIconSource(const char* path, const std::vector<uint32_t>& pixels)
{
    std::FILE* out = std::fopen(path, "w");
    if (!out)
        return false;
    std::fprintf(out,
        "// The programs' window icon: %d x %d pixels 0xAARRGGBB, rows top down, the\n"
        "// same picture as packaging/icons/hicolor/%dx%d/apps/tobrin.png. Written by\n"
        "// tools/make_icons.cpp.\n"
        "#include \"app/icon_data.h\"\n\n"
        "const uint32_t ProgramIconPixels[ProgramIconSide * ProgramIconSide] = {\n",
        WindowIconSide, WindowIconSide, WindowIconSide, WindowIconSide);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        std::fprintf(out, "%s0x%08x,%s", i % 8 == 0 ? "    " : " ", unsigned(0xFF000000u | pixels[i]),
            i % 8 == 7 || i + 1 == pixels.size() ? "\n" : "");
    }
    std::fprintf(out, "};\n");
    return std::fclose(out) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: make_icons OUTPUT_DIR [ICON_SOURCE]\n");
        return 2;
    }
    if (argc == 3 && !WriteIconSource(argv[2], Draw(WindowIconSide))) {
        std::fprintf(stderr, "make_icons: cannot write %s\n", argv[2]);
        return 1;
    }
    for (int size : { 16, 32, 48, 64, 128, 256 }) {
        std::string side = std::to_string(size);
        std::filesystem::path dir = std::filesystem::path(argv[1]) / "hicolor" / (side + "x" + side) / "apps";
        std::error_code error;
        std::filesystem::create_directories(dir, error);
        std::vector<uint32_t> pixels = Draw(size);
        PixelBuffer buffer;
        buffer.pixels = pixels.data();
        buffer.width = size;
        buffer.height = size;
        buffer.stride = std::size_t(size);
        if (!WritePng((dir / "tobrin.png").string(), buffer)) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", (dir / "tobrin.png").c_str());
            return 1;
        }
    }
    return 0;
}
