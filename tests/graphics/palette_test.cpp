#include "graphics/palette.h"

#include "graphics/colors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// The platform's reserved colours, in entry order.
const Rgb Reserved[20] = {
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

bool Holds(const CPalette& palette, uint16_t entry, Rgb rgb)
{
    const RgbColor color = palette.GetEntry(entry);
    return color.red == rgb.r && color.green == rgb.g && color.blue == rgb.b;
}

// Every entry's colour and count plus the number in use, for "nothing
// changed" checks.
struct Snapshot {
    std::vector<uint32_t> words;
    explicit Snapshot(const CPalette& palette)
    {
        for (uint16_t entry = 0; entry < CPalette::EntryCount; ++entry) {
            const RgbColor color = palette.GetEntry(entry);
            words.push_back(PixelRgb(color.red, color.green, color.blue));
            words.push_back(palette.GetCount(entry));
        }
        words.push_back(palette.GetEntriesInUse());
    }
    bool operator==(const Snapshot&) const = default;
};

TEST(Palette, FreshPaletteHoldsTheTwentyReservedColoursOnly)
{
    CPalette palette;
    EXPECT_EQ(palette.GetEntriesInUse(), 20);
    EXPECT_FALSE(palette.HasPlatformPalette());
    for (uint16_t entry = 0; entry < 20; ++entry) {
        EXPECT_TRUE(Holds(palette, entry, Reserved[entry])) << "entry " << entry;
        EXPECT_EQ(palette.GetCount(entry), 1u);
    }
    for (uint16_t entry = 20; entry < 256; ++entry) {
        EXPECT_TRUE(Holds(palette, entry, { 0, 0, 0 })) << "entry " << entry;
        EXPECT_EQ(palette.GetCount(entry), 0u);
    }
}

TEST(Palette, SharedPaletteHasTheLightColourAtEntryTwentyOnce)
{
    CPalette& shared = CPalette::SharedPalette();
    EXPECT_TRUE(shared.HasPlatformPalette());
    EXPECT_GE(shared.GetEntriesInUse(), 21);
    EXPECT_TRUE(Holds(shared, 20, { 224, 224, 224 }));
    const RgbColor light = StandardColors[13];
    EXPECT_TRUE(Holds(shared, 20, { light.red, light.green, light.blue }));
    // Once the platform palette exists, further calls add nothing.
    const Snapshot before(shared);
    EXPECT_EQ(&CPalette::SharedPalette(), &shared);
    EXPECT_TRUE(Snapshot(CPalette::SharedPalette()) == before);
}

// The shared palette as the program starts: the reserved colours and Light.
void StartLikeTheSharedPalette(CPalette& palette)
{
    ASSERT_TRUE(palette.AddColor(224, 224, 224));
    ASSERT_TRUE(palette.MakePlatformPalette());
}

TEST(Palette, FindOrAddMatchesWithinToleranceElseAddsANewEntry)
{
    CPalette palette;
    StartLikeTheSharedPalette(palette);
    // Near white: entry 19 is counted twice.
    EXPECT_TRUE(palette.FindOrAddColor(250, 250, 250, 8, 8, 8));
    EXPECT_EQ(palette.GetCount(19), 2u);
    EXPECT_EQ(palette.GetEntriesInUse(), 21);
    // 12 away from the nearest grey (128): a new entry at 21.
    EXPECT_TRUE(palette.FindOrAddColor(140, 140, 140, 8, 8, 8));
    EXPECT_TRUE(Holds(palette, 21, { 140, 140, 140 }));
    EXPECT_EQ(palette.GetCount(21), 1u);
    EXPECT_EQ(palette.GetCount(12), 1u);
    EXPECT_EQ(palette.GetEntriesInUse(), 22);
}

// The tolerance holds per channel and includes its bound.
TEST(Palette, ToleranceBoundsPerChannel)
{
    struct Case {
        Rgb asked;
        int32_t tr, tg, tb;
        bool sharesGrey; // entry 12, (128, 128, 128)
    };
    const Case cases[] = {
        { { 136, 128, 128 }, 8, 8, 8, true },
        { { 137, 128, 128 }, 8, 8, 8, false },
        { { 120, 136, 120 }, 8, 8, 8, true },
        { { 128, 128, 119 }, 8, 8, 8, false },
        { { 128, 128, 119 }, 0, 0, 9, true },
        { { 129, 128, 128 }, 0, 8, 8, false },
        { { 128, 128, 128 }, 0, 0, 0, true },
    };
    for (const Case& c : cases) {
        CPalette palette;
        EXPECT_TRUE(palette.FindOrAddColor(c.asked.r, c.asked.g, c.asked.b, c.tr, c.tg, c.tb));
        EXPECT_EQ(palette.GetCount(12), c.sharesGrey ? 2u : 1u)
            << int(c.asked.r) << "," << int(c.asked.g) << "," << int(c.asked.b);
        EXPECT_EQ(palette.GetEntriesInUse(), c.sharesGrey ? 20 : 21);
    }
}

// Only the nearest entry is tried: a second one within tolerance but
// further away does not count.
TEST(Palette, OnlyTheNearestEntryIsConsideredAndTheFirstOfEqualsWins)
{
    CPalette palette;
    // (64, 0, 0) is 64 from black (entry 0) and from dark red (entry 1).
    EXPECT_TRUE(palette.FindOrAddColor(64, 0, 0, 64, 64, 64));
    EXPECT_EQ(palette.GetCount(0), 2u);
    EXPECT_EQ(palette.GetCount(1), 1u);
    // (150, 0, 0): nearest is dark red, 22 away; beyond a tolerance of 20,
    // so it is added, though nothing else is near either.
    EXPECT_TRUE(palette.FindOrAddColor(150, 0, 0, 20, 20, 20));
    EXPECT_EQ(palette.GetCount(1), 1u);
    EXPECT_TRUE(Holds(palette, 20, { 150, 0, 0 }));
}

TEST(Palette, FreedEntriesAreSkippedAndReusedLowestFirst)
{
    CPalette palette;
    ASSERT_TRUE(palette.AddColor(10, 10, 10)); // 20
    ASSERT_TRUE(palette.AddColor(20, 20, 20)); // 21
    ASSERT_TRUE(palette.AddColor(30, 30, 30)); // 22
    ASSERT_TRUE(palette.ReleaseColor(10, 10, 10));
    EXPECT_EQ(palette.GetCount(20), 0u);
    EXPECT_EQ(palette.GetEntriesInUse(), 23);
    // A freed entry is no match, even for its own colour...
    EXPECT_TRUE(palette.FindOrAddColor(11, 11, 11, 2, 2, 2));
    // ...and the lowest free entry takes the new colour; the number in use
    // stays.
    EXPECT_TRUE(Holds(palette, 20, { 11, 11, 11 }));
    EXPECT_EQ(palette.GetCount(20), 1u);
    EXPECT_EQ(palette.GetEntriesInUse(), 23);
}

TEST(Palette, AddingAnExactColourCountsItAgain)
{
    CPalette palette;
    ASSERT_TRUE(palette.AddColor(128, 0, 0));
    EXPECT_EQ(palette.GetCount(1), 2u);
    ASSERT_TRUE(palette.AddColor(5, 6, 7));
    ASSERT_TRUE(palette.AddColor(5, 6, 7));
    EXPECT_EQ(palette.GetCount(20), 2u);
    EXPECT_EQ(palette.GetEntriesInUse(), 21);
}

TEST(Palette, ReleasingAColourNoEntryHoldsChangesNothing)
{
    CPalette palette;
    ASSERT_TRUE(palette.AddColor(1, 2, 3));
    ASSERT_TRUE(palette.ReleaseColor(1, 2, 3));
    const Snapshot before(palette);
    EXPECT_FALSE(palette.ReleaseColor(9, 9, 9));
    EXPECT_FALSE(palette.ReleaseColor(1, 2, 3)); // its entry is already free
    EXPECT_TRUE(Snapshot(palette) == before);
}

TEST(Palette, ReleasingTheHighestEntryLowersTheNumberInUseByOne)
{
    CPalette palette;
    ASSERT_TRUE(palette.AddColor(10, 0, 0)); // 20
    ASSERT_TRUE(palette.AddColor(20, 0, 0)); // 21
    ASSERT_TRUE(palette.AddColor(30, 0, 0)); // 22
    ASSERT_TRUE(palette.AddColor(30, 0, 0)); // 22 counted twice
    ASSERT_TRUE(palette.ReleaseColor(20, 0, 0));
    EXPECT_EQ(palette.GetEntriesInUse(), 23); // not the highest
    ASSERT_TRUE(palette.ReleaseColor(30, 0, 0));
    EXPECT_EQ(palette.GetEntriesInUse(), 23); // still counted once
    ASSERT_TRUE(palette.ReleaseColor(30, 0, 0));
    EXPECT_EQ(palette.GetEntriesInUse(), 22); // one lower, though 21 is free too
    EXPECT_EQ(palette.GetCount(20), 1u);
}

TEST(Palette, ReleaseTouchesOnlyTheFirstEntryHoldingTheColour)
{
    CPalette palette;
    // White is reserved at 19; a second white can only come from a freed
    // entry being refilled after 19 was freed.
    ASSERT_TRUE(palette.ReleaseColor(255, 255, 255));
    ASSERT_TRUE(palette.AddColor(1, 1, 1)); // takes 19, the lowest free
    EXPECT_TRUE(Holds(palette, 19, { 1, 1, 1 }));
    ASSERT_TRUE(palette.AddColor(255, 255, 255)); // 20
    ASSERT_TRUE(palette.AddColor(1, 1, 1)); // 19 again
    ASSERT_TRUE(palette.ReleaseColor(1, 1, 1));
    EXPECT_EQ(palette.GetCount(19), 1u);
    EXPECT_EQ(palette.GetCount(20), 1u);
}

TEST(Palette, AFullPaletteRefusesNewColoursSilently)
{
    CPalette palette;
    for (uint32_t i = 0; i < 236; ++i)
        ASSERT_TRUE(palette.AddColor(uint8_t(i), 7, 77)) << i;
    EXPECT_EQ(palette.GetEntriesInUse(), 256);
    const Snapshot before(palette);
    EXPECT_FALSE(palette.AddColor(3, 3, 3));
    EXPECT_FALSE(palette.FindOrAddColor(3, 3, 3, 0, 0, 0));
    EXPECT_TRUE(Snapshot(palette) == before);
    // A near colour still finds its entry, and an exact one is counted.
    EXPECT_TRUE(palette.FindOrAddColor(4, 8, 78, 2, 2, 2));
    EXPECT_TRUE(palette.AddColor(235, 7, 77));
    EXPECT_EQ(palette.GetCount(255), 2u);
    // Freeing one makes room again.
    ASSERT_TRUE(palette.ReleaseColor(100, 7, 77));
    EXPECT_TRUE(palette.AddColor(3, 3, 3));
    EXPECT_TRUE(Holds(palette, 120, { 3, 3, 3 }));
}

TEST(Palette, PlatformPaletteMirrorsTheEntriesInUse)
{
    CPalette palette;
    ASSERT_TRUE(palette.AddColor(50, 60, 70)); // 20
    EXPECT_EQ(palette.GetPlatformEntry(20).color.red, 0); // none made yet
    ASSERT_TRUE(palette.MakePlatformPalette());
    ASSERT_TRUE(palette.HasPlatformPalette());
    for (uint16_t entry = 0; entry < 256; ++entry) {
        const CPalette::PlatformEntry made = palette.GetPlatformEntry(entry);
        const RgbColor expected = entry <= 20 ? palette.GetEntry(entry) : RgbColor {};
        EXPECT_EQ(PixelRgb(made.color.red, made.color.green, made.color.blue),
            PixelRgb(expected.red, expected.green, expected.blue))
            << "entry " << entry;
        EXPECT_EQ(made.flags, entry == 20 ? CPalette::NoCollapse : 0) << "entry " << entry;
    }
    // A colour added later is set in the platform palette at once.
    ASSERT_TRUE(palette.AddColor(80, 90, 100)); // 21
    EXPECT_EQ(palette.GetPlatformEntry(21).color.blue, 100);
    EXPECT_EQ(palette.GetPlatformEntry(21).flags, CPalette::NoCollapse);
    // Making it again changes nothing.
    EXPECT_TRUE(palette.MakePlatformPalette());
    EXPECT_EQ(palette.GetPlatformEntry(21).color.green, 90);

    palette.Reset();
    EXPECT_FALSE(palette.HasPlatformPalette());
    EXPECT_EQ(palette.GetEntriesInUse(), 20);
    EXPECT_EQ(palette.GetCount(20), 0u);
}

} // namespace
