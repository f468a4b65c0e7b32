// Draws the extractor's 86 x 76 logo (an envelope giving out an attachment)
// and writes it as a C++ source holding the GIF87a bytes:
//   make_logo app/logo_data.cpp
#include "tests/support/gif_writer.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Set's bounds, the buffer and the GIF sizes follow these; the coordinates in DrawLogo do not.
constexpr int Width = 86;
constexpr int Height = 76;

// Each value is a pixel's index into Table, so both lists must keep the same order: Navy is 5, the
// sixth row.
enum Colour : uint8_t {
    Grey,
    Black,
    White,
    Light,
    Dark,
    Navy,
    Blue,
    Red,
    Yellow,
    Green,
    Sky,
    Maroon,
    Orange,
    Teal,
    Cream,
    Silver
};

const std::vector<GifRgb> Table = {
    { 128, 128, 128 },
    { 0, 0, 0 },
    { 255, 255, 255 },
    { 192, 192, 192 },
    { 64, 64, 64 },
    { 0, 0, 128 },
    { 40, 90, 220 },
    { 200, 32, 32 },
    { 255, 204, 0 },
    { 0, 140, 60 },
    { 160, 190, 230 },
    { 120, 20, 20 },
    { 240, 140, 30 },
    { 0, 128, 128 },
    { 255, 248, 220 },
    { 224, 224, 224 },
};

struct Canvas {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(Width * Height, Grey);

    void Set(int x, int y, uint8_t c)
    {
        // Clips anything outside the image. The last index let through is 75 * 86 + 85 = 6535, the
        // end of the 6536-byte buffer.
        if (x >= 0 && y >= 0 && x < Width && y < Height)
            pixels[y * Width + x] = c;
    }
    void Fill(int x0, int y0, int x1, int y1, uint8_t c)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                Set(x, y, c);
    }
    void Frame(int x0, int y0, int x1, int y1, uint8_t c)
    {
        Line(x0, y0, x1, y0, c);
        Line(x0, y1, x1, y1, c);
        Line(x0, y0, x0, y1, c);
        Line(x1, y0, x1, y1, c);
    }
    void Line(int x0, int y0, int x1, int y1, uint8_t c)
    {
        // Bresenham's line in whole numbers, both ends included, in any direction. dy is kept
        // negative so that a single err balances the two axes.
        int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        for (int err = dx + dy;;) {
            Set(x0, y0, c);
            if (x0 == x1 && y0 == y1)
                break;
            // Both tests use the error from before the step, so one pass can move on both axes.
            // From (72, 52) to (80, 60), dx is 8, dy is -8 and err returns to 0 each time: eight
            // diagonal steps.
            int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
};

// Shapes are painted from back to front and later ones overwrite earlier ones, so the order of the
// blocks matters: the envelope from row 28 covers the foot of the sheet, which reaches row 40.
void DrawLogo(Canvas& c)
{
    // The sheet of paper sticking out of the envelope, with text lines.
    c.Fill(20, 8, 62, 40, White);
    c.Frame(20, 8, 62, 40, Dark);
    for (int y = 14; y <= 30; y += 4)
        c.Line(25, y, y == 30 ? 45 : 57, y, Sky);

    // The envelope: a cream body, its back flaps and the open front flap.
    c.Fill(8, 28, 74, 66, Cream);
    c.Frame(8, 28, 74, 66, Black);
    for (int i = 0; i <= 20; ++i) {
        c.Line(9 + i, 65, 41, 45 + i / 2, Light);
        c.Line(73 - i, 65, 41, 45 + i / 2, Light);
    }
    c.Line(8, 66, 41, 44, Dark);
    c.Line(74, 66, 41, 44, Dark);
    c.Line(8, 28, 41, 50, Dark);
    c.Line(74, 28, 41, 50, Dark);

    // A paper clip over the left edge.
    c.Frame(12, 18, 18, 40, Navy);
    c.Frame(14, 22, 16, 36, Blue);

    // The attachment coming out: a green arrow to the right.
    c.Fill(52, 58, 72, 62, Green);
    // The head shrinks by a pixel at both ends per column: rows 53 to 67 at column 72, row 60
    // alone at column 79.
    for (int i = 0; i <= 7; ++i)
        c.Line(72 + i, 53 + i, 72 + i, 67 - i, Green);
    c.Line(52, 57, 72, 57, Black);
    c.Line(52, 63, 72, 63, Black);
    c.Line(72, 52, 80, 60, Black);
    c.Line(72, 68, 80, 60, Black);
    c.Line(72, 52, 72, 57, Black);
    c.Line(72, 63, 72, 68, Black);

    // A red seal on the flap.
    c.Fill(38, 46, 44, 50, Red);
    c.Frame(38, 46, 44, 50, Maroon);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_logo OUTPUT.cpp\n");
        return 2;
    }
    Canvas canvas;
    DrawLogo(canvas);
    GifImage image;
    image.width = Width;
    image.height = Height;
    image.pixels = canvas.pixels;
    // Sixteen palette entries need four bits per pixel.
    image.lzw.minCodeSize = 4;
    std::vector<uint8_t> gif = GifWriter("87a").Screen(Width, Height, Table).Image(image).Trailer().Bytes();

    std::FILE* out = std::fopen(argv[1], "w");
    if (!out)
        return 1;
    std::fprintf(out,
        "// The extractor's logo: a GIF87a stream, 86 x 76, 16 colours, entry 0 the\n"
        "// mid-grey background. Written by tools/make_logo.cpp.\n"
        "#include \"app/logo_data.h\"\n\nconst unsigned char LogoGif[%zu] = {",
        gif.size());
    for (std::size_t i = 0; i < gif.size(); ++i)
        std::fprintf(out, "%s0x%02x,", i % 12 ? " " : "\n    ", gif[i]);
    std::fprintf(out, "\n};\n\nconst unsigned LogoGifSize = sizeof LogoGif;\n");
    // Buffered output can still fail on closing, so that result decides the exit code.
    return std::fclose(out) == 0 ? 0 : 1;
}
