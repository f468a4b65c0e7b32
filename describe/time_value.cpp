/*
 * Takes a time from the system clock and moves it through a description. Describe does the work in
 * both directions from one key table; ReadFrom and WriteTo wrap it.
 */
#include "describe/time_value.h"

#include "describe/desc_file.h"
#include "describe/desc_keys.h"

#include <ctime>

// The clock's resolution is taken as milliseconds, so uSeconds is always a
// multiple of 1000.
CTimeVal::CTimeVal()
    : Seconds(0)
    , uSeconds(0)
    , Sign(0)
{
    // If the clock cannot be read, all three fields stay 0.
    timespec now {};
    if (clock_gettime(CLOCK_REALTIME, &now) == 0) {
        Seconds = uint32_t(now.tv_sec);
        // 123456789 ns becomes 123 ms and is stored as 123000.
        uSeconds = uint32_t(now.tv_nsec / 1000000) * 1000;
    }
}

int CTimeVal::Describe(int mode, CDescFile& file)
{
    static constexpr CDescKey<CTimeVal> Keys[] = {
        DescField<&CTimeVal::Seconds>("Seconds"),
        DescField<&CTimeVal::uSeconds>("uSeconds"),
        DescField<&CTimeVal::Sign>("Sign"),
    };
    if (mode != DescRead)
        return WriteDescKeys(Keys, *this, file);
    for (;;) {
        if (!file.NextLine())
            return DescEnd;
        // These field readers cannot fail, so DescNotMine is the only answer to test; a repeated
        // keyword overwrites the earlier value.
        if (ReadDescKey(Keys, *this, file) == DescNotMine)
            return DescDone;
    }
}

int CTimeVal::ReadFrom(CDescFile& file) { return Describe(DescRead, file); }

int CTimeVal::WriteTo(const char* keyword, CDescFile& file)
{
    return file.WriteNested(keyword, [&] { return Describe(DescWrite, file); });
}
