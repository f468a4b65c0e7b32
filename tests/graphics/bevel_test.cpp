/*
 * Checks which pixels a bevel paints and in which of its five colours, then whether the colour
 * pairs used for text contrast enough. A drawing test makes a paper-coloured surface, lets
 * CurrentBevel draw a box on it and compares the result, usually through a picture whose letters
 * BevelLegend turns into colours. The tiny boxes are judged by the bounds of their ink instead,
 * since only containment matters there. The contrast test draws nothing: it works from the
 * standard colour table alone.
 */
#include "graphics/bevel.h"

#include "graphics/colors.h"
#include "graphics/surface.h"
#include "tests/graphics/surface_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace surface_checks;

namespace {

// The letters of the pictures below: the bevel's five slots.
const std::vector<Legend> BevelLegend = {
    { 'S', StandardColorValue(CBevel::DefaultShadow) },
    { 'L', StandardColorValue(CBevel::DefaultLight) },
    { 'F', StandardColorValue(CBevel::DefaultFace) },
    { 'H', StandardColorValue(CBevel::DefaultHighlight) },
    { 'D', StandardColorValue(CBevel::DefaultDark) },
};

TEST(Bevel, CurrentBevelHoldsTheDefaultColours)
{
    // ASSERT rather than EXPECT, because the lines below dereference the pointer and must not run
    // when it is null.
    ASSERT_NE(CurrentBevel, nullptr);
    EXPECT_EQ(CurrentBevel->Shadow(), 3);
    EXPECT_EQ(CurrentBevel->Light(), 13);
    EXPECT_EQ(CurrentBevel->Face(), 9);
    EXPECT_EQ(CurrentBevel->Highlight(), 15);
    EXPECT_EQ(CurrentBevel->Dark(), 0);
    // The slots hold colour numbers, not pixels; StandardColorValue turns number 13 into the grey
    // that is painted.
    EXPECT_EQ(StandardColorValue(CurrentBevel->Light()), PixelRgb(224, 224, 224));
}

TEST(Bevel, RaisedEdgesOfAFourByThreeBox)
{
    CSurface surface;
    ASSERT_TRUE(MakePaper(surface, 4, 3));
    CurrentBevel->DrawRaised(surface, 0, 0, 4, 3);
    // Light owns the top-left and bottom-left corners, Shadow the top-right and bottom-right ones.
    // The dots show that the inside of the box is left as paper.
    EXPECT_TRUE(PixelsFollow(surface,
        Picture(
            {
                "LLLS",
                "L..S",
                "LSSS",
            },
            BevelLegend),
        "bevel-raised-4x3"));
    EXPECT_EQ(surface.GetColorNumber(), CurrentBevel->Shadow()); // the last colour stays current
}

struct EdgeCase {
    const char* name;
    // A member pointer lets one loop drive all four edge methods; the numbers it takes are x, y,
    // width and height.
    void (CBevel::*draw)(CSurface&, int32_t, int32_t, int32_t, int32_t) const;
    std::vector<std::string> picture;
};

TEST(Bevel, EachEdgePairOwnsItsCorners)
{
    const EdgeCase cases[] = {
        { "bevel-raised", &CBevel::DrawRaised, { ".....", ".LLLS", ".L..S", ".LSSS" } },
        { "bevel-sunken", &CBevel::DrawSunken, { ".....", ".SSSL", ".S..L", ".SLLL" } },
        { "bevel-dark-sunken", &CBevel::DrawDarkSunken, { ".....", ".DDDL", ".D..L", ".DLLL" } },
        { "bevel-dark-raised", &CBevel::DrawDarkRaised, { ".....", ".LLLD", ".L..D", ".LDDD" } },
    };
    for (const EdgeCase& c : cases) {
        CSurface surface;
        // The box (1, 1, 4, 3) ends exactly at the right and bottom of this 5 x 4 surface, as 1 +
        // 4 = 5 and 1 + 3 = 4. The paper row and column above and left of it would show an edge
        // that starts too early.
        ASSERT_TRUE(MakePaper(surface, 5, 4));
        (CurrentBevel->*c.draw)(surface, 1, 1, 4, 3);
        EXPECT_TRUE(PixelsFollow(surface, Picture(c.picture, BevelLegend), c.name));
    }
}

// Every outline style on the box (1, 1, 6, 5) of an 8 x 7 surface; the
// inner box is (2, 2, 4, 3).
TEST(Bevel, OutlineStylesZeroToSix)
{
    // The position in this list is the style number, so the order matters. Style 4 is the odd one:
    // it has no top or left edge, and its bottom row starts at x 2, which leaves the corner at (1,
    // 5) as paper.
    const std::vector<std::vector<std::string>> pictures = {
        {
            "........",
            ".FFFFFF.",
            ".F....F.",
            ".F....F.",
            ".F....F.",
            ".FFFFFF.",
            "........",
        },
        {
            "........",
            ".LLLLLS.",
            ".L....S.",
            ".L....S.",
            ".L....S.",
            ".LSSSSS.",
            "........",
        },
        {
            "........",
            ".SSSSSL.",
            ".S....L.",
            ".S....L.",
            ".S....L.",
            ".SLLLLL.",
            "........",
        },
        {
            "........",
            ".DDDDDL.",
            ".D....L.",
            ".D....L.",
            ".D....L.",
            ".DLLLLL.",
            "........",
        },
        {
            "........",
            "......L.",
            "......L.",
            "......L.",
            "......L.",
            "..LLLLL.",
            "........",
        },
        // A push button: Highlight and Dark outside, Shadow inside.
        {
            "........",
            ".HHHHHD.",
            ".H...SD.",
            ".H...SD.",
            ".H.SSSD.",
            ".HDDDDD.",
            "........",
        },
        // A sunken field: Shadow and Highlight outside, Dark and Face inside.
        {
            "........",
            ".SSSSSH.",
            ".SDDDFH.",
            ".SD..FH.",
            ".SDFFFH.",
            ".SHHHHH.",
            "........",
        },
    };
    // Bounded by the list, so a picture appended for a further style is tested without touching
    // the loop.
    for (uint16_t style = 0; style < pictures.size(); ++style) {
        CSurface surface;
        ASSERT_TRUE(MakePaper(surface, 8, 7));
        // The box covers x 1 to 6 and y 1 to 5, which leaves one pixel of paper on all four sides
        // to catch ink outside it.
        CurrentBevel->DrawOutline(surface, style, 1, 1, 6, 5);
        EXPECT_TRUE(PixelsFollow(
            surface, Picture(pictures[style], BevelLegend), "outline-style-" + std::to_string(style)));
    }
}

TEST(Bevel, StylesSevenAndAboveDrawNothing)
{
    // 7 is the first number past the drawn styles and 65535 the largest a uint16_t holds.
    for (uint16_t style : { 7, 8, 15, 16, 17, 31, 255, 65535 }) {
        CSurface surface;
        ASSERT_TRUE(MakePaper(surface, 8, 7));
        CurrentBevel->DrawOutline(surface, style, 1, 1, 6, 5);
        EXPECT_TRUE(PixelsFollow(
            surface, [](int32_t, int32_t) { return Paper; }, "outline-none"))
            << "style " << style;
    }
}

TEST(Bevel, OutlineWidths)
{
    // The width is a fixed answer for each style, not a count of painted pixels: style 0 gives 0
    // though it paints a Face frame, and 7, 15, 16 and 200 give 1. Layout code that relies on
    // these numbers would shift if they changed.
    const struct {
        uint16_t style;
        uint16_t width;
    } cases[] = { { 0, 0 }, { 1, 1 }, { 2, 1 }, { 3, 1 }, { 4, 1 }, { 5, 2 }, { 6, 2 }, { 7, 1 }, { 15, 1 },
        { 16, 1 }, { 200, 1 } };
    for (const auto& c : cases)
        EXPECT_EQ(CBevel::OutlineWidth(c.style), c.width) << "style " << c.style;
}

// Boxes too small for an edge: whatever is drawn stays inside the box.
TEST(Bevel, TinyBoxesKeepTheirInkInside)
{
    struct Box {
        int32_t w, h;
    };
    // Zero and negative sizes are included, and so are boxes too small for the second ring of
    // styles 5 and 6, where insetting a 1 x 1 box by one pixel on each side would give a width of
    // -1.
    for (const Box box : { Box { 0, 0 }, Box { 0, 4 }, Box { 4, 0 }, Box { 1, 1 }, Box { 1, 4 }, Box { 2, 1 },
             Box { 2, 2 }, Box { 3, 3 }, Box { -3, 5 }, Box { 5, -3 } }) {
        for (uint16_t style = 0; style <= 6; ++style) {
            CSurface surface;
            ASSERT_TRUE(MakePaper(surface, 12, 12));
            CurrentBevel->DrawOutline(surface, style, 4, 4, box.w, box.h);
            const PixelRect ink = InkBounds(surface);
            // No ink at all passes. For a zero or negative size it is the only way to pass: with w
            // = -3 the ink would have to start at 4 or later and yet end by 4 - 3 = 1.
            const bool inside = ink.w == 0
                || (ink.x >= 4 && ink.y >= 4 && ink.x + ink.w <= 4 + box.w && ink.y + ink.h <= 4 + box.h);
            EXPECT_TRUE(inside) << "style " << style << " on " << box.w << " x " << box.h;
            if (!inside)
                DumpPng(surface.GetPixels(), "outline-tiny-" + std::to_string(style));
        }
    }
}

// A two-pixel-wide box: the top-left colour keeps the bottom-left corner.
TEST(Bevel, NarrowBoxCornersFollowTheEdgeRule)
{
    CSurface surface;
    ASSERT_TRUE(MakePaper(surface, 4, 5));
    // With a width of 2 the top edge shrinks to the single pixel at x 1, and the bottom edge to
    // the one at x 2 that the right column also covers.
    CurrentBevel->DrawRaised(surface, 1, 1, 2, 3);
    EXPECT_TRUE(PixelsFollow(surface,
        Picture(
            {
                "....",
                ".LS.",
                ".LS.",
                ".LS.",
                "....",
            },
            BevelLegend),
        "bevel-narrow"));
}

TEST(Bevel, OutlinesPastTheSurfaceEdgesAreClipped)
{
    CSurface surface;
    ASSERT_TRUE(MakePaper(surface, 6, 5));
    // The outer box runs from x -2 to -2 + 7 - 1 = 4 and starts at y -1, above the surface. The
    // inner box is one pixel smaller on each side, so it runs from x -1 to 3 and starts at y 0.
    // The height puts both bottom edges far below the last row.
    CurrentBevel->DrawOutline(surface, 6, -2, -1, 7, 100000);
    // Visible: the right column at x 4 (Highlight), the inner right at x 3
    // (Face), the inner top row at y 0 (Dark) from x 0 to 2.
    EXPECT_TRUE(PixelsFollow(surface,
        Picture(
            {
                "DDDFH.",
                "...FH.",
                "...FH.",
                "...FH.",
                "...FH.",
            },
            BevelLegend),
        "outline-clipped"));
    // Nothing is compared after these two calls; they must simply return. Here x + w is
    // 4294967293, more than an int32_t can hold.
    CurrentBevel->DrawOutline(surface, 5, INT32_MAX - 1, INT32_MIN, INT32_MAX, INT32_MAX);
    // Both sums are INT32_MIN + INT32_MAX = -1, so this box ends before the first pixel.
    CurrentBevel->DrawOutline(surface, 0, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
}

} // namespace

namespace {

// The relative luminance of a colour and the contrast of two, as the web's
// accessibility guidelines define them (WCAG 2: (L1 + 0.05) / (L2 + 0.05)).
double Luminance(uint16_t colorNumber)
{
    // The colour number is first mapped to its place in the table; it is not used as an index
    // itself.
    const RgbColor& color = StandardColors[StandardColorIndex(colorNumber)];
    // Undoes the gamma curve of one channel. Values up to 10 take the straight part, as 10 / 255
    // is about 0.0392, and 11 is the first to take the power.
    const auto linear = [](uint8_t channel) {
        const double c = channel / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The three weights add up to 1, so black gives 0 and white gives 1.
    return 0.2126 * linear(color.red) + 0.7152 * linear(color.green) + 0.0722 * linear(color.blue);
}

double Contrast(uint16_t a, uint16_t b)
{
    const double la = Luminance(a), lb = Luminance(b);
    // Taking the larger on top makes the order of the arguments irrelevant and the result at least
    // 1. Black and white give 1.05 / 0.05 = 21, the highest possible value.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// Every pair of text and background colours the controls draw readable
// text in reaches a contrast of 4.5:1. Greyed (disabled) text is left out
// on purpose: it says that it cannot be used.
TEST(BevelColours, TextOnItsBackgroundsReachesFourAndAHalfToOne)
{
    const CBevel bevel;
    const struct {
        const char* where;
        uint16_t text, background;
    } pairs[] = {
        { "titles of buttons, check boxes, menus, tabs; the status bar", bevel.Dark(), bevel.Face() },
        { "table cells, fields, list and drop boxes, text views, tooltips", bevel.Dark(), bevel.Highlight() },
        { "selected rows, list items, days and field selections", bevel.Highlight(), bevel.Dark() },
        { "a selected row the damage greyed", bevel.Light(), bevel.Dark() },
        { "the focused tab's label", bevel.Dark(), bevel.Shadow() },
    };
    // EXPECT keeps the loop going, so one run names every pair that falls short.
    for (const auto& pair : pairs)
        EXPECT_GE(Contrast(pair.text, pair.background), 4.5) << pair.where;
}
