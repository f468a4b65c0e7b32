// The thermometer: every pixel of the drawn gauge at no value, half, full
// and above its total, horizontal and vertical, with the narrow and the
// wide outlines; totals of 0 and values whose products need more than 32
// bits; the setters' limits; no focus; attaching; and the description.

#include "controls/thermometer.h"

#include "describe/desc_file.h"
#include "graphics/bevel.h"
#include "graphics/colors.h"
#include "graphics/surface.h"
#include "object/object_list.h"
#include "tests/controls/control_test_support.h"
#include "tests/graphics/surface_checks.h"
#include "tests/object/object_test_support.h"
#include "tests/window/screen_test_support.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace surface_checks;

namespace {

using Lines = std::vector<std::string>;

constexpr uint32_t Green = PaletteRgb(0, 255, 0);

uint32_t Color(uint16_t number) { return StandardColorValue(number); }

void ReadThermometer(CThermometer& thermometer, const std::string& lines)
{
    CDescFile file;
    ASSERT_TRUE(file.OpenText(lines.c_str(), true));
    ASSERT_EQ(thermometer.DescribeAll(DescRead, file), DescEnd);
}

// ---- Drawing --------------------------------------------------------------------

// The gauge at (3, 2) on a 30 x 110 paper surface. Values are read from a
// description, which bypasses the setters, so a total of 0 and a value
// above the total reach Draw.
struct DrawCase {
    const char* name;
    int32_t w, h;
    uint8_t outline;
    uint32_t orient;
    uint32_t value, total;
    // The green bar in the thermometer's own coordinates; w 0 for none.
    int32_t barX, barY, barW, barH;
};

std::ostream& operator<<(std::ostream& out, const DrawCase& c) { return out << c.name; }

const DrawCase DrawCases[] = {
    // Inner box (1, 1, 18, 100); the lower half is green.
    { "VerticalHalf", 20, 102, 2, 1, 50, 100, 1, 51, 18, 50 },
    { "VerticalNothing", 20, 102, 2, 1, 0, 100, 0, 0, 0, 0 },
    { "VerticalFull", 20, 102, 2, 1, 100, 100, 1, 1, 18, 100 },
    // Above the total: full, and nothing outside the inner box.
    { "VerticalAboveTotal", 20, 102, 2, 1, 150, 100, 1, 1, 18, 100 },
    // Any orientation but 0 is vertical; the quotient rounds down.
    { "VerticalThirdRoundsDown", 20, 102, 2, 7, 1, 3, 1, 68, 18, 33 },
    { "HorizontalHalf", 26, 12, 2, 0, 1, 2, 1, 1, 12, 10 },
    { "HorizontalFull", 26, 12, 2, 0, 9, 9, 1, 1, 24, 10 },
    { "HorizontalAboveTotal", 26, 12, 2, 0, 10, 9, 1, 1, 24, 10 },
    // Outlines 5 and 6 take two pixels on every side, every other one.
    { "WideOutlineInsetsTwo", 26, 12, 6, 0, 1, 2, 2, 2, 11, 8 },
    { "OutlineZeroInsetsOne", 26, 12, 0, 0, 1, 1, 1, 1, 24, 10 },
    // A total of 0 is taken as 1.
    { "TotalZeroWithValueZero", 26, 12, 2, 0, 0, 0, 0, 0, 0, 0 },
    { "TotalZeroWithAValue", 26, 12, 2, 0, 5, 0, 1, 1, 24, 10 },
    // Products beyond 32 bits: 2^31 x 24 / (2^32 - 1) is 12.
    { "LargeValues", 26, 12, 2, 0, 0x80000000u, 0xFFFFFFFFu, 1, 1, 12, 10 },
    { "LargestValueAndTotal", 26, 12, 2, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 1, 1, 24, 10 },
    // Too small for an inner box: only the outline.
    { "NoInnerBox", 2, 2, 2, 0, 1, 1, 0, 0, 0, 0 },
};

class ThermometerDraw : public ::testing::TestWithParam<DrawCase> { };

TEST_P(ThermometerDraw, OutlineShadowAndBarPixelByPixel)
{
    const DrawCase& c = GetParam();
    constexpr int32_t X = 3, Y = 2;
    CSurface surface;
    ASSERT_TRUE(MakePaper(surface, 30, 110));
    CThermometer thermometer;
    thermometer.SetSurface(&surface);
    ReadThermometer(thermometer,
        "X 3\nY 2\nWidth " + std::to_string(c.w) + "\nHeight " + std::to_string(c.h) + "\nOutline "
            + std::to_string(c.outline) + "\nThermTotal " + std::to_string(c.total) + "\nThermValue "
            + std::to_string(c.value) + "\nThermOrient " + std::to_string(c.orient) + "\n");
    ASSERT_TRUE(thermometer.Draw());
    EXPECT_FALSE(thermometer.GetNeedsRedraw());

    // The outline alone, on a surface of its own, is the reference for the
    // edge pixels.
    CSurface edges;
    ASSERT_TRUE(MakePaper(edges, 30, 110));
    CurrentBevel->DrawOutline(edges, c.outline, X, Y, c.w, c.h);
    const int32_t inset = (c.outline == 5 || c.outline == 6) ? 2 : 1;
    EXPECT_TRUE(PixelsFollow(
        surface,
        [&](int32_t x, int32_t y) -> uint32_t {
            const int32_t u = x - X, v = y - Y;
            if (u >= c.barX && u < c.barX + c.barW && v >= c.barY && v < c.barY + c.barH)
                return Green;
            if (u >= inset && u < c.w - inset && v >= inset && v < c.h - inset)
                return Color(CBevel::DefaultShadow);
            return At(edges, x, y);
        },
        std::string("thermometer-") + c.name));
}

INSTANTIATE_TEST_SUITE_P(Cases, ThermometerDraw, ::testing::ValuesIn(DrawCases),
    [](const ::testing::TestParamInfo<DrawCase>& testInfo) { return std::string(testInfo.param.name); });

TEST(ThermometerDrawing, WithoutASurfaceFails)
{
    CThermometer thermometer;
    ASSERT_TRUE(thermometer.Place(nullptr, 0, 0, 20, 20, 1, 2));
    EXPECT_FALSE(thermometer.Draw());
}

// ---- Setters, focus and attaching ---------------------------------------------------

TEST(ThermometerState, SettersKeepTheirLimitsAndMarkOnlyChanges)
{
    CThermometer thermometer;
    EXPECT_EQ(thermometer.GetTotal(), 1u);
    EXPECT_EQ(thermometer.GetOrient(), 1u);
    EXPECT_EQ(thermometer.GetOutline(), 2);
    thermometer.SetTotal(100);
    EXPECT_TRUE(thermometer.GetNeedsRedraw());
    EXPECT_EQ(thermometer.SetValue(150), 100u);
    EXPECT_EQ(thermometer.GetValue(), 100u);
    // SetTotal leaves Value alone, and takes 0 as 1.
    thermometer.SetTotal(0);
    EXPECT_EQ(thermometer.GetTotal(), 1u);
    EXPECT_EQ(thermometer.GetValue(), 100u);

    CSurface surface;
    ASSERT_TRUE(MakePaper(surface, 30, 30));
    thermometer.SetSurface(&surface);
    ASSERT_TRUE(thermometer.Draw());
    thermometer.SetTotal(1);
    thermometer.SetOrient(1);
    EXPECT_EQ(thermometer.SetValue(100), 1u);
    EXPECT_TRUE(thermometer.GetNeedsRedraw()) << "the value came down to the total";
    ASSERT_TRUE(thermometer.Draw());
    EXPECT_EQ(thermometer.SetValue(1), 1u);
    EXPECT_FALSE(thermometer.GetNeedsRedraw());
    thermometer.SetOrient(0);
    EXPECT_TRUE(thermometer.GetNeedsRedraw());
}

// Never focused: a click does not take the focus, and Tab passes over it.
TEST(ThermometerState, NeverTakesTheFocus)
{
    CObjectList list;
    auto* first = new CProbe;
    auto* thermometer = new CThermometer;
    auto* last = new CProbe;
    ASSERT_TRUE(thermometer->Place(nullptr, 0, 0, 20, 20, 0, 1));
    list.Insert(first, CObjectList::AtEnd);
    list.Insert(thermometer, CObjectList::AtEnd);
    list.Insert(last, CObjectList::AtEnd);
    EXPECT_FALSE(thermometer->Focus(FocusTake));
    EXPECT_FALSE(thermometer->Focus(FocusQuery));
    TestEvent click(DeviceMouse, PointerDown, 5, 5, ButtonLeft);
    EXPECT_EQ(thermometer->HandleEvent(click), nullptr);
    EXPECT_FALSE(thermometer->GetHasFocus());
    ASSERT_TRUE(first->Focus(FocusTake));
    TestEvent tab(DeviceKeyboard, KeyReleased, 0, 0, 0, KeyTab);
    first->HandleEvent(tab);
    EXPECT_TRUE(last->GetHasFocus());
    EXPECT_FALSE(thermometer->GetHasFocus());
}

TEST(ThermometerState, AttachBringsDescribedValuesWithinLimitsAndKeepsTheLook)
{
    CRecordingWindow window; // never opened
    CThermometer thermometer;
    ReadThermometer(
        thermometer, "Width 20\nHeight 50\nOutline 5\nThermTotal 0\nThermValue 9\nThermOrient 0\n");
    EXPECT_EQ(thermometer.GetTotal(), 0u) << "read straight into the field";
    ASSERT_TRUE(thermometer.Attach(&window));
    EXPECT_EQ(thermometer.GetOwner(), &window);
    EXPECT_EQ(thermometer.GetTotal(), 1u);
    EXPECT_EQ(thermometer.GetValue(), 1u);
    EXPECT_EQ(thermometer.GetOutline(), 5);
    EXPECT_EQ(thermometer.GetOrient(), 0u);
    EXPECT_EQ(thermometer.GetHeight(), 50);
    // Place gives the sunken outline.
    ASSERT_TRUE(thermometer.Place(&window, 1, 2, 30, 40, 7, 5));
    EXPECT_EQ(thermometer.GetOutline(), 2);
    EXPECT_EQ(thermometer.GetValue(), 5u);
}

// ---- Description ---------------------------------------------------------------------

TEST(ThermometerDescribe, WritesBaseLinesThenTotalValueAndOrient)
{
    CThermometer thermometer;
    ReadThermometer(thermometer, "ThermValue 150\nThermOrient 0\nThermTotal 100\nKey Level\n");
    int result = -1;
    const Lines lines = WrittenLines(
        "thermometer-write", [&](CDescFile& out) { result = thermometer.Describe(DescWrite, out); });
    EXPECT_EQ(result, DescDone);
    const std::string face = std::to_string(CBevel::DefaultFace);
    EXPECT_EQ(lines,
        (Lines { "X 0", "Y 0", "Width 0", "Height 0", "Outline 2", "Enabled 1", "Description ",
            "BgColor " + face, "Key Level", "ThermTotal 100", "ThermValue 150", "ThermOrient 0" }));
    // No value, even with a key.
    const Lines values = WrittenLines("thermometer-value",
        [&](CDescFile& out) { EXPECT_EQ(thermometer.Describe(DescWriteValue, out), DescDone); });
    EXPECT_TRUE(values.empty());
    CDescFile file;
    ASSERT_TRUE(file.OpenText("Level 3\n", true));
    ASSERT_TRUE(file.NextLine());
    EXPECT_EQ(thermometer.Describe(DescReadValue, file), DescNotMine);
}

} // namespace
