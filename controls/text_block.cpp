#include "controls/text_block.h"

#include "describe/desc_file.h"
#include "describe/desc_keys.h"
#include "graphics/bevel.h"
#include "graphics/font.h"
#include "graphics/surface.h"

#include <cstring>

CTextBlock::CTextBlock()
{
    TypeName = StaticTypeName();
    ShowFocus = false;
    Spacing = 1;
    Justify = JustifyCentre;
}

CTextBlock::~CTextBlock() { Lines.Clear(); }

bool CTextBlock::SetText(const char* text)
{
    // Copied first: the text may be one of the lines about to go.
    CString copy;
    if (text && *text && !copy.Set(text)) {
        Lines.Clear();
        return false;
    }
    Lines.Clear();
    const char* piece = copy.GetText();
    const char* end = piece + copy.GetLength();
    CString line;
    while (piece < end) {
        const char* feed = static_cast<const char*>(std::memchr(piece, '\n', std::size_t(end - piece)));
        const char* pieceEnd = feed ? feed : end;
        // A line that cannot be stored is left out; the others still come.
        if (line.Set(piece, uint32_t(pieceEnd - piece)))
            Lines.Append(line.GetText());
        piece = feed ? feed + 1 : end;
    }
    NeedsRedraw = true;
    return true;
}

void CTextBlock::SetJustify(int32_t justify)
{
    if (justify == Justify)
        return;
    Justify = justify;
    NeedsRedraw = true;
}

void CTextBlock::SetSpacing(uint16_t spacing)
{
    if (spacing == Spacing)
        return;
    Spacing = spacing;
    NeedsRedraw = true;
}

int32_t CTextBlock::FirstLineTop(int32_t advance) const
{
    const int64_t used = int64_t(advance) * Lines.GetCount();
    if (used >= Height)
        return Y; // the lines do not fit: they start at the top and run past the bottom
    return int32_t(Y) + int32_t((Height - used) / 2) + Spacing / 2;
}

int32_t CTextBlock::LineLeft(int32_t lineWidth) const
{
    switch (Justify) {
    case JustifyCentre:
        return int32_t(X) + (int32_t(Width) - lineWidth) / 2; // a wider line starts left of X
    case JustifyRight:
        return int32_t(X) + Width - lineWidth;
    default:
        return X;
    }
}

bool CTextBlock::Draw()
{
    CSurface* surface = GetSurface();
    if (!CurrentBevel || !surface)
        return CObject::Draw(); // reports what is missing

    surface->SetColor(CurrentBevel->Face());
    surface->FillRect(X, Y, Width, Height);
    CObject::Draw();

    // Lines are measured and drawn in the same font: the block's own, else
    // the surface's. An own font is current only while the lines are drawn.
    CFont* previousFont = surface->CurrentFont();
    CFont* font = GetFont();
    surface->SetFont(font);
    const int32_t advance = uint16_t(font->LineHeight() + Spacing);
    int32_t top = FirstLineTop(advance);
    surface->SetColor(CurrentBevel->Dark());
    for (uint32_t i = 0; i < Lines.GetCount(); ++i) {
        const char* line = Lines.GetAt(i);
        surface->DrawString(LineLeft(font->StringWidth(line)), top, line);
        top += advance;
    }
    surface->SetFont(previousFont);

    NeedsRedraw = false;
    return true;
}

bool CTextBlock::Focus(int) { return false; }

int CTextBlock::Describe(int mode, CDescFile& file)
{
    static constexpr CDescKey<CTextBlock> Keys[] = {
        DescField<&CTextBlock::Lines>("TextLines"), DescField<&CTextBlock::Spacing>("TextSpacing"),
        DescField<&CTextBlock::Justify>("TextJustify"), // signed 32-bit, as the field
    };
    const auto base = [&](int baseMode) { return CObject::Describe(baseMode, file); };
    switch (mode) {
    case DescRead:
    case DescWrite:
        return DescribeKeys(Keys, *this, mode, file, base);
    case DescReadValue: {
        if (!IsOwnValueLine(file))
            return DescNotMine;
        CString text;
        const int code = file.ReadString(text);
        if (code == DescFailed || !SetText(text.GetText()))
            return DescFailed;
        return code;
    }
    default:
        return DescDone;
    }
}
