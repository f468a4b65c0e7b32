#pragma once

#include "graphics/colors.h"

#include <cstdint>

// The one 256-entry palette that every surface shares. It gives the
// standard colours and the colours of loaded images a place on palette-based
// displays; entries are shared by reference count, so similar image colours
// reuse one entry. This platform's display is true colour, so nothing is
// drawn through the palette: it is bookkeeping with its rules intact, and
// its platform palette is the 256-entry table it would hand to the display.
//
// A fresh palette holds the 20 colours the platform reserves (entries 0 to
// 19, each counted once) and nothing else. The number of entries in use is
// one more than the highest entry ever taken; freeing the highest entry
// lowers it by exactly one, even when entries below are free too. Entries at
// or above that number always have a count of 0.
class CPalette {
public:
    static constexpr uint16_t EntryCount = 256;
    static constexpr uint16_t ReservedCount = 20;
    // Platform-palette flag of every entry but the reserved ones: the
    // display must not merge it with a system colour.
    static constexpr uint8_t NoCollapse = 0x04;

    struct PlatformEntry {
        RgbColor color;
        uint8_t flags = 0;
    };

    CPalette();
    ~CPalette();
    CPalette(const CPalette&) = delete;
    CPalette& operator=(const CPalette&) = delete;

    // The program's palette, built on first use and destroyed at exit. Until
    // its platform palette exists each call adds the Light colour
    // (224, 224, 224) and makes the platform palette; since that always
    // succeeds here, the Light colour sits at entry 20, counted once.
    static CPalette& SharedPalette();

    // The nearest counted entry in use (smallest sum of squared channel
    // differences, the first of equal ones) is counted once more when it
    // lies within the tolerance on every channel; otherwise AddColor.
    bool FindOrAddColor(uint8_t red, uint8_t green, uint8_t blue, int32_t toleranceRed,
        int32_t toleranceGreen, int32_t toleranceBlue);
    // Counts an entry that holds exactly the colour, else stores it in the
    // lowest free entry. False, with nothing reported, when all 256 are taken.
    bool AddColor(uint8_t red, uint8_t green, uint8_t blue);
    // Takes one count from the first counted entry holding exactly the
    // colour; false when there is none, and then nothing changes.
    bool ReleaseColor(uint8_t red, uint8_t green, uint8_t blue);
    // Builds the platform palette from the entries in use (the rest black);
    // does nothing once it exists. Always succeeds on this platform.
    bool MakePlatformPalette();
    bool HasPlatformPalette() const { return hasPlatformPalette; }
    // Drops the platform palette and returns to the fresh state.
    void Reset();

    RgbColor GetEntry(uint16_t entry) const;
    uint32_t GetCount(uint16_t entry) const { return entry < EntryCount ? count[entry] : 0; }
    uint16_t GetEntriesInUse() const { return entriesInUse; }
    // The platform palette's entry; black with no flags while there is none.
    PlatformEntry GetPlatformEntry(uint16_t entry) const;

private:
    void CountOnce(uint16_t entry);
    void SetPlatformEntry(uint16_t entry);

    uint8_t red[EntryCount] = {};
    uint8_t green[EntryCount] = {};
    uint8_t blue[EntryCount] = {};
    uint32_t count[EntryCount] = {}; // 0: the entry is free
    uint16_t entriesInUse = 0;
    bool hasPlatformPalette = false;
    PlatformEntry platformEntries[EntryCount];
};
