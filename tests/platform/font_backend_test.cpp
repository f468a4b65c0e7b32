#include "platform/font_backend.h"
#include "tests/platform/guarded_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// Glyph shapes differ between machines and FreeType versions, so these tests
// check metrics against each other and where pixels may change, never the
// pixels of a glyph.

namespace {

constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t Red = 0xFF0000;

FontFace* Open(const char* name, int32_t cell, bool bold = false, bool italic = false)
{
    FontFaceRequest request;
    request.faceName = name;
    request.cellHeight = cell;
    request.bold = bold;
    request.italic = italic;
    return FontOpenFace(request);
}

int32_t Width(FontFace* face, const std::string& text)
{
    return FontTextWidth(face, text.data(), text.size());
}

PixelRect Everything(const GuardedCanvas& canvas) { return { 0, 0, canvas.width, canvas.height }; }

} // namespace

TEST(FontBackend, CellIsTheRequestedHeight)
{
    for (int32_t cell : { 8, 12, 15, 16, 20, 33 }) {
        FontFace* face = Open("Arial", cell);
        ASSERT_NE(face, nullptr) << cell;
        FontMetrics metrics = FontGetMetrics(face);
        EXPECT_EQ(metrics.cellHeight, cell);
        EXPECT_GT(metrics.ascent, cell / 2) << "the baseline lies in the lower half of the cell";
        EXPECT_LT(metrics.ascent, cell);
        EXPECT_GE(metrics.underlineThickness, 1);
        EXPECT_GE(metrics.underlineTop, metrics.ascent - 1) << "the underline sits at the baseline or below";
        EXPECT_LE(metrics.underlineTop + metrics.underlineThickness, cell);
    }
}

TEST(FontBackend, OutOfRangeHeightsAreBounded)
{
    EXPECT_EQ(FontGetMetrics(Open("Arial", 0)).cellHeight, FontDefaultCellHeight);
    EXPECT_EQ(FontGetMetrics(Open("Arial", -5)).cellHeight, FontDefaultCellHeight);
    EXPECT_EQ(FontGetMetrics(Open("Arial", 65535)).cellHeight, FontLargestCellHeight);
}

TEST(FontBackend, FacesAreSharedPerFileSizeAndStyle)
{
    FontFace* arial = Open("Arial", 15);
    std::size_t faces = FontCachedFaceCount();
    EXPECT_EQ(Open("Arial", 15), arial);
    EXPECT_EQ(FontCachedFaceCount(), faces);
    // Arial is served by its metric-compatible stand-in: the same file.
    EXPECT_EQ(Open("Liberation Sans", 15), arial);
    EXPECT_NE(Open("Arial", 16), arial);
    EXPECT_NE(Open("Arial", 15, true), arial);
    EXPECT_NE(Open("Arial", 15, false, true), arial);
}

TEST(FontBackend, AnUnknownFaceNameFallsBackToSomeFace)
{
    FontFace* face = Open("No Such Face Anywhere", 15);
    ASSERT_NE(face, nullptr);
    EXPECT_GT(Width(face, "abc"), 0);
}

TEST(FontBackend, WidthsOfThePartsAddUp)
{
    FontFace* face = Open("Arial", 15);
    const std::string texts[] = { "Hello, world", "AVATAR Wave", "ff fi fl",
        "Gr\xC3\xBC\xC3\x9F"
        "e \xE2\x82\xAC 12" };
    for (const std::string& text : texts) {
        int32_t whole = Width(face, text);
        EXPECT_GT(whole, 0);
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            // Cut only between characters: every byte here is ASCII, a lead
            // byte or the continuation the lead needs.
            if (cut < text.size() && (uint8_t(text[cut]) & 0xC0) == 0x80)
                continue;
            EXPECT_EQ(Width(face, text.substr(0, cut)) + Width(face, text.substr(cut)), whole)
                << text << " cut at " << cut;
        }
    }
    EXPECT_EQ(Width(face, ""), 0);
}

TEST(FontBackend, MultiByteCharactersAreOneCharacter)
{
    FontFace* face = Open("Arial", 15);
    // e acute in UTF-8 is one character, as wide as the single character.
    EXPECT_EQ(Width(face, "\xC3\xA9"), FontCharWidth(face, 0xE9));
    EXPECT_EQ(Width(face, "\xE2\x82\xAC"), FontCharWidth(face, 0x20AC));
    // The lone Latin-1 byte E9 is not UTF-8: it is measured as cp1252 e acute.
    EXPECT_EQ(Width(face, "\xE9"), FontCharWidth(face, 0xE9));
    // 0x80 is the euro sign in cp1252.
    EXPECT_EQ(Width(face, "\x80"), Width(face, "\xE2\x82\xAC"));
    // The first byte of a cut sequence is one cp1252 character, A with circumflex.
    EXPECT_EQ(Width(face, "\xC3"), FontCharWidth(face, 0xC3));
}

TEST(FontBackend, BoldIsNoNarrower)
{
    FontFace* regular = Open("Arial", 15);
    FontFace* bold = Open("Arial", 15, true);
    for (const char* text : { "abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "Attachment.doc" })
        EXPECT_GE(Width(bold, text), Width(regular, text)) << text;
    EXPECT_GT(Width(bold, "abcdefghijklmnopqrstuvwxyz"), Width(regular, "abcdefghijklmnopqrstuvwxyz"));
}

TEST(FontBackend, AverageWidthScalesHorizontally)
{
    FontFaceRequest narrow;
    narrow.faceName = "Arial";
    narrow.cellHeight = 15;
    narrow.averageWidth = 4;
    FontFaceRequest wide = narrow;
    wide.averageWidth = 12;
    const std::string text = "The quick brown fox jumps";
    int32_t narrowWidth = Width(FontOpenFace(narrow), text);
    int32_t wideWidth = Width(FontOpenFace(wide), text);
    EXPECT_GT(wideWidth, 2 * narrowWidth);
    EXPECT_EQ(FontGetMetrics(FontOpenFace(wide)).cellHeight, 15);
}

TEST(FontBackend, DrawingAdvancesByTheMeasuredWidthAndStaysInTheCell)
{
    FontFace* face = Open("Arial", 15);
    GuardedCanvas canvas(200, 40);
    const std::string text = "Hgjy|Mq";
    int32_t advance
        = FontDrawText(face, canvas.buffer, Everything(canvas), 10, 12, text.data(), text.size(), 0, false);
    EXPECT_EQ(advance, Width(face, text));
    PixelRect ink = canvas.Changed();
    ASSERT_GT(ink.w, 0);
    // Plain letters keep to their cell: rows 12 to 26 and about the advance.
    EXPECT_GE(ink.y, 12);
    EXPECT_LE(ink.y + ink.h, 12 + 15);
    EXPECT_GE(ink.x, 10 - 2);
    EXPECT_LE(ink.x + ink.w, 10 + advance + 2);
    EXPECT_TRUE(canvas.BorderIntact());
}

TEST(FontBackend, GlyphsBlendTowardsTheColour)
{
    FontFace* face = Open("Arial", 15);
    GuardedCanvas canvas(120, 20, White);
    const std::string text = "Mixed colour";
    FontDrawText(face, canvas.buffer, Everything(canvas), 2, 2, text.data(), text.size(), Red, false);
    bool sawPartial = false;
    for (int32_t y = 0; y < canvas.height; ++y)
        for (int32_t x = 0; x < canvas.width; ++x) {
            uint32_t pixel = canvas.At(x, y);
            // White towards red: red stays full, green and blue fall together.
            ASSERT_EQ(pixel >> 16, 0xFFu);
            ASSERT_EQ((pixel >> 8) & 0xFF, pixel & 0xFF);
            sawPartial = sawPartial || (pixel != White && pixel != Red);
        }
    EXPECT_TRUE(sawPartial) << "edges are anti-aliased";
}

TEST(FontBackend, UnderlineSpansTheAdvanceInItsRows)
{
    FontFace* face = Open("Arial", 15);
    FontMetrics metrics = FontGetMetrics(face);
    const std::string text = "under line";
    GuardedCanvas plain(120, 30);
    GuardedCanvas underlined(120, 30);
    FontDrawText(face, plain.buffer, Everything(plain), 5, 5, text.data(), text.size(), 0, false);
    int32_t advance = FontDrawText(
        face, underlined.buffer, Everything(underlined), 5, 5, text.data(), text.size(), 0, true);
    int32_t firstRow = 5 + metrics.underlineTop;
    int32_t endRow = firstRow + metrics.underlineThickness;
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 120; ++x) {
            bool onLine = y >= firstRow && y < endRow && x >= 5 && x < 5 + advance;
            uint32_t expected = onLine ? 0u : plain.At(x, y);
            ASSERT_EQ(underlined.At(x, y), expected) << x << "," << y;
        }
}

// Each case draws a text partly outside its clip box (or the buffer): no
// pixel outside the box may change, and the box must get some ink.
TEST(FontBackend, DrawingStaysInsideTheClipBox)
{
    FontFace* face = Open("Arial", 15, true, true);
    const std::string text = "Clipped \xC3\xA9 text Wj_";
    const struct {
        PixelRect clip;
        int32_t x, y;
        const char* why;
    } cases[] = {
        { { 20, 4, 30, 8 }, 10, 2, "box inside the text" },
        { { 0, 0, 10, 40 }, -25, 0, "text starts left of the buffer" },
        { { 0, 0, 200, 40 }, 150, 30, "text runs off the right and bottom edges" },
        { { -50, -50, 400, 400 }, -3, -6, "box larger than the buffer" },
        { { 29, 5, 5, 5 }, 28, 0, "a few pixels inside the first letter" },
    };
    for (const auto& c : cases) {
        GuardedCanvas canvas(200, 40);
        FontDrawText(face, canvas.buffer, c.clip, c.x, c.y, text.data(), text.size(), 0, true);
        EXPECT_TRUE(canvas.BorderIntact()) << c.why;
        for (int32_t y = 0; y < canvas.height; ++y)
            for (int32_t x = 0; x < canvas.width; ++x) {
                bool inClip
                    = x >= c.clip.x && x < c.clip.x + c.clip.w && y >= c.clip.y && y < c.clip.y + c.clip.h;
                if (!inClip) {
                    ASSERT_EQ(canvas.At(x, y), White) << c.why << " at " << x << "," << y;
                }
            }
        EXPECT_GT(canvas.Changed().w, 0) << c.why << ": the box gets ink";
    }
    GuardedCanvas canvas(50, 20);
    FontDrawText(face, canvas.buffer, { 10, 0, 0, 20 }, 0, 0, text.data(), text.size(), 0, true);
    EXPECT_EQ(canvas.Changed().w, 0) << "an empty box draws nothing";
}

// Glyphs inside the clip box are blended in groups of pixels, glyphs that
// the box cuts one pixel at a time: both must give the same pixels.
TEST(FontBackend, ClippedGlyphsMatchUnclippedOnes)
{
    const struct {
        int32_t cell;
        bool bold;
    } faces[] = { { 17, false }, { 17, true }, { 40, false }, { 90, false } };
    for (const auto& f : faces) {
        FontFace* face = Open("Arial", f.cell, f.bold);
        const std::string text = "Wide and narrow: iIl1 mwMW \xE2\x82\xAC%@";
        GuardedCanvas free(1400, 100);
        FontDrawText(face, free.buffer, Everything(free), 3, 4, text.data(), text.size(), 0x1F6FB4, true);
        PixelRect ink = free.Changed();
        ASSERT_GT(ink.w, 0);
        // The tightest box that still holds every changed pixel: glyphs at
        // its edges are cut, but nothing they draw falls outside it.
        GuardedCanvas tight(1400, 100);
        FontDrawText(face, tight.buffer, ink, 3, 4, text.data(), text.size(), 0x1F6FB4, true);
        EXPECT_EQ(tight.store, free.store) << "cell " << f.cell;
    }
}

TEST(FontBackend, RepeatedTextIsDrawnFromTheCache)
{
    FontFace* face = Open("Arial", 15, false, true);
    const std::string text = "Cached \xE2\x82\xAC glyphs, drawn twice";
    GuardedCanvas first(260, 20);
    FontDrawText(face, first.buffer, Everything(first), 1, 1, text.data(), text.size(), 0x204080, true);
    uint64_t rendered = FontRasterisedGlyphCount();
    GuardedCanvas second(260, 20);
    FontDrawText(face, second.buffer, Everything(second), 1, 1, text.data(), text.size(), 0x204080, true);
    Width(face, text);
    EXPECT_EQ(FontRasterisedGlyphCount(), rendered);
    EXPECT_EQ(first.store, second.store);
}

TEST(FontBackend, StopGivesEverythingBackAndStartsAfresh)
{
    FontFace* before = Open("Arial", 15);
    int32_t width = Width(before, "again");
    FontBackendStop();
    EXPECT_EQ(FontCachedFaceCount(), 0u);
    EXPECT_EQ(FontRasterisedGlyphCount(), 0u);
    FontFace* after = Open("Arial", 15);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(Width(after, "again"), width);
}

// ---- Characters the face lacks ---------------------------------------------

namespace {

// U+0378 is unassigned: no face has it, so it shows the face's own box.
const std::string Unassigned = "\xCD\xB8";

// The pixels a text leaves on a white canvas of its own.
std::vector<uint32_t> Drawn(FontFace* face, const std::string& text, uint32_t rgb = 0)
{
    GuardedCanvas canvas(160, 40);
    FontDrawText(face, canvas.buffer, Everything(canvas), 4, 4, text.data(), text.size(), rgb, false);
    return canvas.store;
}

bool IsColourful(uint32_t pixel)
{
    int red = int(pixel >> 16) & 0xFF, green = int(pixel >> 8) & 0xFF, blue = int(pixel) & 0xFF;
    return std::max({ red, green, blue }) - std::min({ red, green, blue }) > 96;
}

} // namespace

// Liberation Sans has none of these: each comes from the fallback faces
// (a CJK face, a symbol face), not as the box of a missing glyph, and the
// drawing advances by what is measured.
TEST(FontBackend, CharactersTheFaceLacksAreDrawnFromFallbackFaces)
{
    FontFace* face = Open("Arial", 15);
    ASSERT_NE(face, nullptr);
    const std::vector<uint32_t> box = Drawn(face, Unassigned);
    const std::vector<uint32_t> blank = Drawn(face, "");
    for (const char* text : { "\xE5\x90\x8D" /* 名 */, "\xE3\x83\x95" /* フ */, "\xED\x95\x9C" /* 한 */,
             "\xE2\x9C\x93" /* ✓ */ }) {
        SCOPED_TRACE(text);
        const std::vector<uint32_t> drawn = Drawn(face, text);
        EXPECT_NE(drawn, blank) << "no ink";
        EXPECT_NE(drawn, box) << "the missing-glyph box";
        GuardedCanvas canvas(160, 40);
        EXPECT_EQ(
            FontDrawText(face, canvas.buffer, Everything(canvas), 0, 0, text, std::strlen(text), 0, false),
            Width(face, text));
        EXPECT_GT(Width(face, text), 0);
    }
}

// An emoji is drawn from the colour face in its own colours (black text
// would otherwise give only greys), scaled to the line.
TEST(FontBackend, EmojiAreDrawnInColourWithinTheLine)
{
    FontFace* face = Open("Arial", 15);
    const std::string grin = "\xF0\x9F\x98\x80"; // 😀
    GuardedCanvas canvas(160, 60);
    const int32_t top = 20;
    FontDrawText(face, canvas.buffer, Everything(canvas), 4, top, grin.data(), grin.size(), 0, false);
    int colourful = 0;
    for (int32_t y = 0; y < canvas.height; ++y)
        for (int32_t x = 0; x < canvas.width; ++x)
            colourful += IsColourful(canvas.At(x, y)) ? 1 : 0;
    EXPECT_GT(colourful, 20);
    PixelRect ink = canvas.Changed();
    EXPECT_GE(ink.y, top - 1);
    EXPECT_LE(ink.y + ink.h, top + 15 + 1);
    EXPECT_GE(ink.h, 15 * 3 / 4) << "scaled to the line, not left tiny";
    EXPECT_LE(ink.x + ink.w, 4 + Width(face, grin) + 1);
    EXPECT_TRUE(canvas.BorderIntact());
}

// Clipping a colour glyph leaves the pixels outside the clip alone, and a
// fallback character is rendered once, like any other.
TEST(FontBackend, FallbackGlyphsAreClippedAndCached)
{
    FontFace* face = Open("Arial", 15);
    const std::string text = "a\xE5\x90\x8D\xF0\x9F\x98\x80z";
    GuardedCanvas whole(160, 30);
    FontDrawText(face, whole.buffer, Everything(whole), 2, 2, text.data(), text.size(), 0, false);
    uint64_t rendered = FontRasterisedGlyphCount();
    GuardedCanvas clipped(160, 30);
    const PixelRect half { 0, 0, 160, 10 };
    FontDrawText(face, clipped.buffer, half, 2, 2, text.data(), text.size(), 0, false);
    EXPECT_EQ(FontRasterisedGlyphCount(), rendered);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 160; ++x)
            ASSERT_EQ(clipped.At(x, y), y < 10 ? whole.At(x, y) : White) << x << "," << y;
    EXPECT_TRUE(clipped.BorderIntact());
}
