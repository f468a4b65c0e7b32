#pragma once

#include <cstdint>

class CDescFile;

// A point in time with microsecond resolution and a sign, created holding
// the current time and stored as three description lines.
class CTimeVal {
public:
    CTimeVal();

    // DescRead reads the lines after the current one ("Seconds", "uSeconds",
    // "Sign", in any order, each optional) up to the first other keyword,
    // which stays current (DescDone), or the end of input (DescEnd). Any other
    // mode writes the three lines: DescDone, or DescFailed if a line failed.
    int Describe(int mode, CDescFile& file);
    int ReadFrom(CDescFile& file);
    // The keyword alone, then the three lines one level deeper.
    int WriteTo(const char* keyword, CDescFile& file);

    bool operator==(const CTimeVal& other) const
    {
        return Seconds == other.Seconds && uSeconds == other.uSeconds && Sign == other.Sign;
    }

    uint32_t Seconds; // since 1970-01-01 00:00 UTC
    uint32_t uSeconds; // within the second
    uint8_t Sign; // 0: positive
};
