// Display lists: what each command draws (pixel rules over an off-screen
// surface), the extent, the scaling arithmetic, and the lists that Set
// refuses. Lists are passed in exact-size heap copies, so the sanitizers see
// any read past the bytes given.

#include "graphics/grob.h"

#include "foundation/memseg.h"
#include "foundation/report_error.h"
#include "graphics/colors.h"
#include "graphics/surface.h"
#include "graphics/vertex_list.h"
#include "tests/graphics/surface_checks.h"
#include "tests/platform/guarded_canvas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace surface_checks;

namespace {

using Bytes = std::vector<uint8_t>;

// ReportError(ErrGet) hands back the pending message without a new one being given. A null result
// becomes an empty string, so callers can compare with EXPECT_EQ or stream it without a null
// check.
std::string LastError()
{
    const char* text = ReportError(ErrGet);
    return text ? text : "";
}

// The bytes in a heap block of exactly their size.
std::unique_ptr<uint8_t[]> ExactCopy(const Bytes& bytes)
{
    // The block has no spare byte at its end, so reading even one byte past the list leaves the
    // allocation. For an empty list this is a zero-length block, which still gives a non-null
    // pointer.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
    // An empty vector may return null from data(), and memcpy must not be given a null pointer
    // even for a count of zero.
    if (!bytes.empty())
        std::memcpy(copy.get(), bytes.data(), bytes.size());
    return copy;
}

// The heap copy is freed when this returns, before the caller measures or draws. A Grob that kept
// the caller's pointer instead of its own bytes would therefore read freed memory in the tests
// that follow.
bool SetList(Grob& grob, const Bytes& bytes, CSurface* surface)
{
    const auto copy = ExactCopy(bytes);
    return grob.Set(copy.get(), uint32_t(bytes.size()), surface);
}

// A text command's bytes: code, x, y, the text and its NUL.
Bytes TextCommand(uint8_t code, uint8_t x, uint8_t y, const char* text)
{
    // The coordinates take one byte each, so the text starts at offset 3. "ab" gives 3 + 2 + 1 = 6
    // bytes, which is the position the refused-list test expects for a missing end command.
    Bytes bytes = { code, x, y };
    for (const char* at = text; *at; ++at)
        bytes.push_back(uint8_t(*at));
    bytes.push_back(0);
    return bytes;
}

Bytes Joined(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The pixel value that colour number 12 produces. Lists compared against Ink have to select colour
// 12 first, otherwise a correct figure would not match.
const uint32_t Ink = StandardColorValue(12);

// Both edges count as inside: left 7 and right 13 cover seven columns. The frame and outline rules
// subtract a box one pixel smaller on each side to leave a border one pixel thick.
bool InBox(int32_t x, int32_t y, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return x >= left && x <= right && y >= top && y <= bottom;
}

// ---- Each command as a pixel rule ------------------------------------------

// Replayed at the origin (5, 3) in colour 12; every pixel the rule names is
// ink, every other pixel keeps the paper.
struct RuleCase {
    const char* name;
    Bytes commands; // after the colour command, before the end command
    // Takes surface coordinates, with the origin already added, so a list x of 2 is tested as 7
    // and a list y of 4 as 7.
    std::function<bool(int32_t, int32_t)> inked;
};

TEST(GrobReplay, EachCommandDrawsExactlyItsPixels)
{
    // Ends and edges are inclusive. The line from (2, 4) to (10, 4) moves by (5, 3) and must ink x
    // 7 to 15 on row 7. The frame from (2, 2) to (8, 6) becomes 7..13 by 5..9 with 8..12 by 6..8
    // left as paper. The polygon has the outline's corners but fills the inside too.
    const RuleCase cases[] = {
        { "line", { GrobLine, 2, 4, 10, 4 },
            [](int32_t x, int32_t y) { return y == 7 && x >= 7 && x <= 15; } },
        { "vertical line", { GrobLine, 3, 9, 3, 1 },
            [](int32_t x, int32_t y) { return x == 8 && y >= 4 && y <= 12; } },
        { "frame", { GrobFrame, 2, 2, 8, 6 },
            [](int32_t x, int32_t y) { return InBox(x, y, 7, 5, 13, 9) && !InBox(x, y, 8, 6, 12, 8); } },
        { "frame with swapped corners", { GrobFrame, 8, 6, 2, 2 },
            [](int32_t x, int32_t y) { return InBox(x, y, 7, 5, 13, 9) && !InBox(x, y, 8, 6, 12, 8); } },
        { "open outline is closed", { GrobOutline, 4, 2, 2, 10, 2, 10, 6, 2, 6 },
            [](int32_t x, int32_t y) { return InBox(x, y, 7, 5, 15, 9) && !InBox(x, y, 8, 6, 14, 8); } },
        { "closed outline", { GrobOutline, 5, 2, 2, 10, 2, 10, 6, 2, 6, 2, 2 },
            [](int32_t x, int32_t y) { return InBox(x, y, 7, 5, 15, 9) && !InBox(x, y, 8, 6, 14, 8); } },
        { "polygon", { GrobPolygon, 4, 2, 2, 10, 2, 10, 6, 2, 6 },
            [](int32_t x, int32_t y) { return InBox(x, y, 7, 5, 15, 9); } },
        { "extent draws nothing", { GrobExtent, 30, 20 }, [](int32_t, int32_t) { return false; } },
        { "outline of no points", { GrobOutline, 0 }, [](int32_t, int32_t) { return false; } },
        { "polygon of no points", { GrobPolygon, 0 }, [](int32_t, int32_t) { return false; } },
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new surface for each case keeps ink from an earlier figure out of the comparison.
        CSurface surface;
        ASSERT_TRUE(MakePaper(surface, 32, 20));
        Grob grob;
        ASSERT_TRUE(SetList(grob, Joined({ { GrobColor, 12 }, c.commands, { GrobEnd } }), &surface))
            << LastError();
        grob.DrawAt(surface, 5, 3);
        EXPECT_TRUE(PixelsFollow(
            surface, [&](int32_t x, int32_t y) { return c.inked(x, y) ? Ink : Paper; },
            std::string("grob-") + c.name));
    }
}

// Checks that a colour command adds nothing to the extent, and that replay leaves the chosen
// colour set on the surface afterwards.
TEST(GrobReplay, ColourOnlyListSetsTheColourAndDrawsNothing)
{
    CSurface surface;
    ASSERT_TRUE(MakePaper(surface, 8, 8));
    Grob grob;
    ASSERT_TRUE(SetList(grob, { GrobColor, 15, GrobEnd }, &surface));
    // Three bytes: the colour code, its number and the end command, which counts towards the
    // length.
    EXPECT_EQ(grob.GetLength(), 3u);
    EXPECT_EQ(grob.GetWidth(&surface), 0);
    EXPECT_EQ(grob.GetHeight(&surface), 0);
    grob.DrawAt(surface, 1, 1);
    EXPECT_EQ(surface.GetColorNumber(), 15);
    EXPECT_TRUE(PixelsFollow(
        surface, [](int32_t, int32_t) { return Paper; }, "grob-colour-only"));
}

// An outline whose last point differs from its first gets the closing
// segment; one that ends where it starts draws just the given segments.
TEST(GrobReplay, OutlineAddsTheClosingSegmentOnlyWhenOpen)
{
    struct Case {
        const char* name;
        Bytes outline;
        std::vector<CVertex> drawn; // the polyline the reference draws
    };
    // In the open case the diagonal from (13, 9) to (1, 1) is itself the closing segment, so the
    // midpoint check fails if it is left out. In the last case the diagonal is one of the given
    // segments and the closing one is the vertical side from (13, 1) to (13, 9).
    const Case cases[] = {
        { "open", { GrobOutline, 3, 1, 1, 13, 1, 13, 9 }, { { 1, 1 }, { 13, 1 }, { 13, 9 }, { 1, 1 } } },
        { "closed", { GrobOutline, 4, 1, 1, 13, 1, 13, 9, 1, 1 },
            { { 1, 1 }, { 13, 1 }, { 13, 9 }, { 1, 1 } } },
        { "ends elsewhere", { GrobOutline, 3, 13, 9, 1, 1, 13, 1 },
            { { 13, 9 }, { 1, 1 }, { 13, 1 }, { 13, 9 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSurface surface, reference;
        ASSERT_TRUE(MakePaper(surface, 20, 14));
        ASSERT_TRUE(MakePaper(reference, 20, 14));
        Grob grob;
        ASSERT_TRUE(SetList(grob, Joined({ { GrobColor, 12 }, c.outline, { GrobEnd } }), &surface));
        grob.DrawAt(surface, 2, 1);

        // The reference polyline spells out the closing point and adds the replay origin (2, 1) by
        // hand, so it relies on neither the outline command nor DrawAt.
        CVertexList points;
        for (const CVertex& p : c.drawn)
            ASSERT_TRUE(points.Append(int16_t(p.x + 2), int16_t(p.y + 1)));
        reference.SetColor(12);
        reference.DrawPolyline(points);
        EXPECT_TRUE(SamePixels(surface, reference, std::string("grob-outline-") + c.name));
        // The diagonal is there: its midpoint (7, 5) lies on a pixel.
        EXPECT_EQ(At(surface, 2 + 7, 1 + 5), Ink);
    }
}

TEST(GrobReplay, TextsDrawAtTheirCornerOrCentredOnTheirPoint)
{
    CSurface surface, reference;
    ASSERT_TRUE(MakePaper(surface, 120, 40));
    ASSERT_TRUE(MakePaper(reference, 120, 40));
    // The expected place of the centred text depends on the font, so its size is measured here
    // rather than written as a number.
    const CFont* font = surface.CurrentFont();
    const int32_t width = font->StringWidth("Centre");
    const int32_t lineHeight = font->LineHeight();

    Grob grob;
    ASSERT_TRUE(SetList(grob,
        Joined({ { GrobColor, 12 }, TextCommand(GrobText, 3, 2, "Top"),
            TextCommand(GrobCenteredText, 70, 20, "Centre"), { GrobEnd } }),
        &surface));
    grob.DrawAt(surface, 6, 4);

    reference.SetColor(12);
    ASSERT_TRUE(reference.DrawString(6 + 3, 4 + 2, "Top"));
    // Both halves are integer divisions, so an odd size leaves its extra pixel to the right or
    // below. A width of 41 would start at 76 - 20 = 56. Rounding the half up instead would shift
    // the text by one pixel.
    ASSERT_TRUE(reference.DrawString(6 + 70 - width / 2, 4 + 20 - lineHeight / 2, "Centre"));
    EXPECT_TRUE(SamePixels(surface, reference, "grob-texts"));
    // Two blank surfaces would also match each other, so this makes sure that something was drawn.
    EXPECT_GT(InkBounds(surface).w, 0);
}

// ---- Extent -----------------------------------------------------------------

TEST(GrobExtent, LargestCoordinateThatAnyCommandReaches)
{
    CSurface surface;
    // Nothing is drawn in this test. The surface is there for its font, which the text cases need,
    // so its small size does not matter.
    ASSERT_TRUE(surface.CreateOffscreen(8, 8, 8));
    const CFont* font = surface.CurrentFont();
    const int16_t textWidth = int16_t(font->StringWidth("Wide text"));
    const int16_t lineHeight = int16_t(font->LineHeight());

    struct Case {
        const char* name;
        Bytes commands; // before the end command
        int16_t width, height;
    };
    // The extent is the largest x and the largest y, taken separately and measured from the list's
    // origin. The line from (3, 4) to (20, 9) is 20 wide, not 17, and the outline through (7, 30)
    // and (12, 5) gives 12 by 30 from two different points. An extent command joins the same
    // maximum: 10 by 10 with that line gives 20 by 10, in either order of commands. Centred text
    // reaches half its size past its point.
    const Case cases[] = {
        { "colour only", { GrobColor, 3 }, 0, 0 },
        { "line", { GrobLine, 3, 4, 20, 9 }, 20, 9 },
        { "frame corners swapped", { GrobFrame, 20, 9, 3, 4 }, 20, 9 },
        { "triangle", { GrobPolygon, 3, 99, 0, 99, 99, 0, 44 }, 99, 99 },
        { "outline points", { GrobOutline, 2, 7, 30, 12, 5 }, 12, 30 },
        { "extent beyond the figure", { GrobLine, 3, 4, 20, 9, GrobExtent, 120, 80 }, 120, 80 },
        { "figure beyond the extent", { GrobExtent, 10, 10, GrobLine, 3, 4, 20, 9 }, 20, 10 },
        { "text", TextCommand(GrobText, 10, 5, "Wide text"), int16_t(10 + textWidth),
            int16_t(5 + lineHeight) },
        { "centred text", TextCommand(GrobCenteredText, 40, 13, "Wide text"), int16_t(40 + textWidth / 2),
            int16_t(13 + lineHeight / 2) },
        { "no points", { GrobPolygon, 0 }, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grob grob;
        ASSERT_TRUE(SetList(grob, Joined({ c.commands, { GrobEnd } }), &surface));
        EXPECT_EQ(grob.GetWidth(&surface), c.width);
        EXPECT_EQ(grob.GetHeight(&surface), c.height);
    }
}

// Without a surface there is no font to measure with, so a text counts as its bare point: (10, 5)
// gives 10 by 5. The list itself is still accepted.
TEST(GrobExtent, TextsMeasureNothingWithoutASurface)
{
    Grob grob;
    ASSERT_TRUE(SetList(grob, Joined({ TextCommand(GrobText, 10, 5, "Text"), { GrobEnd } }), nullptr));
    EXPECT_EQ(grob.GetWidth(nullptr), 10);
    EXPECT_EQ(grob.GetHeight(nullptr), 5);
}

// ---- Scaled replay ------------------------------------------------------------

// One pixel: a line from (v, v) to (v, v) in a list whose extent is fixed
// by an extent command.
int32_t ScaledPosition(uint8_t extent, uint8_t v, int16_t box)
{
    // The surface has to be larger than the largest box used, 255, because a coordinate equal to
    // the extent lands on the box value itself. A return of -1 means failure, and no expected
    // position has that value.
    CSurface surface;
    if (!MakePaper(surface, 300, 300))
        return -1;
    Grob grob;
    // A line that starts and ends at one point draws a single pixel, which shows where the
    // coordinate went. Keep v no larger than extent, or the line would widen the extent and change
    // the scale.
    if (!SetList(
            grob, { GrobColor, 12, GrobExtent, extent, extent, GrobLine, v, v, v, v, GrobEnd }, &surface))
        return -1;
    grob.DrawScaled(surface, 0, 0, box, box);
    const PixelRect ink = InkBounds(surface);
    // Both axes use the same numbers, so anything but one pixel on the diagonal is a failure,
    // including a blank surface.
    if (ink.w != 1 || ink.h != 1 || ink.x != ink.y)
        return -1;
    return ink.x;
}

TEST(GrobScaled, EachCoordinateIsTheRoundedShareOfTheBox)
{
    struct Case {
        uint8_t extent, v;
        int16_t box;
        int32_t expected; // (v * box * 2 / extent + 1) / 2
    };
    // Worked through for extent 99, v 50, box 100: 10000 / 99 = 101, then (101 + 1) / 2 = 51. For
    // extent 100, v 1, box 149: 298 / 100 = 2, then 3 / 2 = 1. When v equals the extent the result
    // is the box itself, so 99 in a box of 91 lands on 91, not 90.
    const Case cases[] = {
        { 99, 99, 91, 91 },
        { 99, 44, 91, 40 },
        { 99, 0, 91, 0 },
        { 99, 16, 91, 15 },
        { 99, 82, 91, 75 },
        { 99, 50, 100, 51 }, // 50.505 rounds up
        { 100, 50, 99, 50 }, // 49.5: (4950 * 2 / 100 + 1) / 2 = 50
        { 100, 1, 150, 2 }, // 1.5 rounds up
        { 100, 1, 149, 1 }, // 1.49
        { 10, 5, 255, 128 }, // enlarging
        { 255, 255, 1, 1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaledPosition(c.extent, c.v, c.box), c.expected)
            << "extent " << int(c.extent) << ", v " << int(c.v) << ", box " << c.box;
}

// The polygon against the same polygon drawn directly at the mapped points.
bool ScaledPolygonMatches(const Bytes& list, int32_t x, int32_t y, int16_t box,
    const std::vector<CVertex>& mapped, const std::string& name)
{
    CSurface surface, reference;
    if (!MakePaper(surface, 120, 120) || !MakePaper(reference, 120, 120))
        return false;
    Grob grob;
    if (!SetList(grob, list, &surface))
        return false;
    grob.DrawScaled(surface, x, y, box, box);
    CVertexList points;
    for (const CVertex& p : mapped)
        points.Append(int16_t(p.x + x), int16_t(p.y + y));
    // Repeats the first point so that the reference polygon is explicitly closed. The mapped list
    // must therefore hold at least one point.
    points.Append(int16_t(mapped[0].x + x), int16_t(mapped[0].y + y));
    reference.SetColor(12);
    reference.DrawPolygon(points);
    return SamePixels(surface, reference, name);
}

TEST(GrobScaled, TriangleFillsTheBoxByItsOwnExtent)
{
    // Extent 99 x 99 from the points themselves: 99 -> 91, 44 -> 40.
    EXPECT_TRUE(ScaledPolygonMatches({ GrobColor, 12, GrobPolygon, 3, 99, 0, 99, 99, 0, 44, GrobEnd }, 7, 5,
        91, { { 91, 0 }, { 91, 91 }, { 0, 40 } }, "grob-scaled-triangle"));
}

// Without the extent command the triangle's own maximum of 82 would set the scale and its far
// corner would land on 91. With it, 82 * 91 * 2 / 99 = 150 and (150 + 1) / 2 = 75.
TEST(GrobScaled, ExtentCommandMakesTheFigurePartOfItsBox)
{
    // The triangle spans 16..82 of a 99 x 99 box: 16 -> 15, 82 -> 75, 50 -> 46.
    EXPECT_TRUE(ScaledPolygonMatches(
        { GrobColor, 12, GrobExtent, 99, 99, GrobPolygon, 3, 16, 16, 82, 50, 16, 82, GrobEnd }, 3, 4, 91,
        { { 15, 15 }, { 75, 46 }, { 15, 75 } }, "grob-scaled-in-extent"));
}

// An extent of zero on an axis cannot be divided by. One such axis turns scaling off for both: the
// horizontal line from x 2 to 9 keeps its length although the box is 20 wide.
TEST(GrobScaled, ListWithoutWidthOrHeightIsDrawnUnscaled)
{
    const Bytes lists[] = {
        { GrobColor, 12, GrobLine, 0, 2, 0, 8, GrobEnd }, // width 0
        { GrobColor, 12, GrobLine, 2, 0, 9, 0, GrobEnd }, // height 0
    };
    for (const Bytes& list : lists) {
        CSurface scaled, plain;
        ASSERT_TRUE(MakePaper(scaled, 30, 30));
        ASSERT_TRUE(MakePaper(plain, 30, 30));
        Grob grob;
        ASSERT_TRUE(SetList(grob, list, &scaled));
        grob.DrawScaled(scaled, 4, 5, 20, 20);
        grob.DrawAt(plain, 4, 5);
        EXPECT_TRUE(SamePixels(scaled, plain, "grob-scaled-flat"));
        // Guards against both surfaces being blank, which would also count as equal.
        EXPECT_GT(InkBounds(scaled).w, 0);
    }
}

// ---- Refused lists --------------------------------------------------------------

Bytes LongList(uint32_t commandBytes)
{
    // One extent command when the count is odd, colour commands for the rest.
    Bytes list;
    // An extent command takes three bytes, which leaves an even rest for the two-byte colour
    // commands. An odd count must be at least 3, since the subtraction is unsigned and would wrap
    // round for 1.
    if (commandBytes % 2) {
        list = { GrobExtent, 1, 1 };
        commandBytes -= 3;
    }
    for (uint32_t i = 0; i < commandBytes / 2; ++i) {
        list.push_back(GrobColor);
        list.push_back(uint8_t(i));
    }
    // The end command comes on top of commandBytes, so the list is one byte longer than the
    // argument: 65534 gives 65535 bytes with the end at index 65534.
    list.push_back(GrobEnd);
    return list;
}

TEST(GrobSet, RefusesMalformedListsWithThePositionOfTheFault)
{
    struct Case {
        const char* name;
        Bytes list;
        int position;
    };
    // The position is that of the faulty command's code, not of the missing operand: a frame cut
    // short after a two-byte colour command is reported at 2. If the end command is missing, it is
    // the offset where the bytes run out. The last case has its end command at index 65535, one
    // place too far, while the list one byte shorter is accepted in the length test below.
    const Case cases[] = {
        { "nothing", {}, 0 },
        { "no end command", { GrobColor, 15 }, 2 },
        { "no end after a text", Joined({ TextCommand(GrobText, 1, 1, "ab") }), 6 },
        { "colour without its number", { GrobColor }, 0 },
        { "line missing a coordinate", { GrobLine, 1, 2, 3 }, 0 },
        { "frame missing a coordinate", { GrobColor, 1, GrobFrame, 1, 2, 3 }, 2 },
        { "extent missing its height", { GrobExtent, 9 }, 0 },
        { "text without its NUL", { GrobText, 1, 1, 'a', 'b' }, 0 },
        { "centred text without its NUL", { GrobCenteredText, 1, 1, 'c', 'c', 'c' }, 0 },
        { "text without a point", { GrobText, 1 }, 0 },
        { "outline without its count", { GrobOutline }, 0 },
        { "outline count past the bytes", { GrobOutline, 3, 1, 1, 2, 2, GrobEnd }, 0 },
        { "polygon count past the bytes", { GrobColor, 2, GrobPolygon, 255, 1, 1 }, 2 },
        { "code 3", { GrobColor, 1, 3, GrobEnd }, 2 },
        { "code 8", { 8, GrobEnd }, 0 },
        { "code 100", { GrobLine, 1, 1, 2, 2, 100, GrobEnd }, 5 },
        { "code 255", { 255 }, 0 },
        { "end command past 65535 bytes", LongList(65535), 65535 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSurface surface;
        ASSERT_TRUE(MakePaper(surface, 16, 16));
        Grob grob;
        // A valid list goes in first, so that the checks after the refusal show it was dropped and
        // that Grob was not merely empty from the start.
        ASSERT_TRUE(SetList(grob, { GrobColor, 12, GrobLine, 0, 0, 9, 9, GrobEnd }, &surface));
        // Clears any earlier message, so the text compared below has to come from the refusal
        // itself.
        ReportError(ErrClear);
        EXPECT_FALSE(SetList(grob, c.list, &surface));
        EXPECT_EQ(
            LastError(), "Unrecognized command at " + std::to_string(c.position) + " in Grob list.\n\n");
        // The old list is gone: nothing is left to measure or draw.
        EXPECT_TRUE(grob.IsEmpty());
        EXPECT_EQ(grob.GetWidth(&surface), 0);
        EXPECT_EQ(grob.GetHeight(&surface), 0);
        grob.DrawAt(surface, 2, 2);
        grob.DrawScaled(surface, 0, 0, 16, 16);
        EXPECT_TRUE(PixelsFollow(
            surface, [](int32_t, int32_t) { return Paper; }, "grob-refused"));
    }
}

// Set is called directly here, without the exact-size copy, because the byte after the given size
// has to exist and hold an end command that must be ignored.
TEST(GrobSet, ReadsNoFurtherThanTheSizeGiven)
{
    // The end command lies one byte past the size given.
    const Bytes list = { GrobColor, 12, GrobEnd };
    Grob grob;
    EXPECT_FALSE(grob.Set(list.data(), 2, nullptr));
    EXPECT_EQ(LastError(), "Unrecognized command at 2 in Grob list.\n\n");
    // A null list with a size is refused at position 0 and not read. The message is not cleared in
    // between, but the change from 2 to 0 shows that it is a new one.
    EXPECT_FALSE(grob.Set(nullptr, 100, nullptr));
    EXPECT_EQ(LastError(), "Unrecognized command at 0 in Grob list.\n\n");
    // The scan stops at the end command, however large the size given.
    EXPECT_TRUE(grob.Set(list.data(), 100, nullptr));
    EXPECT_EQ(grob.GetLength(), 3u);
}

TEST(GrobSet, KeepsTheListUpToItsEndCommand)
{
    struct Case {
        const char* name;
        Bytes list;
        uint32_t length;
    };
    // The scan steps over whole commands, so operand and text bytes are not taken for codes. The
    // line takes five bytes and its end command one, giving 6, and 'c' is 99 in ASCII, the same
    // value as those operands. An outline or polygon of no points is two bytes, a code and a zero
    // count, hence 2 + 2 + 1 = 5.
    const Case cases[] = {
        { "end only", { GrobEnd }, 1 },
        { "bytes after the end", { GrobColor, 1, GrobEnd, 3, 3, 3 }, 3 },
        { "end byte inside operands", { GrobLine, 99, 99, 99, 99, GrobEnd }, 6 },
        { "end byte inside a text", Joined({ TextCommand(GrobText, 0, 0, "c"), { GrobEnd } }), 6 },
        { "empty text", Joined({ TextCommand(GrobCenteredText, 4, 4, ""), { GrobEnd } }), 5 },
        { "figures of no points", { GrobOutline, 0, GrobPolygon, 0, GrobEnd }, 5 },
        { "longest list", LongList(65534), 65535 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grob grob;
        ASSERT_TRUE(SetList(grob, c.list, nullptr)) << LastError();
        EXPECT_EQ(grob.GetLength(), c.length);
        // Compares just the kept part. Bytes after the end command belong to the input but not to
        // the stored list.
        EXPECT_EQ(std::memcmp(grob.GetList(), c.list.data(), c.length), 0);
    }
}

// Checks that replay stops at the end command although valid commands follow it in the input.
TEST(GrobSet, StartingWithTheEndCommandDrawsNothing)
{
    CSurface surface;
    ASSERT_TRUE(MakePaper(surface, 8, 8));
    // A colour other than the 12 in the list, so that a colour command run after the end would
    // show up even if no pixel changed.
    surface.SetColor(5);
    Grob grob;
    ASSERT_TRUE(SetList(grob, { GrobEnd, GrobColor, 12, GrobLine, 0, 0, 7, 7 }, &surface));
    grob.DrawAt(surface, 0, 0);
    grob.DrawScaled(surface, 0, 0, 8, 8);
    EXPECT_EQ(surface.GetColorNumber(), 5);
    EXPECT_TRUE(PixelsFollow(
        surface, [](int32_t, int32_t) { return Paper; }, "grob-end-first"));
}

// ---- Storage ----------------------------------------------------------------------

// Bytes the global pool holds for callers.
uint64_t PoolBytesInUse()
{
    // Walks both kinds of pool memory, block by block, and adds up the sizes requested for the
    // segments in use, so free space is not counted.
    uint64_t sum = 0;
    MemPool& pool = GlobalMemPool();
    for (int kind : { MemPool::Fast, MemPool::Chip })
        for (MemBlock block = pool.FirstBlock(kind); block; block = pool.NextBlock(block))
            for (MemSeg seg = block.GetUsedList(); seg; seg = seg.Next())
                sum += seg.GetRequested();
    return sum;
}

TEST(GrobStorage, ListLivesInThePoolUntilReplacedOrDestroyed)
{
    // The checks compare with this starting value because other owners may already hold memory in
    // the global pool. No surface is created in this test, which keeps the differences down to the
    // lists.
    const uint64_t before = PoolBytesInUse();
    {
        Grob grob;
        // Two bytes for the colour, five for the line and one for the end command make the 8 bytes
        // expected next.
        ASSERT_TRUE(SetList(grob, { GrobColor, 1, GrobLine, 1, 2, 3, 4, GrobEnd }, nullptr));
        EXPECT_EQ(PoolBytesInUse(), before + 8);
        // The shorter list has to replace the longer one. If the old block were kept, the pool
        // would hold 8 + 4 = 12 bytes more than at the start.
        ASSERT_TRUE(SetList(grob, { GrobColor, 1, GrobEnd }, nullptr));
        EXPECT_EQ(PoolBytesInUse(), before + 4); // odd sizes are rounded up to even
        // A refused list also gives back the storage of the one before it, so the total returns to
        // the starting value.
        EXPECT_FALSE(SetList(grob, { 3 }, nullptr));
        EXPECT_EQ(PoolBytesInUse(), before);
        ASSERT_TRUE(SetList(grob, { GrobEnd }, nullptr));
        grob.Clear();
        EXPECT_EQ(PoolBytesInUse(), before);
        // Left in place on purpose when the scope ends, so that the last comparison covers the
        // destructor and not Clear.
        ASSERT_TRUE(SetList(grob, { GrobEnd }, nullptr));
    }
    EXPECT_EQ(PoolBytesInUse(), before);
    EXPECT_TRUE(GlobalMemPool().CheckIntegrity());
}

// ---- Drawing at the edges ---------------------------------------------------------

// Figures, texts and lines far outside the surface, scaled into huge or
// negative boxes: the surface clips them to its pixels, which lie inside a
// guard border that must stay as it was.
TEST(GrobEdges, DrawingPastTheSurfaceStaysInside)
{
    // The surface draws straight into the canvas's buffer, so the canvas is declared first and is
    // destroyed after the surface.
    GuardedCanvas canvas(10, 10);
    CSurface surface;
    surface.AttachWindow(canvas.buffer, 10, 10, 32, {});
    Grob grob;
    // Coordinates of 0 and 255 are the limits of a byte, so the figures span as far as a list can
    // name. The centred text at (255, 255) reaches past them by half its size.
    ASSERT_TRUE(SetList(grob,
        Joined({ { GrobColor, 12, GrobPolygon, 3, 0, 0, 255, 0, 255, 255, GrobOutline, 2, 0, 255, 255, 0,
                     GrobFrame, 0, 0, 255, 255 },
            TextCommand(GrobCenteredText, 255, 255, "Edge"), { GrobEnd } }),
        &surface));
    // The values run beyond both ends of the 16-bit range, at -40000 and 70000, and include 32767,
    // where adding any positive coordinate passes the limit.
    const int32_t origins[] = { -40000, -300, 0, 5, 32767, 70000 };
    // Negating -32768 for the height gives 32768, one more than 16 bits can hold. With 1 << 24 the
    // scaling product 255 * 16777216 * 2 is about 8.5 billion, more than 32 bits can hold.
    const int32_t boxes[] = { -32768, -1, 0, 1, 32767, 1 << 24 };
    for (int32_t origin : origins)
        for (int32_t box : boxes) {
            grob.DrawAt(surface, origin, -origin);
            grob.DrawScaled(surface, origin, origin, box, -box);
            // Checked after each pair of draws, so the first damage to the border stops the test
            // and names the origin and box that caused it.
            ASSERT_TRUE(canvas.BorderIntact()) << "origin " << origin << ", box " << box;
        }
    // The figures that cover the surface did reach it.
    EXPECT_FALSE(canvas.IsBlank());
}

} // namespace
