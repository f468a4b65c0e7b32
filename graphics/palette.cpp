/*
 * Keeps a table of 256 colours with a use count for each and, once asked for, a copy of it in the
 * platform's form. A request goes from the nearest match in FindOrAddColor to the exact match or
 * free entry in AddColor, and ReleaseColor takes one count back. A count of 0 is what marks an
 * entry as free; its old colour stays in the channel arrays, so the searches test the count first.
 * MakePlatformPalette copies the table one time, and from then on AddColor carries newly taken
 * entries over itself.
 */
#include "graphics/palette.h"

#include <cstdlib>

namespace {

// The colours the platform keeps for itself, in its order.
constexpr RgbColor ReservedColors[CPalette::ReservedCount] = {
    { 0, 0, 0 },
    { 128, 0, 0 },
    { 0, 128, 0 },
    { 128, 128, 0 },
    { 0, 0, 128 },
    { 128, 0, 128 },
    { 0, 128, 128 },
    { 192, 192, 192 },
    { 192, 220, 192 },
    { 166, 202, 240 },
    { 255, 251, 240 },
    { 160, 160, 164 },
    { 128, 128, 128 },
    { 255, 0, 0 },
    { 0, 255, 0 },
    { 255, 255, 0 },
    { 0, 0, 255 },
    { 255, 0, 255 },
    { 0, 255, 255 },
    { 255, 255, 255 },
};

constexpr RgbColor LightColor = { 224, 224, 224 };

} // namespace

CPalette::CPalette() { Reset(); }

CPalette::~CPalette() { Reset(); }

CPalette& CPalette::SharedPalette()
{
    static CPalette shared;
    // MakePlatformPalette sets the flag and answers true, so the body runs once and later calls go
    // straight to the return, unless Reset has cleared the flag in between.
    while (!shared.HasPlatformPalette()) {
        shared.AddColor(LightColor.red, LightColor.green, LightColor.blue);
        if (!shared.MakePlatformPalette())
            break;
    }
    return shared;
}

void CPalette::Reset()
{
    for (uint16_t entry = 0; entry < EntryCount; ++entry) {
        const bool isReserved = entry < ReservedCount;
        red[entry] = isReserved ? ReservedColors[entry].red : 0;
        green[entry] = isReserved ? ReservedColors[entry].green : 0;
        blue[entry] = isReserved ? ReservedColors[entry].blue : 0;
        count[entry] = isReserved ? 1 : 0;
        platformEntries[entry] = {};
    }
    entriesInUse = ReservedCount;
    hasPlatformPalette = false;
}

// A count that reached the top stays there: the entry is then never freed,
// rather than wrapping to 0 while its users still hold it.
void CPalette::CountOnce(uint16_t entry)
{
    if (count[entry] != UINT32_MAX)
        ++count[entry];
}

bool CPalette::FindOrAddColor(
    uint8_t r, uint8_t g, uint8_t b, int32_t toleranceRed, int32_t toleranceGreen, int32_t toleranceBlue)
{
    int32_t best = -1;
    int32_t bestDistance = 0;
    for (uint16_t entry = 0; entry < entriesInUse; ++entry) {
        if (count[entry] == 0)
            continue;
        const int32_t dr = int32_t(red[entry]) - r;
        const int32_t dg = int32_t(green[entry]) - g;
        const int32_t db = int32_t(blue[entry]) - b;
        const int32_t distance = dr * dr + dg * dg + db * db;
        if (best < 0 || distance < bestDistance) {
            best = entry;
            bestDistance = distance;
        }
    }
    if (best >= 0) {
        // Tolerance is tested on the nearest entry alone. With (100, 100, 100) wanted and a
        // tolerance of 8, an entry (110, 100, 100) at distance 100 beats (107, 107, 107) at 147,
        // fails on red by 10, and the colour goes to AddColor although the second entry would have
        // passed.
        const bool isClose = std::abs(int32_t(red[best]) - r) <= toleranceRed
            && std::abs(int32_t(green[best]) - g) <= toleranceGreen
            && std::abs(int32_t(blue[best]) - b) <= toleranceBlue;
        if (isClose) {
            CountOnce(uint16_t(best));
            return true;
        }
    }
    return AddColor(r, g, b);
}

bool CPalette::AddColor(uint8_t r, uint8_t g, uint8_t b)
{
    for (uint16_t entry = 0; entry < entriesInUse; ++entry)
        if (count[entry] != 0 && red[entry] == r && green[entry] == g && blue[entry] == b) {
            CountOnce(entry);
            return true;
        }
    for (uint16_t entry = 0; entry < EntryCount; ++entry) {
        if (count[entry] != 0)
            continue;
        red[entry] = r;
        green[entry] = g;
        blue[entry] = b;
        count[entry] = 1;
        // On a fresh palette the first new colour lands in entry 20 and this becomes 21; filling a
        // gap lower down leaves it alone.
        if (entriesInUse < entry + 1)
            entriesInUse = uint16_t(entry + 1);
        if (hasPlatformPalette)
            SetPlatformEntry(entry);
        return true;
    }
    return false;
}

bool CPalette::ReleaseColor(uint8_t r, uint8_t g, uint8_t b)
{
    for (uint16_t entry = 0; entry < entriesInUse; ++entry) {
        if (count[entry] == 0 || red[entry] != r || green[entry] != g || blue[entry] != b)
            continue;
        --count[entry];
        // With 20, 21 and 22 taken, freeing 21 leaves the number at 23 and freeing 22 then makes
        // it 22. Entry 21 stays a gap inside the range until AddColor finds it.
        if (count[entry] == 0 && entry + 1 == entriesInUse)
            --entriesInUse;
        return true;
    }
    return false;
}

void CPalette::SetPlatformEntry(uint16_t entry)
{
    platformEntries[entry].color = { red[entry], green[entry], blue[entry] };
    platformEntries[entry].flags = entry < ReservedCount ? 0 : NoCollapse;
}

bool CPalette::MakePlatformPalette()
{
    if (hasPlatformPalette)
        return true;
    for (uint16_t entry = 0; entry < EntryCount; ++entry) {
        if (entry < entriesInUse)
            SetPlatformEntry(entry);
        else
            platformEntries[entry] = {};
    }
    hasPlatformPalette = true;
    return true;
}

RgbColor CPalette::GetEntry(uint16_t entry) const
{
    if (entry >= EntryCount)
        return {};
    return { red[entry], green[entry], blue[entry] };
}

CPalette::PlatformEntry CPalette::GetPlatformEntry(uint16_t entry) const
{
    if (entry >= EntryCount || !hasPlatformPalette)
        return {};
    return platformEntries[entry];
}
