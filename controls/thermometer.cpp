/*
 * Paints a value as a share of a total, as a bar inside a box. The setters keep the fields within
 * limits and ask for a redraw only on a real change. Describe fills the fields directly, so Attach
 * sends them back through Place and its setters, while Draw relies on BarLength to cope with
 * fields not yet limited.
 */
#include "controls/thermometer.h"

#include "describe/desc_file.h"
#include "describe/desc_keys.h"
#include "graphics/bevel.h"
#include "graphics/surface.h"

#include <algorithm>

namespace {

constexpr uint16_t BarColor = 7; // bright green, 0, 255, 0
constexpr uint32_t DefaultTotal = 1;

// The bar's length along an inner side of `side` pixels: value / total of
// it, rounded down, with a total of 0 taken as 1 and a value above the
// total as full. 64-bit products: value x side may exceed 32 bits.
int32_t BarLength(uint32_t value, uint32_t total, int32_t side)
{
    // A box smaller than its insets gives a negative side, which would turn into a huge number in
    // the unsigned product below.
    if (side <= 0)
        return 0;
    const uint64_t whole = std::max<uint32_t>(total, 1);
    const uint64_t part = std::min<uint64_t>(value, whole);
    // Multiplying before dividing keeps the fraction: 3 of 8 over 50 pixels is 150 / 8, so 18.
    return int32_t(part * uint64_t(side) / whole);
}

} // namespace

CThermometer::CThermometer()
{
    TypeName = StaticTypeName();
    Value = 0;
    Total = DefaultTotal;
    Orient = Vertical;
    Outline = SunkenOutline;
    ShowFocus = false;
}

CThermometer::~CThermometer() = default;

bool CThermometer::Place(
    CScreen* owner, int16_t x, int16_t y, int16_t width, int16_t height, uint32_t value, uint32_t total)
{
    if (!CObject::Place(owner, x, y, width, height))
        return false;
    // The total goes first because SetValue limits against it: with an old total of 1, a value of
    // 50 would be kept as 1.
    SetTotal(total);
    SetValue(value);
    Outline = SunkenOutline;
    return true;
}

uint32_t CThermometer::SetValue(uint32_t value)
{
    const uint32_t kept = std::min(value, Total);
    // Compares the limited value, so going further past a full total causes no redraw.
    if (kept != Value) {
        Value = kept;
        NeedsRedraw = true;
    }
    return kept;
}

void CThermometer::SetTotal(uint32_t total)
{
    if (total == 0)
        total = DefaultTotal;
    if (total == Total)
        return;
    Total = total;
    NeedsRedraw = true;
}

void CThermometer::SetOrient(uint32_t orient)
{
    if (orient == Orient)
        return;
    Orient = orient;
    NeedsRedraw = true;
}

bool CThermometer::Attach(CScreen* owner)
{
    // Place resets Outline, so it is saved here and put back even when placing fails.
    const uint8_t outline = Outline;
    const uint32_t orient = Orient;
    const bool placed = Place(owner, X, Y, Width, Height, Value, Total);
    Outline = outline;
    SetOrient(orient);
    return placed;
}

bool CThermometer::Focus(int) { return false; }

bool CThermometer::Draw()
{
    // Must succeed before the surface and bevel are used below.
    if (!CObject::Draw())
        return false; // reported what is missing
    CSurface& surface = *GetSurface();
    const int32_t inset = CBevel::OutlineWidth(Outline) == 2 ? 2 : 1;
    const int32_t x = int32_t(X) + inset;
    const int32_t y = int32_t(Y) + inset;
    const int32_t w = int32_t(Width) - 2 * inset;
    const int32_t h = int32_t(Height) - 2 * inset;
    surface.SetColor(CurrentBevel->Shadow());
    surface.FillRect(x, y, w, h);

    surface.SetColor(BarColor);
    if (IsVertical()) {
        const int32_t bar = BarLength(Value, Total, h);
        // Anchored at the bottom: with h 50 and bar 18, the fill starts 32 pixels down.
        surface.FillRect(x, y + h - bar, w, bar);
    } else {
        surface.FillRect(x, y, BarLength(Value, Total, w), h);
    }
    NeedsRedraw = false;
    return true;
}

int CThermometer::Describe(int mode, CDescFile& file)
{
    // Read straight into the fields: Attach brings them within the limits.
    static constexpr CDescKey<CThermometer> Keys[] = {
        DescField<&CThermometer::Total>("ThermTotal"),
        DescField<&CThermometer::Value>("ThermValue"),
        DescField<&CThermometer::Orient>("ThermOrient"),
    };
    const auto base = [&](int baseMode) { return CObject::Describe(baseMode, file); };
    return DescribeKeysWithoutValue(Keys, *this, mode, file, base);
}
