#pragma once

// Pixel checks for the surface, palette and bevel tests: a surface is filled
// with a paper colour that no colour number draws, drawn on, and then every
// pixel is compared with a rule. A failing surface is written as a PNG into
// the build directory for a person to look at.

#include "graphics/surface.h"
#include "tests/platform/guarded_canvas.h"
#include "tests/support/png_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace surface_checks {

constexpr uint32_t Paper = 0x00123456;

inline void FillPaper(CSurface& surface, uint32_t paper = Paper)
{
    const PixelBuffer& pixels = surface.GetPixels();
    for (int32_t y = 0; y < pixels.height; ++y)
        for (int32_t x = 0; x < pixels.width; ++x)
            pixels.Row(y)[x] = paper;
}

// An off-screen surface of the size, all paper.
inline bool MakePaper(CSurface& surface, uint16_t width, uint16_t height)
{
    if (!surface.CreateOffscreen(width, height, 8))
        return false;
    FillPaper(surface);
    return true;
}

inline uint32_t At(const CSurface& surface, int32_t x, int32_t y) { return surface.GetPixels().Row(y)[x]; }

inline std::string Hex(uint32_t value)
{
    std::ostringstream out;
    out << "0x" << std::hex << value;
    return out.str();
}

inline void DumpPng(const PixelBuffer& pixels, const std::string& name)
{
    WritePng(std::string(TOBRIN_BINARY_DIR) + "/" + name + ".png", pixels);
}

// Every pixel of the surface against expected(x, y); names up to eight
// mismatches and dumps the surface when there is any.
inline ::testing::AssertionResult PixelsFollow(const CSurface& surface,
    const std::function<uint32_t(int32_t, int32_t)>& expected, const std::string& name)
{
    const PixelBuffer& pixels = surface.GetPixels();
    std::ostringstream report;
    int mismatches = 0;
    for (int32_t y = 0; y < pixels.height; ++y)
        for (int32_t x = 0; x < pixels.width; ++x) {
            const uint32_t want = expected(x, y);
            const uint32_t have = pixels.Row(y)[x];
            if (want == have)
                continue;
            if (++mismatches <= 8)
                report << " (" << x << "," << y << ") is " << Hex(have) << ", expected " << Hex(want) << ";";
        }
    if (mismatches == 0)
        return ::testing::AssertionSuccess();
    DumpPng(pixels, name);
    return ::testing::AssertionFailure() << name << ": " << mismatches << " pixels differ:" << report.str()
                                         << " (see " << name << ".png in the build directory)";
}

// The same surface compared with another of equal size, pixel for pixel.
inline ::testing::AssertionResult SamePixels(
    const CSurface& surface, const CSurface& reference, const std::string& name)
{
    if (surface.GetPixels().width != reference.GetPixels().width
        || surface.GetPixels().height != reference.GetPixels().height)
        return ::testing::AssertionFailure() << name << ": sizes differ";
    if (auto result = PixelsFollow(
            surface, [&](int32_t x, int32_t y) { return At(reference, x, y); }, name);
        !result) {
        DumpPng(reference.GetPixels(), name + "-reference");
        return result;
    }
    return ::testing::AssertionSuccess();
}

// A picture of the expected pixels, one string per row; each character
// names a colour through the legend.
struct Legend {
    char letter;
    uint32_t color;
};

inline std::function<uint32_t(int32_t, int32_t)> Picture(
    const std::vector<std::string>& rows, const std::vector<Legend>& legend)
{
    return [rows, legend](int32_t x, int32_t y) -> uint32_t {
        const char letter = rows.at(std::size_t(y)).at(std::size_t(x));
        for (const Legend& entry : legend)
            if (entry.letter == letter)
                return entry.color;
        return Paper;
    };
}

// The smallest box holding every pixel that is not paper; w 0 when none.
inline PixelRect InkBounds(const CSurface& surface, uint32_t paper = Paper)
{
    return BoundsOfChange(surface.GetPixels(), paper);
}

} // namespace surface_checks
