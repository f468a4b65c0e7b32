// The clock: its layout and face, the hands as drawn, a clock too short for
// its parts; through the real event path (SDL events on the headless
// driver, a dialog holding the clock) the hands dragged, the fields typed,
// the AM/PM button, presses off the face and Tab among the parts; and its
// description and value lines with numbers outside the limits.

#include "controls/clock.h"

#include "controls/dialog.h"
#include "describe/desc_file.h"
#include "foundation/report_error.h"
#include "graphics/bevel.h"
#include "graphics/font.h"
#include "tests/controls/control_classes_environment.h"
#include "tests/controls/control_test_support.h"
#include "tests/graphics/surface_checks.h"
#include "tests/object/object_test_support.h"
#include "tests/window/screen_test_support.h"
#include "window/screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using namespace surface_checks;

namespace {

using Lines = std::vector<std::string>;
using Point = CClock::Point;

uint32_t Color(uint16_t number) { return StandardColorValue(number); }

// Any pixel within one of (x, y) has the colour.
bool InkNear(const CSurface& surface, int32_t x, int32_t y, uint32_t color)
{
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
            if (At(surface, x + dx, y + dy) == color)
                return true;
    return false;
}

// The angle of b seen from a, clockwise from twelve o'clock, in degrees.
double DegreesFrom(Point a, Point b)
{
    const double degrees = std::atan2(double(b.x - a.x), double(a.y - b.y)) * 180 / std::numbers::pi;
    return degrees < 0 ? degrees + 360 : degrees;
}

class ClockTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(MakePaper(screen.Offscreen(), 300, 300)); }

    CScreen screen;
    CClock clock;
};

TEST_F(ClockTest, PartsStandInARowUnderTheFace)
{
    ASSERT_EQ(screen.Offscreen().CurrentFont()->LineHeight(), 15);
    ASSERT_TRUE(clock.Place(&screen, 10, 20, 200, 150, 12, 0, 0));
    const int32_t pw = screen.Offscreen().CurrentFont()->StringWidth("MM") + 8;
    const CField& hour = clock.GetHourField();
    const CField& minute = clock.GetMinuteField();
    const CButton& button = clock.GetAmPmButton();
    for (const CObject* part : { static_cast<const CObject*>(&hour), static_cast<const CObject*>(&minute),
             static_cast<const CObject*>(&button) }) {
        EXPECT_EQ(part->GetY(), 20 + 127);
        EXPECT_EQ(part->GetHeight(), 23);
        EXPECT_EQ(part->GetWidth(), pw);
    }
    EXPECT_EQ(hour.GetX(), 10 + (200 - 3 * pw - 16) / 2);
    EXPECT_EQ(minute.GetX(), hour.GetX() + pw + 8);
    EXPECT_EQ(button.GetX(), minute.GetX() + pw + 8);
    EXPECT_EQ(hour.GetMaxLength(), 2u);
    EXPECT_EQ(minute.GetMaxLength(), 2u);
    EXPECT_STREQ(hour.GetText(), "12");
    EXPECT_STREQ(minute.GetText(), "00");
    EXPECT_STREQ(button.GetTitle(), "AM");
    EXPECT_EQ(clock.GetOutline(), 0);

    // a = 150 - 4 - 23 = 123: the face spans (x + 39, y) to (x + 160, y + 121).
    EXPECT_EQ(clock.GetRadius(), 61);
    EXPECT_EQ(clock.Centre(), (Point { 10 + 100, 20 + 61 }));
    EXPECT_TRUE(clock.FaceContains(10 + 39, 20 + 61));
    EXPECT_FALSE(clock.FaceContains(10 + 38, 20 + 61));
    EXPECT_TRUE(clock.FaceContains(10 + 100, 20 + 122));
    EXPECT_FALSE(clock.FaceContains(10 + 100, 20 + 123));

    // A narrow clock takes its radius from the width.
    ASSERT_TRUE(clock.Place(&screen, 10, 20, 90, 150, 12, 0, 0));
    EXPECT_EQ(clock.GetRadius(), 45);
}

TEST_F(ClockTest, FaceMarksAndHandsAreDrawnInsideTheBox)
{
    ASSERT_TRUE(clock.Place(&screen, 10, 20, 200, 150, 3, 0, 0));
    ASSERT_TRUE(clock.Draw());
    EXPECT_FALSE(clock.GetNeedsRedraw());
    const CSurface& surface = screen.Offscreen();
    const PixelRect ink = InkBounds(surface);
    EXPECT_GE(ink.x, 10);
    EXPECT_GE(ink.y, 20);
    EXPECT_LE(ink.x + ink.w, 10 + 200);
    // The parts' focus rings lie two pixels around them.
    EXPECT_LE(ink.y + ink.h, 20 + 150 + 2);

    const Point c = clock.Centre();
    const uint32_t dark = Color(CurrentBevel->Dark());
    const uint32_t shadow = Color(CurrentBevel->Shadow());
    const uint32_t face = Color(CurrentBevel->Highlight());
    // At 3:00 the hour hand points straight right, the minute hand up.
    EXPECT_EQ(clock.HourHandEnd(), (Point { c.x + 30, c.y }));
    EXPECT_EQ(clock.MinuteHandEnd(), (Point { c.x, c.y - 46 })); // 81 - 45.75, truncated
    EXPECT_EQ(At(surface, c.x + 20, c.y), dark);
    EXPECT_EQ(At(surface, c.x, c.y - 40), shadow);
    EXPECT_EQ(At(surface, c.x - 20, c.y), face);
    EXPECT_EQ(At(surface, c.x, c.y + 20), face);
    // A mark at twelve, from 7/8 of the radius to the rim, and one at nine.
    EXPECT_EQ(At(surface, c.x, c.y - 56), dark);
    EXPECT_EQ(At(surface, c.x, c.y - 50), face);
    EXPECT_EQ(At(surface, c.x - 56, c.y), dark);

    // At 6:30 the hour hand lies halfway between six and seven.
    ASSERT_TRUE(clock.SetHour(6));
    ASSERT_TRUE(clock.SetMinute(30));
    EXPECT_NEAR(DegreesFrom(c, clock.HourHandEnd()), 195, 2);
    EXPECT_NEAR(DegreesFrom(c, clock.MinuteHandEnd()), 180, 1);
    ASSERT_TRUE(clock.Refresh());
    const Point along { c.x - int32_t(25 * std::sin(15 * std::numbers::pi / 180)),
        c.y + int32_t(25 * std::cos(15 * std::numbers::pi / 180)) };
    EXPECT_TRUE(InkNear(surface, along.x, along.y, dark));
    EXPECT_EQ(At(surface, c.x + 20, c.y), face) << "the 3:00 hand is gone";
}

TEST_F(ClockTest, AShortClockHasNoFaceAndDrawsWithoutFault)
{
    // Shorter than its parts: a = 20 - 4 - 23 < 0.
    ASSERT_TRUE(clock.Place(&screen, 10, 20, 200, 20, 5, 10, 1));
    EXPECT_EQ(clock.GetRadius(), 0);
    EXPECT_TRUE(clock.Draw());
    EXPECT_STREQ(clock.GetAmPmButton().GetTitle(), "PM");
    // A negative width as well.
    ASSERT_TRUE(clock.Place(&screen, 10, 20, -50, 100, 5, 10, 1));
    EXPECT_EQ(clock.GetRadius(), 0);
    EXPECT_TRUE(clock.Draw());
    // The only point of an empty face is its centre, where a drag has no
    // direction: the time stays.
    const Point c = clock.Centre();
    TestEvent press(DeviceMouse, PointerDown, c.x, c.y, ButtonLeft);
    clock.HandleEvent(press);
    TestEvent move(DeviceMouse, PointerMove, c.x + 30, c.y + 1, ButtonLeft);
    clock.HandleEvent(move);
    EXPECT_EQ(clock.GetHour(), 5);
    EXPECT_EQ(clock.GetMinute(), 10);
}

TEST(ClockGeometry, SquaredDistanceToASegment)
{
    const Point a { 0, 0 };
    const Point b { 0, -10 };
    struct {
        Point p;
        int64_t expected;
    } cases[] = {
        { { 3, 4 }, 25 }, // behind a
        { { 0, -13 }, 9 }, // past b
        { { 4, -5 }, 16 }, // beside the segment
        { { 0, -7 }, 0 }, // on it
    };
    for (const auto& c : cases)
        EXPECT_EQ(CClock::SegmentDistanceSquared(c.p, a, b), c.expected) << c.p.x << "," << c.p.y;
    EXPECT_EQ(CClock::SegmentDistanceSquared({ 3, 4 }, a, a), 25) << "a segment of one point";
}

// ---- Through the real event path -------------------------------------------

// The clock at (10, 10), 200 x 150, then an OK button.
const std::string ClockDialog = "X 40\nY 50\nWidth 240\nHeight 220\nDlgTitle Time\nDlgOK Okay\nDlgObjects\n"
                                "CObject Clock\n X 10\n Y 10\n Width 200\n Height 150\n Outline 5\n"
                                " Key Time\n ClockHour 12\n ClockMinute 0\n"
                                "CObject Button\n X 80\n Y 180\n Width 70\n Height 26\n Title OK\n Key Okay\n"
                                "EndObjectList\n";

class ClockOnWindow : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        CDescFile file;
        ASSERT_TRUE(file.OpenText(ClockDialog.c_str(), true));
        ASSERT_EQ(dialog.LoadDescription(file), DescEnd) << ReportError(ErrGet);
        ASSERT_TRUE(dialog.OpenModal(nullptr)) << ReportError(ErrGet);
        Activate(dialog);
        clock = ObjectAs<CClock>(dialog.FindByKey("Time"));
        ASSERT_NE(clock, nullptr);
        centre = clock->Centre();
    }
    void TearDown() override
    {
        dialog.Close();
        ScreenTest::TearDown();
    }
    // A press at the first point, moves to the others, the release at the
    // last; all handled.
    void Drag(const std::vector<Point>& path)
    {
        PushButton(dialog, true, path.front().x, path.front().y);
        for (const Point& p : path)
            PushMotion(dialog, p.x, p.y);
        PushButton(dialog, false, path.back().x, path.back().y);
        Pump();
    }
    Point At(int32_t dx, int32_t dy) const { return { centre.x + dx, centre.y + dy }; }
    void Click(const CObject& part) { ClickAt(dialog, part.GetX() + part.GetWidth() - 3, part.GetY() + 5); }
    // A non-zero `mod` holds Shift around the key.
    void PressKey(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t mod = 0)
    {
        if (mod)
            PressShifted(dialog, scancode, keycode);
        else
            ScreenTest::PressKey(dialog, scancode, keycode);
    }
    // Clicks into the field, empties it, types the text and leaves with the key.
    void TypeInto(const CField& field, const char* text, SDL_Scancode leave = SDL_SCANCODE_RETURN,
        SDL_Keycode leaveCode = SDLK_RETURN, uint16_t mod = 0)
    {
        Click(field);
        PressKey(SDL_SCANCODE_END, SDLK_END);
        PressKey(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
        PressKey(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
        PushSdlText(IdOf(dialog), text);
        Pump();
        PressKey(leave, leaveCode, mod);
    }
    Lines Values()
    {
        return WrittenLines("clock-values", [&](CDescFile& file) { dialog.Describe(DescWriteValue, file); });
    }

    CDialog dialog;
    CClock* clock = nullptr;
    Point centre {};
};

TEST_F(ClockOnWindow, DraggingAHandSetsTheTime)
{
    ASSERT_EQ(clock->GetRadius(), 61);
    // At 12:00 both hands point up; near the centre the hour hand is taken,
    // beyond the hour hand's tip the minute hand.
    struct {
        const char* what;
        std::vector<Point> path;
        int hour, minute;
    } drags[] = {
        { "minute hand to the right", { At(0, -40), At(25, -30), At(40, 0) }, 12, 15 },
        { "hour hand, then the minute hand level on the left", { At(0, -10), At(-30, 0) }, 8, 15 },
        { "minute hand level on the left", { At(40, 0), At(-45, 0) }, 8, 44 },
    };
    for (const auto& drag : drags) {
        SCOPED_TRACE(drag.what);
        Drag(drag.path);
        EXPECT_EQ(clock->GetHour(), drag.hour);
        EXPECT_EQ(clock->GetMinute(), drag.minute);
        EXPECT_FALSE(clock->IsDraggingHour());
        EXPECT_FALSE(clock->IsDraggingMinute());
    }
    EXPECT_STREQ(clock->GetHourField().GetText(), " 8");
    EXPECT_STREQ(clock->GetMinuteField().GetText(), "44");
    EXPECT_EQ(Values(), (Lines { "Time 8:44 AM", "Okay 0" }));
}

TEST_F(ClockOnWindow, TheHourHandEitherSideOfTwelve)
{
    // Taken near the centre (both hands there at 12:00), held, moved.
    PushButton(dialog, true, centre.x, centre.y - 10);
    PushMotion(dialog, centre.x - 2, centre.y - 40);
    Pump();
    EXPECT_TRUE(clock->IsDraggingHour());
    EXPECT_EQ(clock->GetHour(), 11);
    PushMotion(dialog, centre.x + 2, centre.y - 40);
    Pump();
    EXPECT_EQ(clock->GetHour(), 12);
    // On the centre itself the hand has no direction: nothing changes.
    PushMotion(dialog, centre.x, centre.y);
    PushButton(dialog, false, centre.x, centre.y);
    Pump();
    EXPECT_FALSE(clock->IsDraggingHour());
    EXPECT_EQ(clock->GetHour(), 12);
    EXPECT_EQ(clock->GetMinute(), 0);
}

TEST_F(ClockOnWindow, APressOffTheFaceStartsNoDrag)
{
    // Inside the clock's box, outside the face: its top-left corner.
    Drag({ { clock->GetX() + 3, clock->GetY() + 3 }, At(40, 0), At(0, 40) });
    EXPECT_FALSE(clock->IsDraggingHour());
    EXPECT_FALSE(clock->IsDraggingMinute());
    EXPECT_EQ(clock->GetHour(), 12);
    EXPECT_EQ(clock->GetMinute(), 0);
    EXPECT_TRUE(clock->GetHasFocus()) << "the press was inside the clock";
    // A press on no control leaves the focus in the clock; one on the OK
    // button takes it there.
    Drag({ { 220, 200 } });
    EXPECT_TRUE(clock->GetHasFocus());
    Click(*dialog.FindByKey("Okay"));
    EXPECT_FALSE(clock->GetHasFocus());
    EXPECT_TRUE(dialog.FindByKey("Okay")->GetHasFocus());
}

TEST_F(ClockOnWindow, TypedNumbersAreKeptWithinTheLimits)
{
    const CField& hour = clock->GetHourField();
    const CField& minute = clock->GetMinuteField();
    struct {
        const CField* field;
        const char* typed;
        int hour, minute;
        const char* shown;
    } cases[] = {
        { &hour, "15", 12, 0, "12" },
        { &hour, "0", 1, 0, " 1" },
        { &hour, "7", 7, 0, " 7" },
        { &minute, "75", 7, 59, "59" },
        { &minute, "5", 7, 5, "05" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        TypeInto(*c.field, c.typed);
        EXPECT_EQ(clock->GetHour(), c.hour);
        EXPECT_EQ(clock->GetMinute(), c.minute);
        EXPECT_STREQ(c.field->GetText(), c.shown);
    }
    // Enter in the hour field moved the focus to the minute field.
    TypeInto(hour, "9");
    EXPECT_TRUE(minute.GetHasFocus());
    // Leaving by a click elsewhere counts as well.
    Click(minute);
    PressKey(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
    PushSdlText(IdOf(dialog), "3");
    Pump();
    EXPECT_EQ(clock->GetMinute(), 5) << "not yet left";
    Drag({ { clock->GetX() + 3, clock->GetY() + 3 } }); // beside the face
    EXPECT_EQ(clock->GetMinute(), 3);
    EXPECT_EQ(clock->GetHour(), 9);
}

TEST_F(ClockOnWindow, TheButtonSwitchesAmAndPmOnTheRelease)
{
    const CButton& button = clock->GetAmPmButton();
    EXPECT_EQ(button.GetOutline(), CClock::PushOutline);
    EXPECT_EQ(clock->GetHourField().GetOutline(), CField::PlatformCaretOutline);
    const int32_t x = button.GetX() + 5;
    const int32_t y = button.GetY() + 5;
    PushButton(dialog, true, x, y);
    Pump();
    EXPECT_STREQ(button.GetTitle(), "AM");
    EXPECT_EQ(clock->GetAmPm(), 0u);
    PushButton(dialog, false, x, y);
    Pump();
    EXPECT_STREQ(button.GetTitle(), "PM");
    EXPECT_EQ(clock->GetAmPm(), 1u);
    // Let go beside the button: no change.
    PushButton(dialog, true, x, y);
    PushButton(dialog, false, x, y + 40);
    Pump();
    EXPECT_EQ(clock->GetAmPm(), 1u);
    Click(button);
    EXPECT_EQ(clock->GetAmPm(), 0u);
    EXPECT_EQ(Values(), (Lines { "Time 12:0 AM", "Okay 0" }));
}

TEST_F(ClockOnWindow, OpenedAgainThePartsKeepTheirLook)
{
    dialog.Close();
    ASSERT_TRUE(dialog.OpenModal(nullptr)) << ReportError(ErrGet);
    EXPECT_EQ(clock->GetOutline(), 0);
    EXPECT_EQ(clock->GetAmPmButton().GetOutline(), CClock::PushOutline);
    EXPECT_EQ(clock->GetHourField().GetOutline(), CField::PlatformCaretOutline);
    EXPECT_EQ(clock->GetMinuteField().GetOutline(), CField::PlatformCaretOutline);
}

TEST_F(ClockOnWindow, TabWalksThePartsAndLeavesTheClock)
{
    const CField& hour = clock->GetHourField();
    const CField& minute = clock->GetMinuteField();
    const CButton& button = clock->GetAmPmButton();
    CObject* ok = dialog.FindByKey("Okay");
    ASSERT_NE(ok, nullptr);
    Click(hour);
    ASSERT_TRUE(hour.GetHasFocus());
    PressKey(SDL_SCANCODE_TAB, SDLK_TAB);
    EXPECT_TRUE(minute.GetHasFocus());
    PressKey(SDL_SCANCODE_TAB, SDLK_TAB);
    EXPECT_TRUE(button.GetHasFocus());
    PressKey(SDL_SCANCODE_TAB, SDLK_TAB);
    EXPECT_TRUE(ok->GetHasFocus());
    EXPECT_FALSE(clock->GetHasFocus());
    EXPECT_FALSE(button.GetHasFocus());
    // Back into the clock at its last part, and on to the first.
    PressKey(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT);
    EXPECT_TRUE(button.GetHasFocus());
    EXPECT_TRUE(clock->GetHasFocus());
    PressKey(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT);
    PressKey(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT);
    EXPECT_TRUE(hour.GetHasFocus());
    // Shift+Tab out of the first field: what was typed there still counts.
    PressKey(SDL_SCANCODE_END, SDLK_END);
    PressKey(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
    PressKey(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
    PushSdlText(IdOf(dialog), "4");
    Pump();
    PressKey(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT);
    EXPECT_TRUE(ok->GetHasFocus());
    EXPECT_FALSE(hour.GetHasFocus());
    EXPECT_EQ(clock->GetHour(), 4);
    EXPECT_STREQ(hour.GetText(), " 4");
}

// The example of orvane-dialog: a clock keyed "Time" with OK and Cancel.
class ClockExample : public ScreenTest { };

TEST_F(ClockExample, OpensAndPrintsItsTime)
{
    const std::string path = std::string(TOBRIN_SOURCE_DIR) + "/packaging/examples/clock.desc";
    CDialog dialog;
    CDescFile file;
    ASSERT_TRUE(file.OpenFile(path.c_str(), true));
    ASSERT_EQ(dialog.LoadDescription(file), DescEnd) << ReportError(ErrGet);
    ASSERT_TRUE(dialog.OpenModal(nullptr)) << ReportError(ErrGet);
    auto* clock = ObjectAs<CClock>(dialog.FindByKey("Time"));
    ASSERT_NE(clock, nullptr);
    EXPECT_GT(clock->GetRadius(), 50);
    const Lines values
        = WrittenLines("clock-example", [&](CDescFile& out) { dialog.Describe(DescWriteValue, out); });
    EXPECT_EQ(values, (Lines { "Time 9:30 AM", "Okay 0", "Cancel 0" }));
    dialog.Close();
}

// ---- Description and value lines --------------------------------------------

CClock* ReadClock(const std::string& lines)
{
    const std::string text = "CObject Clock\n" + lines;
    CDescFile file;
    EXPECT_TRUE(file.OpenText(text.c_str(), true));
    EXPECT_TRUE(file.NextLine());
    CObject* made = nullptr;
    EXPECT_EQ(CreateFromLine(file, made), DescEnd) << ReportError(ErrGet);
    auto* clock = ObjectAs<CClock>(made);
    EXPECT_NE(clock, nullptr);
    if (!clock)
        delete made;
    return clock;
}

int ReadValue(CClock& clock, const char* line)
{
    CDescFile file;
    EXPECT_TRUE(file.OpenText(line, true));
    EXPECT_TRUE(file.NextLine());
    return clock.Describe(DescReadValue, file);
}

Lines WrittenValue(CClock& clock)
{
    return WrittenLines("clock-value", [&](CDescFile& file) { clock.Describe(DescWriteValue, file); });
}

TEST(ClockDescription, DescribedNumbersAreKeptWithinTheLimits)
{
    CClock* clock
        = ReadClock(" X 0\n Y 0\n Width 200\n Height 150\n Key Time\n ClockHour 40\n ClockMinute 99\n"
                    " ClockAmPm 7\n");
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->GetHour(), 12);
    EXPECT_EQ(clock->GetMinute(), 59);
    EXPECT_TRUE(clock->IsPm());
    Lines written = WrittenObject("clock-described", clock);
    ASSERT_GE(written.size(), 3u);
    for (std::string& line : written)
        line.erase(0, line.find_first_not_of(' '));
    EXPECT_EQ(
        Lines(written.end() - 3, written.end()), (Lines { "ClockHour 12", "ClockMinute 59", "ClockAmPm 7" }));
    EXPECT_EQ(WrittenValue(*clock), (Lines { "Time 12:59 PM" }));

    // Attached, it shows what it holds.
    CScreen screen;
    ASSERT_TRUE(screen.Offscreen().CreateOffscreen(300, 300, 8));
    ASSERT_TRUE(clock->Attach(&screen));
    EXPECT_STREQ(clock->GetHourField().GetText(), "12");
    EXPECT_STREQ(clock->GetMinuteField().GetText(), "59");
    EXPECT_STREQ(clock->GetAmPmButton().GetTitle(), "PM");
    EXPECT_TRUE(clock->Draw());
    delete clock;

    // The byte's low bits first: 256 is 0, below the first hour.
    clock = ReadClock(" ClockHour 256\n");
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->GetHour(), 1);
    delete clock;
}

TEST(ClockDescription, ValueLinesReadAndWriteTheTime)
{
    CClock clock;
    EXPECT_EQ(WrittenValue(clock), Lines {}) << "no key, no value";
    EXPECT_EQ(ReadValue(clock, "Time 7:05 PM\n"), DescNotMine);
    ASSERT_TRUE(clock.SetKey("Time"));
    EXPECT_EQ(ReadValue(clock, "Other 7:05 PM\n"), DescNotMine);

    struct {
        const char* line;
        int hour, minute;
        bool pm;
        const char* written;
    } cases[] = {
        { "Time 7:05 PM\n", 7, 5, true, "Time 7:5 PM" },
        { "Time 11:30 AM\n", 11, 30, false, "Time 11:30 AM" },
        { "Time 40:99 PM\n", 12, 59, true, "Time 12:59 PM" },
        { "Time 0:00\n", 1, 0, false, "Time 1:0 AM" },
        { "Time 3 PM\n", 3, 0, true, "Time 3:0 PM" }, // no minutes: those before stay
        { "Time -4:-1 AM\n", 1, 0, false, "Time 1:0 AM" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_NE(ReadValue(clock, c.line), DescFailed);
        EXPECT_EQ(clock.GetHour(), c.hour);
        EXPECT_EQ(clock.GetMinute(), c.minute);
        EXPECT_EQ(clock.IsPm(), c.pm);
        EXPECT_EQ(WrittenValue(clock), (Lines { c.written }));
    }
    // The parts follow at once.
    ASSERT_NE(ReadValue(clock, "Time 7:05 PM\n"), DescFailed);
    EXPECT_STREQ(clock.GetHourField().GetText(), " 7");
    EXPECT_STREQ(clock.GetMinuteField().GetText(), "05");
    EXPECT_STREQ(clock.GetAmPmButton().GetTitle(), "PM");
}

} // namespace
