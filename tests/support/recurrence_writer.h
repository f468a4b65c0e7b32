#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Builds the binary recurrence property of an appointment for tests: the
// pattern, its deleted and changed instances, the times of day and the
// changed instances' details. Times are local minutes since 1601.

struct RecurrenceExceptionSpec {
    uint32_t start = 0, end = 0, originalStart = 0;
    std::optional<std::string> subject; // 8-bit, in the stream's code page
    std::optional<std::u16string> wideSubject; // in the extended part
    std::optional<std::string> location;
    std::optional<uint32_t> busyStatus;
};

struct RecurrenceBlob {
    static constexpr uint16_t Daily = 0x200A, Weekly = 0x200B, Monthly = 0x200C, Yearly = 0x200D;
    static constexpr uint16_t DayPattern = 0, WeekPattern = 1, MonthPattern = 2, MonthNthPattern = 3,
                              MonthEndPattern = 4, HijriMonthPattern = 0x0A;
    static constexpr uint32_t EndByDate = 0x2021, EndByCount = 0x2022, NoEnd = 0x2023;
    static constexpr uint32_t NeverDate = 0x5AE980DF;

    uint16_t frequency = Weekly;
    uint16_t patternType = WeekPattern;
    uint16_t calendar = 0;
    uint32_t period = 1;
    uint32_t weekDays = 0;
    uint32_t monthDay = 0;
    uint32_t weekOfMonth = 0;
    uint32_t endType = NoEnd;
    uint32_t occurrences = 10;
    uint32_t firstDayOfWeek = 1;
    std::vector<uint32_t> deleted, modified;
    uint32_t startDate = 0, endDate = NeverDate;
    uint32_t startOffset = 0, endOffset = 0;
    uint32_t writerVersion2 = 0x3009;
    std::vector<RecurrenceExceptionSpec> exceptions;

    std::string Bytes() const;
};

// Minutes since 1601-01-01 of a date and time (of whatever clock).
uint32_t MinutesSince1601(int year, int month, int day, int hour = 0, int minute = 0);
