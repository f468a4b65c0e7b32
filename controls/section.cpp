#include "controls/section.h"

#include "describe/desc_file.h"
#include "describe/desc_keys.h"
#include "graphics/bevel.h"
#include "graphics/font.h"
#include "graphics/surface.h"

#include <cstring>

CSection::CSection()
{
    TypeName = StaticTypeName();
    ShowFocus = false;
}

CSection::~CSection() = default;

bool CSection::Place(CScreen* owner, const char* caption, int16_t x, int16_t y, int16_t width, int16_t height)
{
    const bool placed = CObject::Place(owner, x, y, width, height);
    return SetSecTitle(caption) && placed;
}

bool CSection::SetSecTitle(const char* caption)
{
    if (!caption)
        caption = "";
    if (std::strcmp(caption, SecTitle.GetText()) == 0)
        return true;
    NeedsRedraw = true;
    return SecTitle.Set(caption);
}

bool CSection::Attach(CScreen* owner) { return Place(owner, SecTitle.GetText(), X, Y, Width, Height); }

bool CSection::Focus(int) { return false; }

bool CSection::Draw()
{
    CSurface* surface = GetSurface();
    if (!CurrentBevel || !surface)
        return CObject::Draw(); // reports what is missing, draws nothing
    // A two-pixel groove: sunken edges on the box, raised ones inside them.
    CurrentBevel->DrawSunken(*surface, X, Y, Width, Height);
    CurrentBevel->DrawRaised(
        *surface, int32_t(X) + 1, int32_t(Y) + 1, int32_t(Width) - 2, int32_t(Height) - 2);
    if (SecTitle.GetLength() != 0)
        DrawCaption(*surface);
    NeedsRedraw = false;
    return true;
}

void CSection::DrawCaption(CSurface& surface) const
{
    const CFont* font = surface.CurrentFont();
    const int32_t lineHeight = font->LineHeight();
    const int32_t x = int32_t(X) + CaptionIndent;
    const int32_t top = int32_t(Y) - lineHeight / 2;
    // The band interrupts the groove behind the caption.
    surface.SetColor(CurrentBevel->Face());
    surface.FillRect(x, top, font->StringWidth(SecTitle.GetText()), lineHeight);
    surface.SetColor(CurrentBevel->Dark());
    surface.DrawString(x, top, SecTitle.GetText());
}

int CSection::Describe(int mode, CDescFile& file)
{
    static constexpr CDescKey<CSection> Keys[] = {
        DescField<&CSection::SecTitle>("SecTitle"),
    };
    const auto base = [&](int baseMode) { return CObject::Describe(baseMode, file); };
    return DescribeKeysWithoutValue(Keys, *this, mode, file, base);
}
