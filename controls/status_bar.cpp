#include "controls/status_bar.h"

#include "describe/desc_file.h"
#include "describe/desc_keys.h"
#include "foundation/report_error.h"
#include "graphics/bevel.h"
#include "graphics/font.h"
#include "graphics/surface.h"
#include "window/event.h"
#include "window/screen.h"

namespace {

constexpr int32_t BoxMargin = 4; // from the bar's edges to the boxes, and from a box to its text
constexpr int32_t BoxGap = 2; // between neighbouring boxes

} // namespace

CStatusBar::CStatusBar()
{
    TypeName = StaticTypeName();
    ShowFocus = false;
}

CStatusBar::~CStatusBar() { ClearFields(); }

bool CStatusBar::SetFieldText(int32_t index, const char* text)
{
    if (index < 0) {
        ReportError(ErrSet, "A status bar field index cannot be negative.");
        return false;
    }
    const uint32_t field = uint32_t(index);
    // Index 3 on an empty list appends four empty entries, so the final SetAt finds its slot. If
    // an Append fails, the entries added before it stay.
    while (Texts.GetCount() <= field) {
        if (!Texts.Append(""))
            return false;
    }
    NeedsRedraw = true;
    // The old reason explained the old text. Reasons may be shorter than Texts, and a field past
    // its end has nothing to clear.
    if (field < Reasons.GetCount())
        Reasons.SetAt(field, "");
    return Texts.SetAt(field, text);
}

bool CStatusBar::SetFieldReason(int32_t index, const char* reason)
{
    // A reason never creates a field, unlike a text; it is refused until the field exists.
    if (index < 0 || uint32_t(index) >= Texts.GetCount())
        return false;
    while (Reasons.GetCount() <= uint32_t(index)) {
        if (!Reasons.Append(""))
            return false;
    }
    return Reasons.SetAt(uint32_t(index), reason ? reason : "");
}

const char* CStatusBar::GetFieldReason(uint32_t index) const { return Reasons.GetAt(index); }

// Both outputs are meaningful only when the result is true. With widths 50 and 30 the first box
// starts at 4 and the second at 4 + 50 + 2 = 56.
bool CStatusBar::FieldBox(uint32_t index, int32_t& left, int32_t& width) const
{
    left = BoxMargin;
    for (uint32_t i = 0; i < Texts.GetCount(); ++i) {
        width = FieldWidth(i, left);
        if (width < 0)
            return false;
        if (i == index)
            return true;
        left += width + BoxGap;
    }
    return false;
}

std::string CStatusBar::TooltipAt(int32_t x, int32_t y) const
{
    if (!Contains(x, y))
        return std::string();
    for (uint32_t i = 0; i < Texts.GetCount(); ++i) {
        int32_t left = 0;
        int32_t width = 0;
        if (!FieldBox(i, left, width))
            break;
        // The right edge is exclusive, so the gap belongs to no field: with X 0 and a first width
        // of 50, pixels 4 to 53 hit field 0, and 54 and 55 hit nothing.
        if (x < int32_t(X) + left || x >= int32_t(X) + left + width)
            continue;
        const std::string text = Texts.GetAt(i);
        const std::string reason = i < Reasons.GetCount() ? Reasons.GetAt(i) : "";
        if (!reason.empty())
            return text + ": " + reason;
        const CFont* font = GetFont();
        // The comparison uses the inner width that Draw clips to: a box of 50 leaves 42 pixels for
        // text.
        if (font && int32_t(font->StringWidth(text.c_str())) > width - 2 * BoxMargin)
            return text;
        return std::string();
    }
    return std::string();
}

CObject* CStatusBar::HandleEvent(CEvent& event)
{
    if (event.Device == DeviceTooltip) {
        const std::string tip = TooltipAt(event.X, event.Y);
        if (CScreen* screen = GetScreen(); screen && !tip.empty())
            screen->ShowTooltip(tip.c_str());
        return nullptr;
    }
    return CObject::HandleEvent(event);
}

const char* CStatusBar::GetFieldText(uint32_t index) const { return Texts.GetAt(index); }

uint32_t CStatusBar::GetFieldCount() const { return Texts.GetCount(); }

void CStatusBar::ClearFields()
{
    Texts.Clear();
    Reasons.Clear();
    Widths.Clear();
}

bool CStatusBar::SetFieldWidth(uint32_t index, uint16_t width)
{
    while (Widths.GetCount() <= index) {
        if (!Widths.AppendValue(0))
            return false;
    }
    if (Widths.Get(index) == width)
        return true;
    NeedsRedraw = true;
    return Widths.SetAt(index, width);
}

uint16_t CStatusBar::GetFieldWidth(uint32_t index) const
{
    return index < Widths.GetCount() ? Widths.Get(index) : 0;
}

int32_t CStatusBar::FieldWidth(uint32_t index, int32_t left) const
{
    // A stored width is returned even where it runs past the bar's edge. Without one, a bar 200
    // wide with left at 56 gives 200 - 4 - 56 = 140; no room at all becomes -1, which the callers
    // test for.
    if (index < Widths.GetCount())
        return Widths.Get(index);
    const int32_t room = int32_t(Width) - BoxMargin - left;
    return room > 0 ? room : -1;
}

bool CStatusBar::Draw()
{
    CSurface* surface = GetSurface();
    if (!CurrentBevel || !surface)
        return CObject::Draw(); // reports what is missing

    surface->SetColor(CurrentBevel->Face());
    surface->FillRect(X, Y, Width, Height);

    // The text is centred on the surface's font, not on the bar's own.
    const int32_t textHeight = surface->CurrentFont()->LineHeight();
    const int32_t textTop = int32_t(Y) + (int32_t(Height) - textHeight) / 2;
    const int32_t boxHeight = int32_t(Height) - 2 * BoxMargin;

    // Boxes run on past the bar's right edge; past the surface nothing more
    // can show, so the walk stops there.
    int32_t left = BoxMargin;
    for (uint32_t i = 0; i < Texts.GetCount() && int32_t(X) + left < surface->GetWidth(); ++i) {
        const int32_t width = FieldWidth(i, left);
        if (width < 0)
            break; // a field without a width and without room; the ones after it have none either
        CurrentBevel->DrawSunken(*surface, int32_t(X) + left, int32_t(Y) + BoxMargin, width, boxHeight);
        surface->SetColor(CurrentBevel->Dark());
        // A text longer than its box ends in an ellipsis where it is cut.
        const int32_t room = width - 2 * BoxMargin;
        const std::string shown = surface->CurrentFont()->FitWithEllipsis(Texts.GetAt(i), room);
        surface->DrawStringClipped(int32_t(X) + left + BoxMargin, textTop, room, boxHeight, shown.c_str());
        left += width + BoxGap;
    }

    CObject::Draw();
    NeedsRedraw = false;
    return true;
}

bool CStatusBar::Focus(int) { return false; }

int CStatusBar::Describe(int mode, CDescFile& file)
{
    static constexpr CDescKey<CStatusBar> Keys[] = {
        DescField<&CStatusBar::Texts>("StatFields"),
        DescField<&CStatusBar::Widths>("StatWidths"),
    };
    const auto base = [&](int baseMode) { return CObject::Describe(baseMode, file); };
    switch (mode) {
    case DescRead:
    case DescWrite:
        return DescribeKeys(Keys, *this, mode, file, base);
    case DescReadValue:
        return DescNotMine; // a status bar takes no value
    default:
        return DescDone;
    }
}
