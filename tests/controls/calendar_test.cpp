// The calendar: its day arithmetic against known dates (weekdays of
// 1 January around the calendar reform and the later century years, the
// days of September 1752, leap years on both sides of 1752, a day count
// that runs on by one every day), the day table of a month and the cell of
// its selected day, dates outside the limits from a description, and
// through the real event path of a dialog: the arrows stepping across year
// ends and stopping at 1 and 9999, typed years at the limits, days and
// blank cells clicked, the month box stepped with its keys.

#include "controls/calendar.h"

#include "controls/dialog.h"
#include "describe/desc_file.h"
#include "graphics/font.h"
#include "tests/controls/control_classes_environment.h"
#include "tests/controls/control_test_support.h"
#include "tests/object/object_test_support.h"
#include "tests/window/screen_test_support.h"
#include "window/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace BritishCalendar;
using Lines = std::vector<std::string>;

constexpr int Sunday = 1, Monday = 2, Tuesday = 3, Wednesday = 4, Thursday = 5, Friday = 6, Saturday = 7;

// ---- Day arithmetic -------------------------------------------------------------------

// The weekdays come from the Julian day numbers of the dates (Julian rule up
// to 1752, Gregorian after it), as printed calendars of those years show.
TEST(BritishCalendarDays, FirstOfJanuaryFallsOnItsKnownWeekday)
{
    const struct {
        int year;
        int weekday;
    } cases[] = {
        { 1, Saturday },
        { 4, Tuesday },
        { 100, Wednesday },
        { 1700, Monday },
        { 1751, Tuesday },
        { 1752, Wednesday },
        { 1753, Monday },
        { 1799, Tuesday },
        { 1800, Wednesday },
        { 1899, Sunday },
        { 1900, Monday },
        { 1901, Tuesday },
        { 1970, Thursday },
        { 1999, Friday },
        { 2000, Saturday },
        { 2001, Monday },
        { 2100, Friday },
        { 2399, Friday },
        { 2400, Saturday },
        { 2401, Monday },
        { 9999, Friday },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DayOfWeek(1, 1, c.year), c.weekday) << c.year;
}

TEST(BritishCalendarDays, September1752GoesFromTheSecondToTheFourteenth)
{
    EXPECT_EQ(DaysInMonth(9, 1752), 19);
    EXPECT_EQ(LastDayOfMonth(9, 1752), 30);
    EXPECT_EQ(LastDayOfMonth(9, 1753), 30);
    EXPECT_EQ(DaysInMonth(9, 1753), 30);
    EXPECT_EQ(DayOfWeek(1, 9, 1752), Tuesday);
    EXPECT_EQ(DayOfWeek(2, 9, 1752), Wednesday);
    EXPECT_EQ(DayOfWeek(14, 9, 1752), Thursday);
    EXPECT_EQ(DayOfWeek(30, 9, 1752), Saturday);
    EXPECT_EQ(DayOfWeek(1, 10, 1752), Sunday);
    EXPECT_EQ(DayNumber(14, 9, 1752), DayNumber(2, 9, 1752) + 1);
    EXPECT_EQ(DayNumber(1, 10, 1752) - DayNumber(1, 9, 1752), 19);
    for (int day = 1; day <= 30; ++day) {
        const bool missing = day >= 3 && day <= 13;
        EXPECT_EQ(IsMissingDay(day, 9, 1752), missing) << day;
        EXPECT_EQ(LimitedDay(day, 9, 1752), missing ? 14 : day) << day;
        EXPECT_FALSE(IsMissingDay(day, 9, 1751));
    }
}

TEST(BritishCalendarDays, LeapYearsAreJulianBefore1752AndGregorianFromIt)
{
    const struct {
        int year;
        int february;
    } cases[] = {
        { 4, 29 },
        { 1500, 29 }, // a Julian century year
        { 1600, 29 },
        { 1700, 29 },
        { 1748, 29 },
        { 1751, 28 },
        { 1752, 29 },
        { 1753, 28 },
        { 1756, 29 },
        { 1800, 28 }, // Gregorian century years
        { 1900, 28 },
        { 2000, 29 },
        { 2001, 28 },
        { 2004, 29 },
        { 2100, 28 },
        { 2400, 29 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DaysInMonth(2, c.year), c.february) << c.year;
        EXPECT_EQ(DayNumber(1, 3, c.year) - DayNumber(1, 2, c.year), c.february) << c.year;
    }
}

// Every day from 1 January of year 1 to 31 December 9999 is one more than
// the day before, across the reform and every century: with one known
// weekday, every weekday is right.
TEST(BritishCalendarDays, DayNumbersRunOnByOneEveryDay)
{
    int32_t expected = 1;
    int failures = 0;
    for (int year = FirstYear; year <= LastYear && failures < 5; ++year) {
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= LastDayOfMonth(month, year); ++day) {
                if (IsMissingDay(day, month, year))
                    continue;
                if (DayNumber(day, month, year) != expected) {
                    ADD_FAILURE() << day << "." << month << "." << year;
                    expected = DayNumber(day, month, year);
                    ++failures;
                }
                ++expected;
            }
        }
    }
    EXPECT_EQ(DayOfWeek(1, 1, 1970), Thursday);
}

TEST(BritishCalendarDays, ValuesOutsideTheLimitsCountAsTheNearestOnes)
{
    EXPECT_EQ(DaysInMonth(0, 2001), 31); // January
    EXPECT_EQ(DaysInMonth(13, 2001), 31); // December
    EXPECT_EQ(DaysInMonth(-7, 2001), 31);
    EXPECT_EQ(DaysInMonth(200, 2000), 31);
    EXPECT_EQ(DayNumber(1, 1, 0), DayNumber(1, 1, 1));
    EXPECT_EQ(DayNumber(31, 12, 10000), DayNumber(31, 12, 9999));
    EXPECT_EQ(DayOfWeek(1, 1, -5), Saturday);
    // A day before the first one still has a weekday from 1 to 7.
    EXPECT_EQ(DayOfWeek(-6, 1, 1), Saturday);
    EXPECT_EQ(DayOfWeek(-40, 1, 1), DayOfWeek(2, 1, 1));
    EXPECT_EQ(LimitedDay(0, 2, 2001), 1);
    EXPECT_EQ(LimitedDay(31, 2, 2001), 28);
    EXPECT_EQ(LimitedDay(40, 13, 0), 31);
}

// ---- The calendar placed on an off-screen surface ----------------------------------------

// The 42 cell texts of the day table in reading order.
Lines Places(const CTable& table)
{
    Lines texts;
    for (uint32_t row = 1; row <= CCalendar::DayRows; ++row) {
        for (uint32_t column = 1; column <= uint32_t(DaysPerWeek); ++column) {
            const CTableColumn* cells = table.GetColumn(column);
            const char* text = cells ? cells->GetRowText(row) : nullptr;
            texts.push_back(text ? text : "(none)");
        }
    }
    return texts;
}

// The month's days as the table should show them: blanks before the first
// weekday and after the last day.
Lines ExpectedPlaces(int blanksBefore, const std::vector<int>& days)
{
    Lines texts(std::size_t(blanksBefore), " ");
    for (int day : days)
        texts.push_back(std::to_string(day));
    texts.resize(CCalendar::DayRows * DaysPerWeek, " ");
    return texts;
}

std::vector<int> DaysFromTo(int first, int last)
{
    std::vector<int> days;
    for (int day = first; day <= last; ++day)
        days.push_back(day);
    return days;
}

struct Cell {
    uint32_t column, row;
    bool operator==(const Cell&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Cell& cell)
{
    return out << "column " << cell.column << ", row " << cell.row;
}

// The one selected cell; a second one is reported as a failure.
Cell SelectedCell(const CTable& table)
{
    Cell cell { 0, 0 };
    EXPECT_TRUE(table.GetNthSelectedCell(1, cell.column, cell.row)) << "no cell selected";
    uint32_t column = 0;
    uint32_t row = 0;
    EXPECT_FALSE(table.GetNthSelectedCell(2, column, row)) << "more than one cell selected";
    return cell;
}

class CalendarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.Offscreen().CreateOffscreen(300, 300, 8));
        ASSERT_TRUE(calendar.Place(&screen, 10, 10, 230, 220));
    }
    void ShowMonth(int month, int year)
    {
        ASSERT_TRUE(calendar.SetMonth(month));
        ASSERT_TRUE(calendar.SetYear(year));
    }

    CScreen screen;
    CCalendar calendar;
};

TEST_F(CalendarTest, December1970StartsOnTuesdayWithThe26thInRow4Column7)
{
    EXPECT_EQ(calendar.GetDay(), 26);
    EXPECT_EQ(calendar.GetMonth(), 12);
    EXPECT_EQ(calendar.GetYear(), 1970);
    EXPECT_STREQ(calendar.GetYearField().GetText(), "1970");
    EXPECT_EQ(calendar.GetYearField().GetMaxLength(), CCalendar::YearDigits);
    EXPECT_EQ(calendar.GetMonthBox().GetCurrent(), 12u);
    EXPECT_STREQ(calendar.GetMonthBox().GetItemText(9), "September");
    const CTable& table = calendar.GetDayTable();
    ASSERT_EQ(table.GetColumnCount(), 7u);
    EXPECT_EQ(table.GetSelectionMode(), CTable::SingleCell);
    const char* titles[] = { "S", "M", "T", "W", "T", "F", "S" };
    int32_t right = table.GetX() + 2;
    for (uint32_t column = 1; column <= 7; ++column) {
        CString title;
        ASSERT_TRUE(table.GetColumn(column)->GetTitle(title));
        EXPECT_STREQ(title.GetText(), titles[column - 1]);
        EXPECT_EQ(table.GetColumn(column)->GetX(), right) << "columns side by side";
        right += table.GetColumn(column)->GetWidth();
        if (column < 7) {
            EXPECT_EQ(table.GetColumn(column)->GetWidth(), 230 / 7);
        }
    }
    EXPECT_EQ(right, table.GetX() + table.GetWidth() - 2) << "the last column takes what is left";
    EXPECT_EQ(Places(table), ExpectedPlaces(2, DaysFromTo(1, 31)));
    EXPECT_EQ(SelectedCell(table), (Cell { 7, 4 }));
    EXPECT_STREQ(table.GetSelectedCellText(), "26");
    EXPECT_TRUE(calendar.Draw());
    EXPECT_FALSE(calendar.GetNeedsRedraw());
}

// Each part inside the calendar's box, none over another.
TEST_F(CalendarTest, PartsLieInsideTheBoxWithoutOverlapping)
{
    const CObject* parts[] = { &calendar.GetYearField(), &calendar.GetYearBack(), &calendar.GetYearForward(),
        &calendar.GetMonthBox(), &calendar.GetMonthBack(), &calendar.GetMonthForward(),
        &calendar.GetDayTable() };
    for (const CObject* part : parts) {
        EXPECT_GT(part->GetWidth(), 0);
        EXPECT_GT(part->GetHeight(), 0);
        EXPECT_GE(part->GetX(), calendar.GetX());
        EXPECT_GE(part->GetY(), calendar.GetY());
        EXPECT_LE(part->GetX() + part->GetWidth(), calendar.GetX() + calendar.GetWidth());
        EXPECT_LE(part->GetY() + part->GetHeight(), calendar.GetY() + calendar.GetHeight());
    }
    for (const CObject* a : parts) {
        for (const CObject* b : parts) {
            if (a == b)
                continue;
            const bool apart = a->GetX() + a->GetWidth() <= b->GetX()
                || b->GetX() + b->GetWidth() <= a->GetX() || a->GetY() + a->GetHeight() <= b->GetY()
                || b->GetY() + b->GetHeight() <= a->GetY();
            EXPECT_TRUE(apart) << a->GetTypeName() << " at " << a->GetX() << "," << a->GetY() << " and "
                               << b->GetTypeName() << " at " << b->GetX() << "," << b->GetY();
        }
    }
    // The year between its arrows, the month box between its own.
    EXPECT_LT(calendar.GetYearBack().GetX(), calendar.GetYearField().GetX());
    EXPECT_GT(calendar.GetYearForward().GetX(), calendar.GetYearField().GetX());
    EXPECT_EQ(calendar.GetMonthBack().GetX(), calendar.GetX());
    EXPECT_EQ(calendar.GetMonthForward().GetX() + calendar.GetMonthForward().GetWidth(),
        calendar.GetX() + calendar.GetWidth());
    EXPECT_EQ(calendar.GetDayTable().GetY() + calendar.GetDayTable().GetHeight(),
        calendar.GetY() + calendar.GetHeight());
}

TEST_F(CalendarTest, TheDayKeepsWithinTheMonth)
{
    ShowMonth(2, 2001);
    EXPECT_EQ(calendar.GetDay(), 26);
    calendar.SetDay(31);
    EXPECT_EQ(calendar.GetDay(), 28);
    EXPECT_STREQ(calendar.GetDayTable().GetSelectedCellText(), "28");
    calendar.SetDay(0);
    EXPECT_EQ(calendar.GetDay(), 1);
    // February 2001 begins on a Thursday.
    EXPECT_EQ(SelectedCell(calendar.GetDayTable()), (Cell { 5, 1 }));
    calendar.SetDay(31);
    ASSERT_TRUE(calendar.SetYear(2000));
    EXPECT_EQ(calendar.GetDay(), 28) << "the day stays what it became";
    calendar.SetDay(31);
    EXPECT_EQ(calendar.GetDay(), 29);
    ASSERT_TRUE(calendar.SetMonth(13));
    EXPECT_EQ(calendar.GetMonth(), 12);
    ASSERT_TRUE(calendar.SetMonth(0));
    EXPECT_EQ(calendar.GetMonth(), 1);
    ASSERT_TRUE(calendar.SetYear(0));
    EXPECT_EQ(calendar.GetYear(), 1);
    EXPECT_STREQ(calendar.GetYearField().GetText(), "1");
    ASSERT_TRUE(calendar.SetYear(10000));
    EXPECT_EQ(calendar.GetYear(), 9999);
}

// September 1752 shows 1, 2 and 14 to 30; each day is selected in the cell
// that shows it, and the missing days are not there to be chosen.
TEST_F(CalendarTest, September1752SelectsEachDayInTheCellThatShowsIt)
{
    ShowMonth(9, 1752);
    std::vector<int> days = { 1, 2 };
    for (int day : DaysFromTo(14, 30))
        days.push_back(day);
    const CTable& table = calendar.GetDayTable();
    EXPECT_EQ(Places(table), ExpectedPlaces(2, days));
    for (int day : days) {
        calendar.SetDay(day);
        EXPECT_EQ(calendar.GetDay(), day);
        EXPECT_STREQ(table.GetSelectedCellText(), std::to_string(day).c_str()) << day;
    }
    EXPECT_EQ(SelectedCell(table), (Cell { 7, 3 })) << "30 September 1752 was a Saturday";
    calendar.SetDay(5);
    EXPECT_EQ(calendar.GetDay(), 14);
    EXPECT_EQ(SelectedCell(table), (Cell { 5, 1 }));
    calendar.SetDay(31);
    EXPECT_EQ(calendar.GetDay(), 30);
    // The day follows into and out of the month.
    ASSERT_TRUE(calendar.SetMonth(8));
    calendar.SetDay(7);
    ASSERT_TRUE(calendar.SetMonth(9));
    EXPECT_EQ(calendar.GetDay(), 14);
    ASSERT_TRUE(calendar.SetYear(1753));
    EXPECT_EQ(calendar.GetDay(), 14);
    EXPECT_EQ(Places(table), ExpectedPlaces(6, DaysFromTo(1, 30))) << "1 September 1753 was a Saturday";
}

void ReadCalendar(CCalendar& calendar, const std::string& lines)
{
    CDescFile file;
    ASSERT_TRUE(file.OpenText(lines.c_str(), true));
    ASSERT_EQ(calendar.DescribeAll(DescRead, file), DescEnd);
}

// What the calendar writes under its "CObject" line, without the base keys.
Lines DateLines(CCalendar& calendar)
{
    Lines date;
    for (const std::string& line : WrittenObject("calendar", &calendar)) {
        const std::string trimmed = line.substr(std::min(line.find_first_not_of(' '), line.size()));
        if (trimmed.rfind("Cal", 0) == 0)
            date.push_back(trimmed);
    }
    return date;
}

// A date from a description is brought within the limits when it is shown
// and when it is written; the table shows it and selects its day.
TEST_F(CalendarTest, DescribedDatesOutsideTheLimitsAreBroughtWithinThem)
{
    const struct {
        const char* lines;
        int day, month, year;
    } cases[] = {
        { "CalDate 40\nCalMonth 13\nCalYear 0\n", 31, 12, 1 },
        { "CalDate 0\nCalMonth 0\nCalYear 10000\n", 1, 1, 9999 },
        { "CalDate 31\nCalMonth 2\nCalYear 2001\n", 28, 2, 2001 },
        { "CalDate 29\nCalMonth 2\nCalYear 1700\n", 29, 2, 1700 },
        { "CalDate 8\nCalMonth 9\nCalYear 1752\n", 14, 9, 1752 },
        { "CalDate 26\nCalMonth 268\nCalYear 65535\n", 26, 12, 9999 }, // 268 reads as its low byte, 12
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        CCalendar described;
        ASSERT_NO_FATAL_FAILURE(
            ReadCalendar(described, std::string("X 10\nY 10\nWidth 230\nHeight 220\n") + c.lines));
        const Lines expected = { "CalDate " + std::to_string(c.day), "CalMonth " + std::to_string(c.month),
            "CalYear " + std::to_string(c.year) };
        EXPECT_EQ(DateLines(described), expected) << "written before it is shown";
        ASSERT_TRUE(described.Attach(&screen));
        EXPECT_EQ(described.GetDay(), c.day);
        EXPECT_EQ(described.GetMonth(), c.month);
        EXPECT_EQ(described.GetYear(), c.year);
        EXPECT_STREQ(described.GetYearField().GetText(), std::to_string(c.year).c_str());
        EXPECT_EQ(described.GetMonthBox().GetCurrent(), uint32_t(c.month));
        EXPECT_STREQ(described.GetDayTable().GetSelectedCellText(), std::to_string(c.day).c_str());
        EXPECT_EQ(DateLines(described), expected);
        EXPECT_TRUE(described.Draw());
    }
}

TEST_F(CalendarTest, TheFlatOutlineGivesThePartsTheFieldLook)
{
    CCalendar flat;
    ASSERT_NO_FATAL_FAILURE(ReadCalendar(flat, "X 10\nY 10\nWidth 230\nHeight 220\nOutline 5\n"));
    ASSERT_TRUE(flat.Attach(&screen));
    EXPECT_EQ(flat.GetOutline(), 5);
    EXPECT_EQ(flat.GetYearField().GetOutline(), 6);
    EXPECT_EQ(flat.GetMonthBox().GetOutline(), 6);
    EXPECT_EQ(flat.GetDayTable().GetOutline(), 6);
    for (const CArrow* arrow :
        { &flat.GetYearBack(), &flat.GetYearForward(), &flat.GetMonthBack(), &flat.GetMonthForward() })
        EXPECT_EQ(arrow->GetOutline(), 5);
    EXPECT_TRUE(flat.Draw());

    // Any other outline is kept and leaves the parts the outlines they take
    // of their own, those of the calendar the test placed.
    CCalendar framed;
    ASSERT_NO_FATAL_FAILURE(ReadCalendar(framed, "X 10\nY 10\nWidth 230\nHeight 220\nOutline 3\n"));
    ASSERT_TRUE(framed.Attach(&screen));
    EXPECT_EQ(framed.GetOutline(), 3);
    EXPECT_NE(calendar.GetYearField().GetOutline(), 6);
    EXPECT_EQ(framed.GetYearField().GetOutline(), calendar.GetYearField().GetOutline());
    EXPECT_EQ(framed.GetMonthBox().GetOutline(), calendar.GetMonthBox().GetOutline());
    EXPECT_EQ(framed.GetDayTable().GetOutline(), calendar.GetDayTable().GetOutline());
    EXPECT_EQ(framed.GetYearBack().GetOutline(), calendar.GetYearBack().GetOutline());
    EXPECT_EQ(framed.GetMonthForward().GetOutline(), calendar.GetMonthForward().GetOutline());
}

TEST_F(CalendarTest, TheValueLineIsTheDateAsYearMonthDay)
{
    ASSERT_TRUE(calendar.SetKey("Date"));
    const auto value = [&] {
        return WrittenLines(
            "value", [&](CDescFile& out) { EXPECT_NE(calendar.Describe(DescWriteValue, out), DescFailed); });
    };
    EXPECT_EQ(value(), Lines { "Date 1970-12-26" });

    struct Case {
        const char* line;
        const char* written; // the value line afterwards
        Cell selected;
    };
    const Case cases[] = {
        { "Date 2001-02-14", "Date 2001-02-14", { 4, 3 } },
        { "Date 2001-02-31", "Date 2001-02-28", { 4, 5 } }, // the last day of the month
        { "Date 0-13-40", "Date 0001-12-31", { 7, 5 } }, // each part within its limits
        { "Date 1752-09-20", "Date 1752-09-20", { 4, 2 } }, // after the gap, in its own cell
        { "Date tomorrow", "Date 1752-09-20", { 4, 2 } }, // no date: nothing changes
    };
    for (const Case& c : cases) {
        CDescFile values;
        ASSERT_TRUE(values.OpenText(c.line, true));
        ASSERT_TRUE(values.NextLine());
        EXPECT_NE(calendar.Describe(DescReadValue, values), DescFailed) << c.line;
        EXPECT_EQ(value(), Lines { c.written }) << c.line;
        EXPECT_EQ(SelectedCell(calendar.GetDayTable()), c.selected) << c.line;
    }

    // Another key is not the calendar's; without a key there is no line.
    CDescFile other;
    ASSERT_TRUE(other.OpenText("Time 1970-01-01", true));
    ASSERT_TRUE(other.NextLine());
    EXPECT_EQ(calendar.Describe(DescReadValue, other), DescNotMine);
    CCalendar keyless;
    EXPECT_EQ(WrittenLines("keyless",
                  [&](CDescFile& out) { EXPECT_EQ(keyless.Describe(DescWriteValue, out), DescDone); }),
        Lines {});
}

// ---- Through the event path of a dialog ---------------------------------------------------

class CalendarOnWindow : public ScreenTest {
protected:
    // A dialog holding a calendar keyed "Date" at (10, 10), 230 x 220, with
    // the date's lines, and a button below it.
    void Open(const std::string& dateLines)
    {
        const std::string text = "Width 250\nHeight 280\nDlgObjects\n"
                                 "CObject Calendar\nX 10\nY 10\nWidth 230\nHeight 220\nKey Date\n"
            + dateLines
            + "CObject Button\nX 10\nY 240\nWidth 80\nHeight 26\nTitle Other\nKey Other\nEndObjectList\n";
        CDescFile file;
        ASSERT_TRUE(file.OpenText(text.c_str(), true));
        calendar = nullptr;
        owned = std::make_unique<CDialog>();
        ASSERT_EQ(dialog().LoadDescription(file), DescEnd);
        ASSERT_TRUE(dialog().OpenModal(nullptr));
        Pump();
        calendar = ObjectAs<CCalendar>(dialog().FindByKey("Date"));
        ASSERT_NE(calendar, nullptr);
    }
    void ClickAt(int32_t x, int32_t y) { ScreenTest::ClickAt(dialog(), x, y); }
    void Click(const CObject& part)
    {
        ClickAt(part.GetX() + part.GetWidth() / 2, part.GetY() + part.GetHeight() / 2);
    }
    // The middle of a cell of the day table.
    void ClickCell(Cell cell)
    {
        const CTable& table = calendar->GetDayTable();
        const CTableColumn* column = table.GetColumn(cell.column);
        ASSERT_NE(column, nullptr);
        const int32_t top = table.GetY() + 2 + column->GetHeaderHeight();
        std::vector<int32_t> ys;
        for (int32_t y = top; y < table.GetY() + table.GetHeight(); ++y) {
            if (table.RowAt(y) == cell.row)
                ys.push_back(y);
        }
        ASSERT_FALSE(ys.empty());
        ClickAt(column->GetX() + column->GetWidth() / 2, ys[ys.size() / 2]);
    }
    void Key(SDL_Scancode scancode, SDL_Keycode keycode) { PressKey(dialog(), scancode, keycode); }
    // Clicks into the year field, removes its text and types the text.
    void TypeYear(const char* text)
    {
        Click(calendar->GetYearField());
        ASSERT_TRUE(calendar->GetYearField().IsEditing());
        Key(SDL_SCANCODE_END, SDLK_END);
        for (int i = 0; i < 4; ++i)
            Key(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
        ASSERT_STREQ(calendar->GetYearField().GetText(), "");
        PushSdlText(IdOf(dialog()), text);
        Pump();
    }
    std::string Date() const
    {
        return std::to_string(calendar->GetDay()) + "." + std::to_string(calendar->GetMonth()) + "."
            + std::to_string(calendar->GetYear());
    }

    CDialog& dialog() { return *owned; }

    std::unique_ptr<CDialog> owned;
    CCalendar* calendar = nullptr;
};

// The day table is in the Tab order after the month's arrows; focused, its
// keys move the day across month and year ends (and the gap of 1752).
TEST_F(CalendarOnWindow, TheFocusedDayTableMovesTheDayWithItsKeys)
{
    const struct {
        const char* start; // the description's date lines
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        const char* date;
    } cases[] = {
        { "CalDate 26\nCalMonth 12\nCalYear 1970\n", SDL_SCANCODE_RIGHT, SDLK_RIGHT, "27.12.1970" },
        { "CalDate 31\nCalMonth 12\nCalYear 1970\n", SDL_SCANCODE_RIGHT, SDLK_RIGHT, "1.1.1971" },
        { "CalDate 1\nCalMonth 1\nCalYear 1971\n", SDL_SCANCODE_LEFT, SDLK_LEFT, "31.12.1970" },
        { "CalDate 2\nCalMonth 9\nCalYear 1752\n", SDL_SCANCODE_RIGHT, SDLK_RIGHT, "14.9.1752" },
        { "CalDate 14\nCalMonth 9\nCalYear 1752\n", SDL_SCANCODE_LEFT, SDLK_LEFT, "2.9.1752" },
        { "CalDate 26\nCalMonth 12\nCalYear 1970\n", SDL_SCANCODE_DOWN, SDLK_DOWN, "2.1.1971" },
        { "CalDate 5\nCalMonth 1\nCalYear 1971\n", SDL_SCANCODE_UP, SDLK_UP, "29.12.1970" },
        { "CalDate 31\nCalMonth 1\nCalYear 2001\n", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, "28.2.2001" },
        { "CalDate 15\nCalMonth 1\nCalYear 2001\n", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, "15.12.2000" },
        { "CalDate 15\nCalMonth 2\nCalYear 2000\n", SDL_SCANCODE_HOME, SDLK_HOME, "1.2.2000" },
        { "CalDate 15\nCalMonth 2\nCalYear 2000\n", SDL_SCANCODE_END, SDLK_END, "29.2.2000" },
        { "CalDate 31\nCalMonth 12\nCalYear 9999\n", SDL_SCANCODE_RIGHT, SDLK_RIGHT, "31.12.9999" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        ASSERT_NO_FATAL_FAILURE(Open(c.start));
        const CDropBox& box = calendar->GetMonthBox();
        ClickAt(box.GetX() + 10, box.GetY() + box.GetHeight() / 2);
        Key(SDL_SCANCODE_TAB, SDLK_TAB);
        Key(SDL_SCANCODE_TAB, SDLK_TAB);
        ASSERT_TRUE(calendar->GetDayTable().GetHasFocus());
        Key(c.scancode, c.keycode);
        EXPECT_EQ(Date(), c.date);
        EXPECT_TRUE(calendar->GetDayTable().GetHasFocus());
        EXPECT_STREQ(
            calendar->GetDayTable().GetSelectedCellText(), std::to_string(calendar->GetDay()).c_str());
    }
}

// Tab leaves the calendar's parts for the dialog's next control, and
// Shift+Tab for its previous one, as it leaves any other control.
TEST_F(CalendarOnWindow, ClickedPartsHoldTheFocusAndALeftYearCounts)
{
    ASSERT_NO_FATAL_FAILURE(Open(""));
    CObject* other = dialog().FindByKey("Other");
    ASSERT_NE(other, nullptr);
    // Each part takes the focus by a click, the arrows too; the calendar
    // holds it meanwhile.
    for (const CObject* part : { static_cast<const CObject*>(&calendar->GetYearField()),
             static_cast<const CObject*>(&calendar->GetMonthForward()),
             static_cast<const CObject*>(&calendar->GetMonthBox()),
             static_cast<const CObject*>(&calendar->GetDayTable()) }) {
        Click(*part);
        EXPECT_TRUE(part->GetHasFocus()) << part->GetTypeName();
        EXPECT_TRUE(calendar->GetHasFocus());
        EXPECT_FALSE(other->GetHasFocus());
    }
    // From the last part Tab leaves the calendar.
    Key(SDL_SCANCODE_TAB, SDLK_TAB);
    EXPECT_TRUE(other->GetHasFocus());
    EXPECT_FALSE(calendar->GetHasFocus());
    // A year typed and left by Tab counts, and so does one left by a click
    // on another control.
    ASSERT_NO_FATAL_FAILURE(TypeYear("1999"));
    Key(SDL_SCANCODE_TAB, SDLK_TAB);
    EXPECT_EQ(calendar->GetYear(), 1999);
    EXPECT_TRUE(calendar->GetYearForward().GetHasFocus());
    ASSERT_NO_FATAL_FAILURE(TypeYear("2004"));
    Click(*other);
    EXPECT_EQ(calendar->GetYear(), 2004);
    EXPECT_TRUE(other->GetHasFocus());
    EXPECT_FALSE(calendar->GetYearField().GetHasFocus());
}

TEST_F(CalendarOnWindow, ArrowsStepAcrossYearEndsAndStopAtTheLimits)
{
    enum Arrow { YearBack, YearForward, MonthBack, MonthForward };
    const struct {
        const char* start;
        Arrow arrow;
        int clicks;
        const char* date;
    } cases[] = {
        { "CalDate 31\nCalMonth 12\nCalYear 2000\n", MonthForward, 1, "31.1.2001" },
        { "CalDate 31\nCalMonth 1\nCalYear 2001\n", MonthBack, 1, "31.12.2000" },
        { "CalDate 31\nCalMonth 12\nCalYear 2000\n", MonthForward, 2, "28.2.2001" },
        { "CalDate 15\nCalMonth 1\nCalYear 1\n", MonthBack, 1, "15.1.1" },
        { "CalDate 15\nCalMonth 12\nCalYear 9999\n", MonthForward, 1, "15.12.9999" },
        { "CalDate 15\nCalMonth 11\nCalYear 9999\n", MonthForward, 2, "15.12.9999" },
        { "CalDate 29\nCalMonth 2\nCalYear 2000\n", YearForward, 1, "28.2.2001" },
        { "CalDate 5\nCalMonth 6\nCalYear 2\n", YearBack, 3, "5.6.1" },
        { "CalDate 5\nCalMonth 6\nCalYear 9998\n", YearForward, 3, "5.6.9999" },
        { "CalDate 20\nCalMonth 9\nCalYear 1751\n", YearForward, 1, "20.9.1752" },
        { "CalDate 2\nCalMonth 8\nCalYear 1752\n", MonthForward, 1, "2.9.1752" },
        { "CalDate 10\nCalMonth 8\nCalYear 1752\n", MonthForward, 1, "14.9.1752" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        ASSERT_NO_FATAL_FAILURE(Open(c.start));
        const CArrow* arrows[] = { &calendar->GetYearBack(), &calendar->GetYearForward(),
            &calendar->GetMonthBack(), &calendar->GetMonthForward() };
        for (int i = 0; i < c.clicks; ++i)
            Click(*arrows[c.arrow]);
        EXPECT_EQ(Date(), c.date);
        EXPECT_STREQ(calendar->GetYearField().GetText(), std::to_string(calendar->GetYear()).c_str());
        EXPECT_EQ(calendar->GetMonthBox().GetCurrent(), calendar->GetMonth());
        EXPECT_STREQ(
            calendar->GetDayTable().GetSelectedCellText(), std::to_string(calendar->GetDay()).c_str());
    }
}

// A press on an arrow released away from it is no click.
TEST_F(CalendarOnWindow, AnArrowPressReleasedElsewhereStepsNothing)
{
    ASSERT_NO_FATAL_FAILURE(Open(""));
    const CArrow& forward = calendar->GetYearForward();
    PushButton(dialog(), true, forward.GetX() + 2, forward.GetY() + 2);
    PushMotion(dialog(), 245, 275);
    PushButton(dialog(), false, 245, 275);
    Pump();
    EXPECT_EQ(Date(), "26.12.1970");
}

TEST_F(CalendarOnWindow, TypedYearsCountWithinTheLimits)
{
    const struct {
        const char* typed;
        const char* shown; // what the field holds after the typing
        int year;
    } cases[] = {
        { "0", "0", 1 },
        { "10000", "1000", 1000 }, // the fifth digit is refused
        { "9999", "9999", 9999 },
        { "1752", "1752", 1752 },
        { "", "", 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_NO_FATAL_FAILURE(Open(""));
        ASSERT_NO_FATAL_FAILURE(TypeYear(c.typed));
        EXPECT_STREQ(calendar->GetYearField().GetText(), c.shown);
        EXPECT_EQ(calendar->GetYear(), 1970) << "not before Enter";
        Key(SDL_SCANCODE_RETURN, SDLK_RETURN);
        EXPECT_EQ(calendar->GetYear(), c.year);
        EXPECT_STREQ(calendar->GetYearField().GetText(), std::to_string(c.year).c_str());
        EXPECT_EQ(calendar->GetDay(), 26);
        EXPECT_EQ(calendar->GetDayTable().GetRowCount(), CCalendar::DayRows);
    }
}

// Leaving the field by a click on a day applies the typed year first; the
// day is then picked in the new year's table.
TEST_F(CalendarOnWindow, LeavingTheFieldAppliesTheTypedYear)
{
    ASSERT_NO_FATAL_FAILURE(Open("CalDate 1\nCalMonth 9\nCalYear 1970\n"));
    ASSERT_NO_FATAL_FAILURE(TypeYear("1752"));
    ClickCell({ 5, 1 }); // Thursday 14 September 1752
    EXPECT_FALSE(calendar->GetYearField().IsEditing());
    EXPECT_EQ(Date(), "14.9.1752");
    ASSERT_NO_FATAL_FAILURE(TypeYear("2001"));
    Click(*dialog().FindByKey("Other"));
    EXPECT_EQ(Date(), "14.9.2001");
}

TEST_F(CalendarOnWindow, ClickingADayPicksItAndABlankCellKeepsTheDay)
{
    ASSERT_NO_FATAL_FAILURE(Open(""));
    const CTable& table = calendar->GetDayTable();
    ClickCell({ 1, 1 }); // blank: December 1970 begins on a Tuesday
    EXPECT_EQ(Date(), "26.12.1970");
    EXPECT_EQ(SelectedCell(table), (Cell { 7, 4 }));
    ClickCell({ 3, 1 });
    EXPECT_EQ(Date(), "1.12.1970");
    ClickCell({ 5, 5 });
    EXPECT_EQ(Date(), "31.12.1970");
    ClickCell({ 7, 6 }); // blank after the last day
    EXPECT_EQ(Date(), "31.12.1970");
    EXPECT_EQ(SelectedCell(table), (Cell { 5, 5 }));
}

// In September 1752 a day after the gap is picked from its own cell, and
// stays selected there.
TEST_F(CalendarOnWindow, DaysAfterTheGapOf1752ArePickedFromTheirOwnCells)
{
    ASSERT_NO_FATAL_FAILURE(Open("CalDate 1\nCalMonth 9\nCalYear 1752\n"));
    const struct {
        Cell cell;
        const char* date;
    } cases[] = {
        { { 4, 1 }, "2.9.1752" }, { { 5, 1 }, "14.9.1752" }, { { 7, 1 }, "16.9.1752" },
        { { 1, 2 }, "17.9.1752" }, { { 7, 3 }, "30.9.1752" }, { { 1, 4 }, "30.9.1752" }, // blank
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        ClickCell(c.cell);
        EXPECT_EQ(Date(), c.date);
        EXPECT_STREQ(
            calendar->GetDayTable().GetSelectedCellText(), std::to_string(calendar->GetDay()).c_str());
    }
}

TEST_F(CalendarOnWindow, TheFocusedMonthBoxStepsWithItsKeys)
{
    ASSERT_NO_FATAL_FAILURE(Open("CalDate 31\nCalMonth 5\nCalYear 2001\n"));
    const CDropBox& box = calendar->GetMonthBox();
    ClickAt(box.GetX() + 10, box.GetY() + box.GetHeight() / 2);
    ASSERT_TRUE(box.GetHasFocus());
    Key(SDL_SCANCODE_DOWN, SDLK_DOWN);
    EXPECT_EQ(Date(), "30.6.2001");
    Key(SDL_SCANCODE_UP, SDLK_UP);
    Key(SDL_SCANCODE_UP, SDLK_UP);
    EXPECT_EQ(Date(), "30.4.2001");
}

} // namespace
