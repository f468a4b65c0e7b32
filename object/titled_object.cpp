#include "object/titled_object.h"

#include "describe/desc_file.h"
#include "describe/desc_keys.h"
#include "foundation/heap.h"
#include "foundation/report_error.h"
#include "graphics/bevel.h"
#include "graphics/colors.h"
#include "graphics/font.h"
#include "graphics/surface.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// List coordinates are single bytes: objects wider or higher than 511 pixels
// get their centre at the last coordinate a byte can hold.
uint8_t CoordinateByte(int32_t value) { return uint8_t(std::clamp<int32_t>(value, 0, 255)); }

// Appends the command bytes of one text command: code, x, y, the first
// `count` bytes of the text, NUL.
uint8_t* PutText(uint8_t* at, uint8_t code, uint8_t x, uint8_t y, const char* text, uint32_t count)
{
    *at++ = code;
    *at++ = x;
    *at++ = y;
    std::memcpy(at, text, count);
    at += count;
    *at++ = 0;
    return at;
}

uint8_t* PutColor(uint8_t* at, uint16_t colorNumber)
{
    *at++ = GrobColor;
    *at++ = uint8_t(StandardColorIndex(colorNumber));
    return at;
}

} // namespace

bool CTitledObject::Draw()
{
    CSurface* surface = GetSurface();
    const bool ownFont = Font && surface;
    if (surface) {
        if (ownFont)
            surface->SetFont(Font);
        if (Scaled)
            FaceList.DrawScaled(*surface, X + 4, Y + 4, Width - 9, Height - 9);
        else
            FaceList.DrawAt(*surface, X, Y);
    }
    const bool drawn = CObject::Draw();
    if (ownFont)
        surface->SetFont(nullptr);
    NeedsRedraw = false;
    return drawn;
}

bool CTitledObject::Attach(CScreen* owner)
{
    if (!CObject::Attach(owner))
        return false;
    return SetTitle(Title.GetText());
}

int CTitledObject::Describe(int mode, CDescFile& file)
{
    static constexpr CDescKey<CTitledObject> Keys[] = {
        DescField<&CTitledObject::Title>("Title"),
    };
    const auto base = [&](int baseMode) { return CObject::Describe(baseMode, file); };
    return DescribeKeysWithoutValue(Keys, *this, mode, file, base);
}

bool CTitledObject::Focus(int) { return false; }

bool CTitledObject::SetTitle(const char* text)
{
    return StoreTitle(text) && BuildTitleFace(TitleLook::Centred, 0);
}

bool CTitledObject::SetTitleDisabled(const char* text)
{
    return StoreTitle(text) && BuildTitleFace(TitleLook::Embossed, 0);
}

bool CTitledObject::SetTitleAt(const char* text, uint16_t colorNumber)
{
    return StoreTitle(text) && BuildTitleFace(TitleLook::Corner, colorNumber);
}

bool CTitledObject::SetTitleLeft(const char* text)
{
    const uint16_t dark = CurrentBevel ? CurrentBevel->Dark() : CBevel::DefaultDark;
    return SetTitleAt(text, dark);
}

bool CTitledObject::SetFaceList(const uint8_t* commands, uint32_t size)
{
    return FaceList.Set(commands, size, GetSurface());
}

// Stores the text only when it differs, so that rebuilding the face with the
// current title (as Attach does) copies nothing.
bool CTitledObject::StoreTitle(const char* text)
{
    if (!text)
        text = "";
    if (std::strcmp(text, Title.GetText()) == 0)
        return true;
    // A failed Set leaves a string empty, so the new text is made apart and
    // the old title stays when that fails.
    CString stored;
    if (!stored.Set(text))
        return false;
    Title.Swap(stored);
    return true;
}

bool CTitledObject::BuildTitleFace(TitleLook look, uint16_t colorNumber)
{
    // Measure and build with the object's own font when it has one.
    CSurface* surface = GetSurface();
    const bool ownFont = Font && surface;
    if (ownFont)
        surface->SetFont(Font);

    // Only what fits into Width - 2 pixels is shown, a cut title ending in
    // an ellipsis; without any font nothing can be measured, so none is
    // known to fit.
    const CFont* font = GetFont();
    const std::string shown
        = font ? font->FitWithEllipsis(Title.GetText(), int32_t(Width) - 2) : std::string();
    const char* text = shown.c_str();
    const uint32_t count = uint32_t(shown.size());

    const uint8_t cx = CoordinateByte((int32_t(Width) + 1) / 2);
    const uint8_t cy = CoordinateByte((int32_t(Height) + 1) / 2);
    const uint8_t shadowX = CoordinateByte((int32_t(Width) + 1) / 2 - 1);
    const uint8_t shadowY = CoordinateByte((int32_t(Height) + 1) / 2 - 1);
    const CBevel bevel = CurrentBevel ? *CurrentBevel : CBevel();

    // Colour (2) + text command (4 + count) per text, and the end command.
    const std::size_t texts = look == TitleLook::Embossed ? 2 : 1;
    const std::size_t size = texts * (6 + std::size_t(count)) + 1;
    auto* commands = static_cast<uint8_t*>(HeapAllocate(size));
    bool built = false;
    if (!commands) {
        FaceList.Clear();
        ReportError(ErrSet, "Insufficient memory in Grob.\n\n");
    } else {
        uint8_t* at = commands;
        switch (look) {
        case TitleLook::Centred:
            at = PutColor(at, 0);
            at = PutText(at, GrobCenteredText, cx, cy, text, count);
            break;
        case TitleLook::Embossed:
            at = PutColor(at, bevel.Highlight());
            at = PutText(at, GrobCenteredText, cx, cy, text, count);
            at = PutColor(at, bevel.Shadow());
            at = PutText(at, GrobCenteredText, shadowX, shadowY, text, count);
            break;
        case TitleLook::Corner:
            at = PutColor(at, colorNumber);
            at = PutText(at, GrobText, 0, 0, text, count);
            break;
        }
        *at = GrobEnd;
        built = FaceList.Set(commands, uint32_t(size), surface);
        HeapRelease(commands);
    }

    if (ownFont)
        surface->SetFont(nullptr);
    return built;
}
