// The status bar: its field boxes and texts checked pixel by pixel on an
// off-screen surface, field texts set by index, and its description lines.

#include "controls/status_bar.h"

#include "describe/desc_file.h"
#include "foundation/report_error.h"
#include "graphics/bevel.h"
#include "graphics/font.h"
#include "graphics/surface.h"
#include "object/registry.h"
#include "tests/controls/control_test_support.h"
#include "tests/graphics/surface_checks.h"
#include "tests/object/object_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace surface_checks;

namespace {

using Lines = std::vector<std::string>;

uint32_t Color(uint16_t number) { return StandardColorValue(number); }

// The colour of a pixel on a box's edge drawn with these two colours, as the
// bevel draws edges: the right column and the bottom row without its first
// pixel are bottom-right, the rest of the ring top-left. Paper when the
// pixel is not on the ring.
uint32_t EdgeColor(int32_t px, int32_t py, int32_t x, int32_t y, int32_t w, int32_t h, uint16_t topLeft,
    uint16_t bottomRight)
{
    if (!PointInRect(px, py, x, y, w, h) || PointInRect(px, py, x + 1, y + 1, w - 2, h - 2))
        return Paper;
    if (px == x + w - 1 || (py == y + h - 1 && px != x))
        return Color(bottomRight);
    return Color(topLeft);
}

// A field box as the bar should place it: surface columns left .. left + width - 1.
struct FieldBox {
    int32_t left;
    int32_t width;
    bool hasText;
};

// The bar at (BarX, BarY) on a 460 x 50 surface, 30 pixels high.
constexpr int32_t BarX = 10, BarY = 8, BarH = 30;

class StatusBarDraw : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(MakePaper(surface, 460, 50)); }

    // Reads the bar from description lines and draws it on fresh paper.
    void DrawBar(const std::string& lines)
    {
        const std::string text = "X " + std::to_string(BarX) + "\nY " + std::to_string(BarY) + "\nHeight "
            + std::to_string(BarH) + "\n" + lines;
        CDescFile file;
        ASSERT_TRUE(file.OpenText(text.c_str(), true));
        ASSERT_EQ(bar.DescribeAll(DescRead, file), DescEnd);
        bar.SetSurface(&surface);
        FillPaper(surface);
        ASSERT_TRUE(bar.Draw());
        EXPECT_FALSE(bar.GetNeedsRedraw());
    }

    // Every pixel against the rule: paper outside the bar, the outline
    // (raised for outline 1, Face for 0) on its edge, each box's sunken
    // edge, Face everywhere else, except that text may ink the part of a
    // box that lies 4 pixels inside it on the rows of the text's cell.
    // Each box with a text must show some ink there.
    ::testing::AssertionResult FollowsRule(
        int32_t barWidth, uint8_t outline, const std::vector<FieldBox>& boxes, const std::string& name)
    {
        const int32_t lineHeight = surface.CurrentFont()->LineHeight();
        const int32_t textTop = BarY + (BarH - lineHeight) / 2;
        const uint32_t face = Color(CurrentBevel->Face());
        std::vector<int> inked(boxes.size(), 0);
        std::string report;
        int mismatches = 0;
        for (int32_t y = 0; y < surface.GetHeight(); ++y)
            for (int32_t x = 0; x < surface.GetWidth(); ++x) {
                uint32_t want = PointInRect(x, y, BarX, BarY, barWidth, BarH) ? face : Paper;
                if (outline == 1) {
                    const uint32_t edge = EdgeColor(
                        x, y, BarX, BarY, barWidth, BarH, CurrentBevel->Light(), CurrentBevel->Shadow());
                    if (edge != Paper)
                        want = edge;
                }
                bool inkAllowed = false;
                for (std::size_t i = 0; i < boxes.size(); ++i) {
                    const FieldBox& box = boxes[i];
                    const uint32_t edge = EdgeColor(x, y, box.left, BarY + 4, box.width, BarH - 8,
                        CurrentBevel->Shadow(), CurrentBevel->Light());
                    if (edge != Paper)
                        want = edge;
                    if (box.hasText && PointInRect(x, y, box.left + 4, textTop, box.width - 8, lineHeight)) {
                        inkAllowed = true;
                        if (At(surface, x, y) != face)
                            ++inked[i];
                    }
                }
                if (inkAllowed || At(surface, x, y) == want)
                    continue;
                if (++mismatches <= 8)
                    report += " (" + std::to_string(x) + "," + std::to_string(y) + ") is "
                        + Hex(At(surface, x, y)) + ", expected " + Hex(want) + ";";
            }
        for (std::size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].hasText && inked[i] == 0)
                report += " box " + std::to_string(i) + " shows no text;";
        if (report.empty())
            return ::testing::AssertionSuccess();
        DumpPng(surface.GetPixels(), name);
        return ::testing::AssertionFailure() << name << ":" << report;
    }

    CSurface surface;
    CStatusBar bar;
};

TEST_F(StatusBarDraw, NewBarShowsOnlyTheFaceAndTheOutline)
{
    DrawBar("Width 300\n");
    EXPECT_EQ(bar.GetFieldCount(), 0u);
    EXPECT_TRUE(FollowsRule(300, 1, {}, "status-empty"));
}

TEST_F(StatusBarDraw, FieldsStandSideBySideWithTheirWidths)
{
    // The extractor's bar: boxes at 4..323 and 326..395 of a 400-pixel bar.
    DrawBar(
        "Width 400\nOutline 0\nStatFields\n0 Extracted 1 attachment.\n1 Ready\nStatWidths\n0 320\n1 70\n");
    EXPECT_TRUE(
        FollowsRule(400, 0, { { BarX + 4, 320, true }, { BarX + 326, 70, true } }, "status-extractor"));
}

TEST_F(StatusBarDraw, OutlineIsDrawnAroundTheFields)
{
    DrawBar("Width 200\nStatFields\n0 one\nStatWidths\n0 50\n");
    EXPECT_TRUE(FollowsRule(200, 1, { { BarX + 4, 50, true } }, "status-outlined"));
}

TEST_F(StatusBarDraw, FieldWithoutAWidthGetsTheRoomLeft)
{
    // Field 1 runs from 106 to 4 pixels before the bar's right edge; field 2
    // has no room left and is not drawn.
    DrawBar("Width 300\nOutline 0\nStatFields\n0 first\n1 second\n2 third\nStatWidths\n0 100\n");
    EXPECT_TRUE(
        FollowsRule(300, 0, { { BarX + 4, 100, true }, { BarX + 106, 300 - 4 - 106, true } }, "status-room"));
}

TEST_F(StatusBarDraw, WidthsWithoutAFieldAreIgnored)
{
    DrawBar("Width 300\nOutline 0\nStatFields\n0 only\nStatWidths\n0 80\n1 60\n2 40\n");
    EXPECT_TRUE(FollowsRule(300, 0, { { BarX + 4, 80, true } }, "status-extra-widths"));
}

TEST_F(StatusBarDraw, EmptyTextsStillGetTheirBoxes)
{
    DrawBar("Width 300\nOutline 0\nStatWidths\n0 60\n1 60\n");
    ASSERT_TRUE(bar.SetFieldText(1, "x"));
    FillPaper(surface);
    ASSERT_TRUE(bar.Draw());
    EXPECT_TRUE(
        FollowsRule(300, 0, { { BarX + 4, 60, false }, { BarX + 66, 60, true } }, "status-empty-text"));
}

TEST_F(StatusBarDraw, TextWiderThanItsBoxIsCutAtTheInnerWidth)
{
    DrawBar("Width 300\nOutline 0\nStatFields\n0 WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW\nStatWidths\n0 60\n");
    EXPECT_TRUE(FollowsRule(300, 0, { { BarX + 4, 60, true } }, "status-cut"));
    // Ink reaches the cut: the text was cut, not merely short. The box's
    // inner columns run from BarX + 5 to BarX + 62; the text may ink only up
    // to BarX + 59.
    const uint32_t face = Color(CurrentBevel->Face());
    int32_t rightmostInk = -1;
    for (int32_t y = BarY + 5; y < BarY + BarH - 5; ++y)
        for (int32_t x = BarX + 5; x < BarX + 4 + 60 - 1; ++x)
            if (At(surface, x, y) != face)
                rightmostInk = std::max(rightmostInk, x);
    EXPECT_GE(rightmostInk, BarX + 4 + 60 - 4 - 3);
    EXPECT_LE(rightmostInk, BarX + 4 + 60 - 4 - 1);
}

// A text cut to its box ends in an ellipsis: the box shows what a bar
// shows for the text already cut so, which fits whole.
TEST_F(StatusBarDraw, CutTextEndsInAnEllipsis)
{
    const std::string wide = "Saving attachment `a-very-long-name-of-a-report.pdf'";
    DrawBar("Width 300\nOutline 0\nStatFields\n0 " + wide + "\nStatWidths\n0 120\n");
    const std::string cut = surface.CurrentFont()->FitWithEllipsis(wide.c_str(), 120 - 8);
    ASSERT_EQ(cut.substr(cut.size() - 3), "\xE2\x80\xA6");
    CSurface expected;
    ASSERT_TRUE(MakePaper(expected, 460, 50));
    CStatusBar reference;
    CDescFile file;
    const std::string text = "X " + std::to_string(BarX) + "\nY " + std::to_string(BarY) + "\nHeight "
        + std::to_string(BarH) + "\nWidth 300\nOutline 0\n";
    ASSERT_TRUE(file.OpenText(text.c_str(), true));
    ASSERT_EQ(reference.DescribeAll(DescRead, file), DescEnd);
    reference.SetSurface(&expected);
    ASSERT_TRUE(reference.SetFieldText(0, cut.c_str()));
    ASSERT_TRUE(reference.SetFieldWidth(0, 120));
    ASSERT_TRUE(reference.Draw());
    for (int32_t y = BarY; y < BarY + BarH; ++y)
        for (int32_t x = BarX; x < BarX + 4 + 120; ++x)
            ASSERT_EQ(At(surface, x, y), At(expected, x, y)) << "at " << x << "," << y;
}

TEST_F(StatusBarDraw, TextsAreCentredOnTheSurfaceFontNotTheBarFont)
{
    // A taller surface font moves the text cell down by half the difference.
    CFontDesc desc;
    ASSERT_TRUE(desc.Face.Set("Liberation Sans"));
    desc.Height = 21;
    CFont tall;
    ASSERT_TRUE(tall.Create(desc));
    surface.SetFont(&tall);
    DrawBar("Width 200\nOutline 0\nStatFields\n0 Hello\nStatWidths\n0 120\n");
    EXPECT_TRUE(FollowsRule(200, 0, { { BarX + 4, 120, true } }, "status-tall-font"));
    surface.SetFont(nullptr);
}

TEST_F(StatusBarDraw, FarFieldsAndBoxesPastTheEdgeStayWithinTheSurface)
{
    // A field index far beyond the widths makes thousands of empty fields;
    // a bar near the surface's right edge draws boxes past it. The
    // sanitizers judge the edges; nothing lands above or below the bar.
    DrawBar("X 400\nWidth 100\nOutline 0\nStatWidths\n0 90\n1 90\n");
    ASSERT_TRUE(bar.SetFieldText(5000, "far"));
    EXPECT_EQ(bar.GetFieldCount(), 5001u);
    FillPaper(surface);
    ASSERT_TRUE(bar.Draw());
    const PixelRect ink = InkBounds(surface);
    EXPECT_EQ(ink.x, 400);
    EXPECT_EQ(ink.y, BarY);
    EXPECT_EQ(ink.h, BarH);
}

TEST(StatusBarDrawTarget, NoSurfaceReportsAndDrawsNothing)
{
    CStatusBar bar;
    ReportError(ErrClear);
    EXPECT_FALSE(bar.Draw());
    EXPECT_STREQ(ReportError(ErrGet), "CObject not attached to CScreen.");
}

// ---- Field texts ----

TEST(StatusBarFields, SettingAFieldBeyondTheEndCreatesEmptyFieldsBeforeIt)
{
    CStatusBar bar;
    ASSERT_TRUE(bar.SetFieldText(1, "Saving"));
    EXPECT_EQ(bar.GetFieldCount(), 2u);
    EXPECT_STREQ(bar.GetFieldText(0), "");
    EXPECT_STREQ(bar.GetFieldText(1), "Saving");
    EXPECT_TRUE(bar.GetNeedsRedraw());
}

TEST(StatusBarFields, SettingAnExistingFieldReplacesOnlyItsText)
{
    CStatusBar bar;
    CSurface surface;
    ASSERT_TRUE(MakePaper(surface, 100, 30));
    bar.SetSurface(&surface);
    ASSERT_TRUE(bar.SetFieldText(0, "message"));
    ASSERT_TRUE(bar.SetFieldText(1, "Ready"));
    EXPECT_TRUE(bar.Refresh());
    EXPECT_FALSE(bar.Refresh()); // nothing changed since

    ASSERT_TRUE(bar.SetFieldText(1, "Error"));
    EXPECT_EQ(bar.GetFieldCount(), 2u);
    EXPECT_STREQ(bar.GetFieldText(0), "message");
    EXPECT_STREQ(bar.GetFieldText(1), "Error");
    EXPECT_TRUE(bar.Refresh()); // the whole bar is drawn again
    EXPECT_STREQ(bar.GetFieldText(7), ""); // no such field
}

TEST(StatusBarFields, NegativeIndexIsRefused)
{
    CStatusBar bar;
    ASSERT_TRUE(bar.SetFieldText(0, "kept"));
    ReportError(ErrClear);
    EXPECT_FALSE(bar.SetFieldText(-1, "lost"));
    EXPECT_NE(ReportError(ErrGet), nullptr);
    EXPECT_STRNE(ReportError(ErrGet), "");
    EXPECT_EQ(bar.GetFieldCount(), 1u);
    EXPECT_STREQ(bar.GetFieldText(0), "kept");
}

TEST(StatusBarFields, ClearFieldsRemovesTextsAndWidths)
{
    CStatusBar bar;
    CDescFile file;
    ASSERT_TRUE(file.OpenText("StatFields\n0 a\n1 b\nStatWidths\n0 10\n1 20\n", true));
    ASSERT_EQ(bar.DescribeAll(DescRead, file), DescEnd);
    bar.ClearFields();
    EXPECT_EQ(bar.GetFieldCount(), 0u);
    const Lines lines = WrittenLines("status-cleared", [&](CDescFile& out) { bar.Describe(DescWrite, out); });
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "StatFields");
    EXPECT_EQ(lines.back(), "StatWidths");
}

TEST(StatusBarFields, NeverTakesTheFocus)
{
    CStatusBar bar;
    bar.Place(nullptr, 0, 0, 100, 20);
    for (int request = FocusLose; request <= FocusPastFirst; ++request)
        EXPECT_FALSE(bar.Focus(request)) << request;
    TestEvent click(DeviceMouse, PointerDown, 10, 10, ButtonLeft);
    EXPECT_EQ(bar.HandleEvent(click), nullptr);
    EXPECT_FALSE(bar.GetHasFocus());
    EXPECT_EQ(click.Claimed, 0);
}

// ---- Description ----

TEST(StatusBarDescribe, WritesBaseKeysThenFieldsThenWidths)
{
    CStatusBar bar;
    bar.Place(nullptr, 0, 300, 400, 24);
    ASSERT_TRUE(bar.SetFieldText(0, "1"));
    ASSERT_TRUE(bar.SetFieldText(1, "2"));
    CDescFile file;
    ASSERT_TRUE(file.OpenText("StatWidths\n0 320\n1 70\n", true));
    ASSERT_EQ(bar.DescribeAll(DescRead, file), DescEnd);
    int result = -1;
    const Lines lines
        = WrittenLines("status-write", [&](CDescFile& out) { result = bar.Describe(DescWrite, out); });
    EXPECT_EQ(result, DescDone);
    const std::string face = std::to_string(CurrentBevel->Face());
    EXPECT_EQ(lines,
        (Lines { "X 0", "Y 300", "Width 400", "Height 24", "Outline 1", "Enabled 1", "Description ",
            "BgColor " + face, "Key ", "StatFields", "0 1", "1 2", "StatWidths", "0 320", "1 70" }));
}

TEST(StatusBarDescribe, ReadingFieldsTwiceAppends)
{
    CStatusBar bar;
    CDescFile file;
    ASSERT_TRUE(file.OpenText("StatFields\n0 a\n1 b\nX 3\nStatFields\n0 c\n", true));
    ASSERT_EQ(bar.DescribeAll(DescRead, file), DescEnd);
    ASSERT_EQ(bar.GetFieldCount(), 3u);
    EXPECT_STREQ(bar.GetFieldText(0), "a");
    EXPECT_STREQ(bar.GetFieldText(1), "b");
    EXPECT_STREQ(bar.GetFieldText(2), "c");
    EXPECT_EQ(bar.GetX(), 3);
}

TEST(StatusBarDescribe, ReadingStopsAtAnUnknownKeywordAfterTheLists)
{
    CStatusBar bar;
    CDescFile file;
    ASSERT_TRUE(file.OpenText("StatFields\n0 a\nStatWidths\n0 9\nNoSuchKey 1\n", true));
    EXPECT_EQ(bar.DescribeAll(DescRead, file), DescDone);
    EXPECT_EQ(CurrentKeyword(file), "NoSuchKey");
    EXPECT_EQ(bar.GetFieldCount(), 1u);
}

TEST(StatusBarDescribe, HasNoValue)
{
    CStatusBar bar;
    ASSERT_TRUE(bar.SetKey("status"));
    ASSERT_TRUE(bar.SetFieldText(0, "text"));
    CDescFile file;
    ASSERT_TRUE(file.OpenText("status something\n", true));
    ASSERT_TRUE(file.NextLine());
    EXPECT_EQ(bar.Describe(DescReadValue, file), DescNotMine);
    EXPECT_STREQ(bar.GetFieldText(0), "text");
    const Lines lines = WrittenLines("status-value", [&](CDescFile& out) {
        EXPECT_EQ(bar.Describe(DescWriteValue, out), DescDone);
        EXPECT_EQ(bar.Describe(7, out), DescDone);
    });
    EXPECT_TRUE(lines.empty());
}

} // namespace
