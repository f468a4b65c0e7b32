#include "controls/calendar.h"

#include "describe/desc_file.h"
#include "describe/desc_keys.h"
#include "foundation/report_error.h"
#include "graphics/font.h"
#include "object/focus_chain.h"
#include "platform/character_codes.h"
#include "window/event.h"
#include "window/event_codes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

// ---- Day arithmetic ----

namespace BritishCalendar {

namespace {

    constexpr int MonthsPerYear = 12;
    constexpr int February = 2;
    constexpr int DaysInMonthTable[MonthsPerYear] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    constexpr int DaysInShortYear = 365;
    // September 1752 loses the eleven days from 3 to 13.
    constexpr int MissingDays = FirstGregorianDay - LastJulianDay - 1;
    constexpr int LastDayOfReformMonth = 30;
    // Whole days that the Gregorian count of the years before a year lies
    // ahead of the Julian one, so that the count runs on across the reform:
    // 365 (y - 1) + the Gregorian leap days before y + this.
    constexpr int32_t GregorianShift = 2;
    // The weekday of day number 0 (31 December of year 0, a Friday), counted
    // from 0 for Sunday.
    constexpr int32_t WeekdayOfDayZero = 5;

    bool IsReformMonth(int month, int year) { return month == ReformMonth && year == ReformYear; }

    bool IsLeapYear(int year)
    {
        if (year < ReformYear)
            return year % 4 == 0;
        return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    }

    // The days of the years before a year.
    int32_t DaysBeforeYear(int year)
    {
        const int32_t past = year - 1;
        if (year <= ReformYear)
            return DaysInShortYear * past + past / 4;
        return DaysInShortYear * past + past / 4 - past / 100 + past / 400 + GregorianShift;
    }

    // Where the day stands among the days of the month, counted from 1.
    int32_t DayOfMonthCount(int day, int month, int year)
    {
        if (!IsReformMonth(month, year) || day <= LastJulianDay)
            return day;
        if (day <= FirstGregorianDay)
            return LastJulianDay + 1;
        return day - MissingDays;
    }

    int32_t NonNegativeModulo(int32_t value, int32_t divisor)
    {
        const int32_t rest = value % divisor;
        return rest < 0 ? rest + divisor : rest;
    }

} // namespace

int LimitedYear(int year) { return std::clamp(year, FirstYear, LastYear); }

int LimitedMonth(int month) { return std::clamp(month, 1, MonthsPerYear); }

int DaysInMonth(int month, int year)
{
    month = LimitedMonth(month);
    year = LimitedYear(year);
    if (IsReformMonth(month, year))
        return DaysInMonthTable[ReformMonth - 1] - MissingDays;
    if (month == February && IsLeapYear(year))
        return DaysInMonthTable[February - 1] + 1;
    return DaysInMonthTable[month - 1];
}

int LastDayOfMonth(int month, int year)
{
    return IsReformMonth(LimitedMonth(month), LimitedYear(year)) ? LastDayOfReformMonth
                                                                 : DaysInMonth(month, year);
}

bool IsMissingDay(int day, int month, int year)
{
    return IsReformMonth(LimitedMonth(month), LimitedYear(year)) && day > LastJulianDay
        && day < FirstGregorianDay;
}

int LimitedDay(int day, int month, int year)
{
    if (IsMissingDay(day, month, year))
        return FirstGregorianDay;
    return std::clamp(day, 1, LastDayOfMonth(month, year));
}

int32_t DayNumber(int day, int month, int year)
{
    month = LimitedMonth(month);
    year = LimitedYear(year);
    int32_t number = DaysBeforeYear(year);
    for (int before = 1; before < month; ++before)
        number += DaysInMonth(before, year);
    return number + DayOfMonthCount(day, month, year);
}

int DayOfWeek(int day, int month, int year)
{
    return int(NonNegativeModulo(DayNumber(day, month, year) + WeekdayOfDayZero, DaysPerWeek)) + 1;
}

} // namespace BritishCalendar

// ---- The calendar ----

namespace {

using namespace BritishCalendar;

constexpr const char* MonthNames[] = { "January", "February", "March", "April", "May", "June", "July",
    "August", "September", "October", "November", "December" };
constexpr uint32_t MonthCount = sizeof MonthNames / sizeof MonthNames[0];
constexpr const char* ColumnTitles[DaysPerWeek] = { "S", "M", "T", "W", "T", "F", "S" };
constexpr const char* BlankCell = " ";
// The last column asks for more than any table has; it gets what is left.
constexpr int16_t LastColumnWidth = 2000;
constexpr uint8_t SunkenFieldOutline = 6;
constexpr uint8_t FlatArrowOutline = 5;
// Gaps between the parts, and around an arrow inside its row.
constexpr int32_t PartGap = 4;
constexpr int32_t PartPadding = 8;
constexpr int32_t ArrowPadding = 4;
constexpr int32_t ArrowInset = 2;
constexpr const char* WidestYear = "MMMM";

} // namespace

CCalendar::CCalendar()
    : Day(DefaultDay)
    , Month(DefaultMonth)
    , Year(DefaultYear)
{
    TypeName = StaticTypeName();
    // The focused part shows the focus; the calendar draws no frame of it.
    ShowFocus = false;
    for (CObject* part : Parts())
        part->SetContainer(this);
}

CCalendar::~CCalendar() = default;

std::array<CObject*, CCalendar::PartCount> CCalendar::Parts()
{
    return { &YearField, &YearBack, &YearForward, &MonthBox, &MonthBack, &MonthForward, &DayTable };
}

// Row by row, each left to right.
CFocusChain CCalendar::PartChain()
{
    CFocusChain chain(this);
    for (CObject* part : { static_cast<CObject*>(&YearBack), static_cast<CObject*>(&YearField),
             static_cast<CObject*>(&YearForward), static_cast<CObject*>(&MonthBack),
             static_cast<CObject*>(&MonthBox), static_cast<CObject*>(&MonthForward),
             static_cast<CObject*>(&DayTable) })
        chain.Add(part);
    return chain;
}

// ---- Layout ----

bool CCalendar::Place(CScreen* owner, int16_t x, int16_t y, int16_t width, int16_t height)
{
    CObject::Place(owner, x, y, width, height);
    const CFont* font = GetFont();
    if (!font) {
        ReportError(ErrSet, "CCalendar has no font.");
        return false;
    }
    const int32_t lineHeight = font->LineHeight();
    const int32_t fieldWidth = int32_t(font->StringWidth(WidestYear)) + PartPadding;
    const int32_t partHeight = lineHeight + PartPadding;
    const int32_t arrow = lineHeight + ArrowPadding;

    // The year row.
    const int32_t fieldX = (int32_t(width) - fieldWidth) / 2 + x;
    bool made = YearField.Create(
        owner, "", NarrowCoordinate(fieldX), y, NarrowCoordinate(fieldWidth), NarrowCoordinate(partHeight));
    made = YearBack.PlaceArrow(owner, CArrow::DirectionLeft, NarrowCoordinate(fieldX - arrow - ArrowPadding),
               NarrowCoordinate(y + ArrowInset), NarrowCoordinate(arrow), NarrowCoordinate(arrow))
        && made;
    made = YearForward.PlaceArrow(owner, CArrow::DirectionRight,
               NarrowCoordinate(fieldX + fieldWidth + ArrowPadding), NarrowCoordinate(y + ArrowInset),
               NarrowCoordinate(arrow), NarrowCoordinate(arrow))
        && made;

    // The month row. A box too small for the parts leaves them no room
    // rather than a negative size.
    const int32_t monthY = int32_t(y) + partHeight + PartGap;
    const int32_t boxWidth = std::max<int32_t>(int32_t(width) - 2 * arrow - PartPadding, 0);
    made = MonthBox.SetItems(owner, NarrowCoordinate((int32_t(width) - boxWidth) / 2 + x),
               NarrowCoordinate(monthY), NarrowCoordinate(boxWidth), NarrowCoordinate(partHeight), MonthNames,
               MonthCount)
        && made;
    made = MonthBack.PlaceArrow(owner, CArrow::DirectionLeft, x, NarrowCoordinate(monthY + ArrowInset),
               NarrowCoordinate(arrow), NarrowCoordinate(arrow))
        && made;
    made
        = MonthForward.PlaceArrow(owner, CArrow::DirectionRight, NarrowCoordinate(int32_t(x) + width - arrow),
              NarrowCoordinate(monthY + ArrowInset), NarrowCoordinate(arrow), NarrowCoordinate(arrow))
        && made;

    // The day table below them.
    const int32_t tableHeight = std::max<int32_t>(int32_t(height) - 2 * partHeight - PartPadding, 0);
    made = DayTable.Create(owner, x, NarrowCoordinate(int32_t(y) + height - tableHeight), width,
               NarrowCoordinate(tableHeight))
        && made;
    if (!made)
        return false;
    YearField.SetMaxLength(YearDigits);
    DayTable.SetResizable(false);
    DayTable.SetSelectionMode(CTable::SingleCell);

    // A date read from a description may lie outside the setters' limits.
    const int day = Day;
    Year = uint16_t(LimitedYear(Year));
    if (!SetMonth(Month) || !SetYear(Year))
        return false;
    SetDay(day);
    NeedsRedraw = true;
    HasCursor = true;
    return true;
}

bool CCalendar::Attach(CScreen* owner)
{
    const uint8_t outline = Outline;
    const bool placed = Place(owner, X, Y, Width, Height);
    if (outline == FlatOutline)
        SetPartOutlines();
    Outline = outline;
    return placed;
}

void CCalendar::SetPartOutlines()
{
    YearField.SetOutline(SunkenFieldOutline);
    MonthBox.SetOutline(SunkenFieldOutline);
    DayTable.SetOutline(SunkenFieldOutline);
    for (CArrow* arrow : { &YearBack, &YearForward, &MonthBack, &MonthForward })
        arrow->SetArrowOutline(FlatArrowOutline);
}

// ---- The date ----

bool CCalendar::SetYear(int year)
{
    Year = uint16_t(LimitedYear(year));
    NeedsRedraw = true;
    const bool rebuilt = RebuildDays();
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(Year));
    YearField.SetText(text);
    SetDay(Day);
    return rebuilt;
}

bool CCalendar::SetMonth(int month)
{
    Month = uint8_t(LimitedMonth(month));
    NeedsRedraw = true;
    const bool rebuilt = RebuildDays();
    MonthBox.SetCurrent(Month);
    SetDay(Day);
    return rebuilt;
}

void CCalendar::SetDay(int day)
{
    Day = uint8_t(LimitedDay(day, Month, Year));
    NeedsRedraw = true;
    uint32_t column = 0;
    uint32_t row = 0;
    CellOfDay(Day, column, row);
    DayTable.SelectCell(column, row);
}

void CCalendar::CellOfDay(int day, uint32_t& column, uint32_t& row) const
{
    // Places in reading order from 0; day 1 stands in its weekday's column
    // of the first row, and each day that exists takes the next place.
    const int32_t ordinal = DayNumber(day, Month, Year) - DayNumber(1, Month, Year);
    const int32_t place = DayOfWeek(1, Month, Year) - 1 + ordinal;
    column = uint32_t(place % DaysPerWeek) + 1;
    row = uint32_t(place / DaysPerWeek) + 1;
}

bool CCalendar::RebuildDays()
{
    // The seven columns' texts, filled across 42 places in reading order.
    CStringList columns[DaysPerWeek];
    const uint32_t places = DayRows * DaysPerWeek;
    uint32_t place = 0;
    bool stored = true;
    const auto add = [&](const char* text) {
        stored = columns[place % DaysPerWeek].Append(text) && stored;
        ++place;
    };
    for (int blank = 1; blank < DayOfWeek(1, Month, Year); ++blank)
        add(BlankCell);
    for (int day = 1; day <= LastDayOfMonth(Month, Year); ++day) {
        if (IsMissingDay(day, Month, Year))
            continue;
        char text[16];
        std::snprintf(text, sizeof text, "%d", day);
        add(text);
    }
    while (place < places)
        add(BlankCell);
    if (!stored) {
        ReportError(ErrSet, "Insufficient memory in CCalendar.");
        return false;
    }

    DayTable.ClearColumns();
    const int16_t columnWidth = NarrowCoordinate(DayTable.GetWidth() / DaysPerWeek);
    for (int column = 0; column < DaysPerWeek; ++column) {
        const int16_t width = column + 1 < DaysPerWeek ? columnWidth : LastColumnWidth;
        if (!DayTable.AddColumn(ColumnTitles[column], width, columns[column]))
            return false;
    }
    return true;
}

// ---- Drawing ----

bool CCalendar::Draw()
{
    for (CObject* part : Parts())
        part->Draw();
    NeedsRedraw = false;
    return true;
}

bool CCalendar::Refresh()
{
    if (CObject::Refresh()) // marked: drawn whole
        return true;
    bool drew = false;
    for (CObject* part : Parts())
        drew = part->Refresh() || drew;
    return drew;
}

// ---- Input ----

bool CCalendar::Focus(int request)
{
    // A year typed and not yet applied counts when the calendar is left.
    if (request == FocusLose && YearField.GetHasFocus())
        ApplyTypedYear();
    return PartChain().Focus(request);
}

void CCalendar::TrackPointer(int32_t x, int32_t y)
{
    if (YearField.Contains(x, y))
        YearField.TrackPointer(x, y);
    else
        CObject::TrackPointer(x, y);
}

void CCalendar::ApplyTypedYear()
{
    const char* text = YearField.GetText();
    if (std::to_string(Year) != (text ? text : ""))
        SetYear(int(std::strtol(text ? text : "", nullptr, 10)));
}

bool CCalendar::HandleYearField(CEvent& event)
{
    // The field does not take Enter itself; pressed while editing, it
    // applies the typed year.
    const bool editing = YearField.IsEditing();
    const bool enter = event.Device == DeviceKeyboard && event.Type == KeyPressed
        && (event.Key == KeyEnter || event.Key == CharLineFeed);
    const bool took = YearField.HandleEvent(event) != nullptr;
    if (enter && editing) {
        ApplyTypedYear();
        return true;
    }
    // Leaving the field (a click elsewhere, Tab, Enter released) applies
    // it too, so that the field never shows a year the days are not of.
    if (YearField.GetLastAction() == CField::ActionLeft)
        ApplyTypedYear();
    return took;
}

bool CCalendar::HandleYearArrows(CEvent& event)
{
    bool took = false;
    if (YearBack.HandleEvent(event)) {
        took = true;
        if (YearBack.GetLastAction() == CButton::ActionReleased && Year > FirstYear)
            SetYear(Year - 1);
    }
    if (YearForward.HandleEvent(event)) {
        took = true;
        if (YearForward.GetLastAction() == CButton::ActionReleased && Year < LastYear)
            SetYear(Year + 1);
    }
    return took;
}

bool CCalendar::HandleMonthBox(CEvent& event)
{
    if (!MonthBox.HandleEvent(event))
        return false;
    if (MonthBox.GetCurrent() != Month)
        SetMonth(int(MonthBox.GetCurrent()));
    return true;
}

bool CCalendar::HandleMonthArrows(CEvent& event)
{
    bool took = false;
    if (MonthBack.HandleEvent(event)) {
        took = true;
        if (MonthBack.GetLastAction() == CButton::ActionReleased) {
            if (Month > 1) {
                SetMonth(Month - 1);
            } else if (Year > FirstYear) {
                SetMonth(MonthCount);
                SetYear(Year - 1);
            }
        }
    }
    if (MonthForward.HandleEvent(event)) {
        took = true;
        if (MonthForward.GetLastAction() == CButton::ActionReleased) {
            if (Month < MonthCount) {
                SetMonth(Month + 1);
            } else if (Year < LastYear) {
                SetMonth(1);
                SetYear(Year + 1);
            }
        }
    }
    return took;
}

bool CCalendar::HandleDayTable(CEvent& event)
{
    if (!DayTable.HandleEvent(event))
        return false;
    if (DayTable.GetLastAction() == CTable::CellChosen) {
        // A blank cell gives 0: the current day is selected again.
        const char* text = DayTable.GetSelectedCellText();
        const long day = std::strtol(text ? text : "", nullptr, 10);
        SetDay(day != 0 ? int(day) : Day);
    }
    return true;
}

bool CCalendar::StepOneDay(int& day, int& month, int& year, bool forward)
{
    int d = day;
    int m = month;
    int y = year;
    if (forward) {
        ++d;
        if (IsMissingDay(d, m, y))
            d = BritishCalendar::FirstGregorianDay;
        if (d > LastDayOfMonth(m, y)) {
            d = 1;
            if (++m > int(MonthCount)) {
                m = 1;
                ++y;
            }
        }
    } else {
        --d;
        if (IsMissingDay(d, m, y))
            d = BritishCalendar::LastJulianDay;
        if (d < 1) {
            if (--m < 1) {
                m = int(MonthCount);
                --y;
            }
            d = LastDayOfMonth(m, y);
        }
    }
    if (y < FirstYear || y > LastYear)
        return false;
    day = d;
    month = m;
    year = y;
    return true;
}

void CCalendar::ShowDate(int day, int month, int year)
{
    if (month != Month)
        SetMonth(month);
    if (year != Year)
        SetYear(year);
    SetDay(day);
}

bool CCalendar::HandleDayKey(CEvent& event)
{
    if (!DayTable.GetHasFocus() || event.Device != DeviceKeyboard || event.Type != KeyPressed
        || event.IsCharacter() || event.Claimed)
        return false;
    // Control+Page Up and Down belong to tabbed pages, Alt to the window.
    if (event.Modifier & (ModifierAnyControl | ModifierAlt | ModifierAltExtended))
        return false;
    int day = Day;
    int month = Month;
    int year = Year;
    const auto step = [&](int days) {
        for (int i = 0; i < std::abs(days); ++i)
            StepOneDay(day, month, year, days > 0);
    };
    const auto stepMonth = [&](int by) {
        month += by;
        if (month < 1 && year > FirstYear) {
            month = int(MonthCount);
            --year;
        } else if (month > int(MonthCount) && year < LastYear) {
            month = 1;
            ++year;
        }
        month = LimitedMonth(month);
        day = LimitedDay(day, month, year);
    };
    switch (event.Key) {
    case KeyArrowLeft:
        step(-1);
        break;
    case KeyArrowRight:
        step(1);
        break;
    case KeyArrowUp:
        step(-DaysPerWeek);
        break;
    case KeyArrowDown:
        step(DaysPerWeek);
        break;
    case KeyPageUp:
        stepMonth(-1);
        break;
    case KeyPageDown:
        stepMonth(1);
        break;
    case KeyHome:
        day = LimitedDay(1, month, year);
        break;
    case KeyEnd:
        day = LastDayOfMonth(month, year);
        break;
    default:
        return false;
    }
    ShowDate(day, month, year);
    event.Claimed = 1;
    return true;
}

CObject* CCalendar::HandleEvent(CEvent& event)
{
    if (!IsEnabled())
        return nullptr;
    if (HandleDayKey(event))
        return this;
    const bool yearFocused = YearField.GetHasFocus();
    CFocusChain parts = PartChain();
    bool handled = parts.HandleTab(event);
    if (!handled) {
        parts.NotePress(event);
        // Every part sees the event, as the children of a dialog do: a click
        // on a day also ends the editing of the year.
        handled = HandleYearField(event);
        handled = HandleYearArrows(event) || handled;
        handled = HandleMonthBox(event) || handled;
        handled = HandleMonthArrows(event) || handled;
        handled = HandleDayTable(event) || handled;
        parts.SettlePress();
    }
    // However the year field was left, the typed year counts.
    if (yearFocused && !YearField.GetHasFocus())
        ApplyTypedYear();
    return handled ? this : nullptr;
}

// ---- Description ----

// The date as Attach shows it: a date read from a description is written
// within the limits even before it is shown.
int CCalendar::WrittenDay() const
{
    return BritishCalendar::LimitedDay(Day, LimitedMonth(Month), LimitedYear(Year));
}

int CCalendar::Describe(int mode, CDescFile& file)
{
    // Read straight into the fields; Attach brings them within the limits.
    static constexpr CDescKey<CCalendar> Keys[] = {
        { "CalDate", &DescFieldReader<&CCalendar::Day>,
            [](CCalendar& calendar, CDescFile& writer, const char* keyword) {
                return writer.WriteUShort(keyword, uint16_t(calendar.WrittenDay()));
            } },
        { "CalMonth", &DescFieldReader<&CCalendar::Month>,
            [](CCalendar& calendar, CDescFile& writer, const char* keyword) {
                return writer.WriteUShort(keyword, uint16_t(LimitedMonth(calendar.Month)));
            } },
        { "CalYear", &DescFieldReader<&CCalendar::Year>,
            [](CCalendar& calendar, CDescFile& writer, const char* keyword) {
                return writer.WriteUShort(keyword, uint16_t(LimitedYear(calendar.Year)));
            } },
    };
    const auto base = [&](int baseMode) { return CObject::Describe(baseMode, file); };
    switch (mode) {
    case DescRead:
    case DescWrite:
        return DescribeKeys(Keys, *this, mode, file, base);
    case DescReadValue:
        if (!IsOwnValueLine(file))
            return DescNotMine;
        return ReadDateValue(file);
    case DescWriteValue:
        if (Key.GetLength() == 0)
            return DescDone;
        return WriteDateValue(file);
    default:
        return DescDone;
    }
}

// The value line holds the date as year-month-day ("1970-12-26"), the form
// scripts sort and parse without knowing the calendar.
int CCalendar::WriteDateValue(CDescFile& file) const
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", LimitedYear(Year), LimitedMonth(Month), WrittenDay());
    return file.WriteString(GetKey(), text);
}

// A value that is no date leaves the calendar as it was; one out of range is
// brought within the limits.
int CCalendar::ReadDateValue(CDescFile& file)
{
    CString text;
    const int code = file.ReadString(text);
    if (code == DescFailed)
        return code;
    int year = 0, month = 0, day = 0;
    char rest = 0;
    if (std::sscanf(text.GetText(), "%d-%d-%d%c", &year, &month, &day, &rest) != 3)
        return code;
    Year = uint16_t(LimitedYear(year));
    Month = uint8_t(LimitedMonth(month));
    Day = uint8_t(std::clamp(day, 0, int(UINT8_MAX)));
    SetMonth(Month);
    SetYear(Year);
    return code;
}
