#pragma once

#include "controls/button.h"
#include "controls/drop_box.h"
#include "controls/field.h"
#include "controls/table.h"
#include "object/focus_chain.h"
#include "object/object.h"

#include <array>
#include <cstddef>
#include <cstdint>

// Day arithmetic of the British calendar: Julian up to 2 September 1752,
// Gregorian from 14 September 1752 on; the eleven days 3 to 13 September
// 1752 do not exist. Years outside FirstYear .. LastYear count as the
// nearest of them, months outside 1 .. 12 as the nearest of those.
namespace BritishCalendar {

constexpr int FirstYear = 1;
constexpr int LastYear = 9999;
constexpr int ReformYear = 1752;
constexpr int ReformMonth = 9;
// The last day before the gap and the first one after it.
constexpr int LastJulianDay = 2;
constexpr int FirstGregorianDay = 14;
constexpr int DaysPerWeek = 7;

int LimitedYear(int year);
int LimitedMonth(int month);

// How many days the month has: 19 for September 1752.
int DaysInMonth(int month, int year);
// The number of the month's last day: 30 for September 1752, where it is
// not the count of its days.
int LastDayOfMonth(int month, int year);
// 3 to 13 September 1752.
bool IsMissingDay(int day, int month, int year);
// The nearest day the month has: from 1 to its last day, a missing day
// becoming the first one after the gap.
int LimitedDay(int day, int month, int year);
// A running count of days: 1 January of year 1 is day 1, and every day
// after it is one more than the day before. The missing days count as
// 14 September 1752.
int32_t DayNumber(int day, int month, int year);
// 1 for Sunday to 7 for Saturday.
int DayOfWeek(int day, int month, int year);

} // namespace BritishCalendar

// A date picker: the year in a field between two arrows at the top, the
// month in a drop box between two arrows below it, and the days of that
// month in a table of seven columns (Sunday first) and six rows. The arrows
// step the year and the month (the month arrows across year ends), the drop
// box picks a month, a click on a day picks the day, and a year typed into
// the field counts once Enter is pressed or the field is left. Years stay
// within 1 .. 9999; the day follows the month, so that 31 becomes the last
// day of a shorter month.
//
// Tab enters the calendar at the year's left arrow and walks the parts row
// by row, ending at the day table (Shift+Tab the other way); the calendar
// holds the focus while a part does. With the day table focused the arrow
// keys move the day by one or by a week, Page Up and Page Down the month,
// Home and End to the month's first and last day. It draws no outline of its own. Its
// value line is the date as year-month-day.
class CCalendar : public CObject {
public:
    static constexpr const char* StaticTypeName() { return "Calendar"; }

    static constexpr uint8_t DefaultDay = 26;
    static constexpr uint8_t DefaultMonth = 12;
    static constexpr uint16_t DefaultYear = 1970;
    static constexpr uint32_t YearDigits = 4;
    static constexpr uint32_t DayRows = 6;
    // The calendar's outline that gives its parts the flat field look.
    static constexpr uint8_t FlatOutline = 5;
    static constexpr std::size_t PartCount = 7;

    CCalendar();
    ~CCalendar() override;

    // The seven parts; no outline of its own.
    bool Draw() override;
    CObject* HandleEvent(CEvent& event) override;
    // Place over the own box, keeping Outline; FlatOutline gives the field,
    // the drop box and the table the sunken field look and the arrows the
    // flat one.
    bool Attach(CScreen* owner) override;
    // "CalDate", "CalMonth" and "CalYear" after the base keys; the value
    // line "Key 1970-12-26".
    int Describe(int mode, CDescFile& file) override;
    // Everything when marked, else what of the parts changed.
    bool Refresh() override;
    // The focus goes to the parts (CFocusChain); the calendar holds it while
    // a part does.
    bool Focus(int request) override;
    // The field's pointer over the year field.
    void TrackPointer(int32_t x, int32_t y) override;

    // Lays out the parts in the box (the year row, the month row below it,
    // the day table filling the rest) and shows the date, brought within
    // the limits of the setters. False when a part cannot be made.
    bool Place(CScreen* owner, int16_t x, int16_t y, int16_t width, int16_t height);

    // Each keeps its value within its limits, rebuilds what it shows and
    // selects the day's cell. SetYear and SetMonth are false when the day
    // table cannot be rebuilt.
    void SetDay(int day);
    bool SetMonth(int month);
    bool SetYear(int year);

    uint8_t GetDay() const { return Day; }
    uint8_t GetMonth() const { return Month; }
    uint16_t GetYear() const { return Year; }

    const CField& GetYearField() const { return YearField; }
    const CDropBox& GetMonthBox() const { return MonthBox; }
    const CTable& GetDayTable() const { return DayTable; }
    const CArrow& GetYearBack() const { return YearBack; }
    const CArrow& GetYearForward() const { return YearForward; }
    const CArrow& GetMonthBack() const { return MonthBack; }
    const CArrow& GetMonthForward() const { return MonthForward; }

private:
    // The table's cell (column and row from 1) of a day of the shown month.
    void CellOfDay(int day, uint32_t& column, uint32_t& row) const;
    bool RebuildDays();
    // Steps of HandleEvent, one per part; each says whether the part took
    // the event.
    bool HandleYearField(CEvent& event);
    bool HandleYearArrows(CEvent& event);
    bool HandleMonthBox(CEvent& event);
    bool HandleMonthArrows(CEvent& event);
    bool HandleDayTable(CEvent& event);
    // The keys of the focused day table: the arrows step the day (across
    // month and year ends), Page Up and Page Down the month, Home and End
    // go to the month's first and last day.
    bool HandleDayKey(CEvent& event);
    // The date one day later (or earlier), false at the calendar's ends.
    static bool StepOneDay(int& day, int& month, int& year, bool forward);
    void ShowDate(int day, int month, int year);
    // The field's text read as a decimal number, when it does not show
    // the year already.
    void ApplyTypedYear();
    void SetPartOutlines();
    int WriteDateValue(CDescFile& file) const;
    // The arrows and the field of the year, the arrows and the box of the
    // month, then the days: the Tab order.
    CFocusChain PartChain();
    int ReadDateValue(CDescFile& file);
    int WrittenDay() const;
    // In drawing order.
    std::array<CObject*, PartCount> Parts();

    CField YearField;
    CArrow YearBack;
    CArrow YearForward;
    CDropBox MonthBox;
    CArrow MonthBack;
    CArrow MonthForward;
    CTable DayTable;
    uint8_t Day;
    uint8_t Month;
    uint16_t Year;
};
