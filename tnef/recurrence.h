#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The recurrence of an appointment as Outlook stores it in one binary
// property: the pattern (how often, on which days, until when), the
// instances deleted from it and the instances changed in it. Every time in
// it is local time, in minutes since 1601-01-01.

enum class RecurrenceFrequency { Daily, Weekly, Monthly, Yearly };

enum class RecurrenceEnd { Date, Count, Never };

// Days of the week as bits, Sunday the lowest.
constexpr uint32_t RecurrenceAllDays = 0x7F;

// One changed instance: its new times and what else differs.
struct RecurrenceException {
    uint32_t start = 0; // minutes, local
    uint32_t end = 0;
    uint32_t originalStart = 0; // the instance's start before it was changed
    std::optional<std::string> subject; // UTF-8
    std::optional<std::string> location;
    std::optional<uint32_t> busyStatus;
    std::optional<bool> allDay;
};

struct RecurrencePattern {
    // False for a pattern this reader understands the layout of but that
    // follows another calendar (lunar months and the like) or another kind
    // of pattern; `unsupported` then says which.
    bool supported = true;
    std::string unsupported;

    RecurrenceFrequency frequency = RecurrenceFrequency::Daily;
    uint32_t interval = 1; // in days, weeks, months or years
    uint32_t weekDays = 0; // weekly, and the nth-day monthly and yearly forms
    uint32_t monthDay = 0; // 1-31 on that day of the month; 0 for the nth-day form
    bool lastDayOfMonth = false;
    uint32_t weekOfMonth = 0; // nth-day forms: 1-4, 5 for the last
    uint32_t firstDayOfWeek = 0; // 0 Sunday .. 6 Saturday

    RecurrenceEnd end = RecurrenceEnd::Never;
    uint32_t occurrences = 0;
    uint32_t startDate = 0; // local midnight of the first instance, minutes
    uint32_t endDate = 0; // local midnight of the last instance (Date end)

    std::vector<uint32_t> deletedDates; // local midnights; changed instances too
    std::vector<uint32_t> modifiedDates;

    // From the appointment's part of the blob, when it is there.
    bool hasTimes = false;
    uint32_t startOffset = 0; // minutes after midnight
    uint32_t endOffset = 0;
    std::vector<RecurrenceException> exceptions;
};

// Reads the blob; false when it is too short or its counts run past its end.
// Texts of 8 bits in it are converted from `codePage`.
bool ReadRecurrencePattern(
    const uint8_t* data, std::size_t size, uint32_t codePage, RecurrencePattern& pattern);

// The instances deleted and not changed: the ones no event stands for.
std::vector<uint32_t> DeletedOnlyDates(const RecurrencePattern& pattern);
