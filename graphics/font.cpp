#include "graphics/font.h"

#include "foundation/report_error.h"
#include "foundation/utf8.h"
#include "platform/display.h"
#include "platform/font_backend.h"

#include <algorithm>
#include <cstring>

namespace {

const char* NoMeasuringContext = "Could not create font's DC.";

uint16_t ToWidth16(int64_t width)
{
    // A text too wide for 16 bits measures as the widest width rather than
    // wrapping to a narrow one that would seem to fit.
    return static_cast<uint16_t>(std::clamp<int64_t>(width, 0, UINT16_MAX));
}

// Takes the run of characters at `at` and applies the style codes that follow
// it to `working`; answers where the next run starts.
const char* TakeRun(const char* at, uint32_t& runLength, CFontDesc& working)
{
    const char* end = at;
    while (*end && !IsStyleCode(*end))
        ++end;
    runLength = static_cast<uint32_t>(end - at);
    for (; IsStyleCode(*end); ++end)
        working.ApplyStyleCode(static_cast<uint8_t>(*end));
    return end;
}

// The byte offset of character number `index`, counted from the start.
uint32_t CharOffset(const char* text, uint32_t length, uint32_t index)
{
    uint32_t at = 0;
    for (uint32_t k = 0; k < index && at < length; ++k)
        at += static_cast<uint32_t>(Utf8Decode(text, length, at).length);
    return at;
}

} // namespace

bool HasStyleCode(const char* text)
{
    for (const char* at = text; at && *at; ++at)
        if (IsStyleCode(*at))
            return true;
    return false;
}

CFontDesc::CFontDesc() { Face.Set(DefaultFace); }

void CFontDesc::SetDefaults()
{
    Face.Set(DefaultFace);
    Width = 0;
    Height = DefaultHeight;
    Bold = Underline = Italic = 0;
}

bool CFontDesc::CopyTo(CFontDesc& other) const
{
    other.Width = Width;
    other.Height = Height;
    other.Bold = Bold;
    other.Underline = Underline;
    other.Italic = Italic;
    return other.Face.Set(Face.GetText());
}

void CFontDesc::ApplyStyleCode(uint8_t code)
{
    switch (code) {
    case 1:
        Bold = !Bold;
        break;
    case 2:
        Underline = !Underline;
        break;
    case 3:
        Italic = !Italic;
        break;
    default:
        break;
    }
}

CFont::CFont()
{
    CFontDesc defaults;
    Create(defaults);
}

CFont::~CFont() { Release(); }

// The platform face belongs to the face cache, so releasing only forgets it.
void CFont::Release()
{
    Face = nullptr;
    Desc.SetDefaults();
}

bool CFont::Create(const CFontDesc& desc)
{
    return Create(desc, desc.Width, desc.Height, desc.Bold, desc.Underline, desc.Italic);
}

bool CFont::Create(
    const CFontDesc& desc, uint16_t width, uint16_t height, bool bold, bool underline, bool italic)
{
    // The face is read before releasing: desc may be this font's own.
    CString face;
    bool haveFace = face.Set(desc.Face.GetText());
    Release();
    if (!haveFace)
        return false;

    // GDI's Arial cell is 5/4 of the height that layouts were written for.
    bool isArial = std::strcmp(face.GetText(), "Arial") == 0;
    FontFaceRequest request;
    request.faceName = face.GetText();
    request.cellHeight = isArial ? height * 5 / 4 : height;
    request.averageWidth = width;
    request.bold = bold;
    request.italic = italic;
    request.scale = DisplayScale();
    if (!FontBackendStart()) {
        ReportError(ErrSet, NoMeasuringContext);
        return false;
    }
    FontFace* made = FontOpenFace(request);
    if (!made)
        return false;
    if (!Desc.Face.Set(face.GetText())) {
        Release();
        return false;
    }
    Face = made;
    Desc.Width = width;
    Desc.Height = height;
    Desc.Bold = bold;
    Desc.Underline = underline;
    Desc.Italic = italic;
    return true;
}

bool CFont::GetDesc(CFontDesc& out) const { return Desc.CopyTo(out); }

int32_t CFont::RunWidth(const char* text, uint32_t count) const
{
    if (!Face)
        return UnmadeSize;
    return FontTextWidth(Face, text, text ? count : 0);
}

uint16_t CFont::TextWidth(const char* text, uint32_t count) const { return ToWidth16(RunWidth(text, count)); }

uint16_t CFont::CharWidth(char c) const { return ToWidth16(RunWidth(&c, 1)); }

uint16_t CFont::LineHeight() const
{
    if (!Face)
        return UnmadeSize;
    return static_cast<uint16_t>(FontGetMetrics(Face).cellHeight);
}

// Measured run by run in a temporary font re-made after each group of codes;
// when that font cannot be made the codes are measured as characters.
int32_t CFont::StyledWidth(const char* text) const
{
    if (!text)
        text = "";
    uint32_t length = static_cast<uint32_t>(std::strlen(text));
    if (!HasStyleCode(text))
        return RunWidth(text, length);

    CFontDesc working;
    CFont temporary { Unmade {} };
    if (!Desc.CopyTo(working) || !temporary.Create(working))
        return RunWidth(text, length);
    int64_t sum = 0;
    for (const char* at = text; *at;) {
        uint32_t runLength = 0;
        const char* next = TakeRun(at, runLength, working);
        sum += temporary.RunWidth(at, runLength);
        if (*next && !temporary.Create(working))
            return RunWidth(text, length);
        at = next;
    }
    return static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
}

uint16_t CFont::StringWidth(const char* text) const { return ToWidth16(StyledWidth(text)); }

// Binary search for the largest start of a tail that is at least as wide as
// the part of the text that does not fit: everything before it fits. The
// starts tried are character starts, so a UTF-8 character is never cut.
uint32_t CFont::FitChars(const char* text, int32_t maxWidth) const
{
    if (!text)
        text = "";
    uint32_t length = static_cast<uint32_t>(std::strlen(text));
    int64_t total = StyledWidth(text);
    if (total <= maxWidth)
        return length;

    int64_t excess = total - maxWidth;
    uint32_t low = 0;
    uint32_t high = static_cast<uint32_t>(Utf8CharCount(text, length));
    while (low < high) {
        uint32_t mid = low + (high - low + 1) / 2;
        int64_t tail = StyledWidth(text + CharOffset(text, length, mid));
        if (tail == excess)
            low = high = mid;
        else if (tail > excess)
            low = mid;
        else
            high = mid - 1;
    }
    return CharOffset(text, length, low);
}

std::string CFont::FitWithEllipsis(const char* text, int32_t maxWidth) const
{
    static constexpr const char* Ellipsis = "\xE2\x80\xA6";
    if (!text)
        text = "";
    const std::size_t length = std::strlen(text);
    if (FitChars(text, maxWidth) == length)
        return text;
    const int32_t ellipsisWidth = StringWidth(Ellipsis);
    if (ellipsisWidth > maxWidth)
        return std::string();
    const uint32_t kept = FitChars(text, maxWidth - ellipsisWidth);
    return std::string(text, kept) + Ellipsis;
}

int32_t CFont::DrawRun(const PixelBuffer& target, const PixelRect& clip, int32_t x, int32_t y,
    const char* text, uint32_t count, uint32_t rgb) const
{
    if (!Face)
        return UnmadeSize;
    return FontDrawText(Face, target, clip, x, y, text, text ? count : 0, rgb, Desc.Underline != 0);
}

bool CFont::DrawString(const PixelBuffer& target, const PixelRect& clip, int32_t x, int32_t y,
    const char* text, uint32_t rgb) const
{
    if (!text)
        text = "";
    if (!HasStyleCode(text)) {
        DrawRun(target, clip, x, y, text, static_cast<uint32_t>(std::strlen(text)), rgb);
        return true;
    }

    CFontDesc working;
    if (!Desc.CopyTo(working))
        return false;
    CFont temporary { Unmade {} };
    const CFont* runFont = this;
    int64_t advance = 0;
    for (const char* at = text; *at;) {
        uint32_t runLength = 0;
        const char* next = TakeRun(at, runLength, working);
        if (runLength > 0) {
            int64_t runX = std::clamp<int64_t>(x + advance, INT32_MIN, INT32_MAX);
            advance += runFont->DrawRun(target, clip, static_cast<int32_t>(runX), y, at, runLength, rgb);
        }
        if (*next) {
            if (!temporary.Create(working))
                return false;
            runFont = &temporary;
        }
        at = next;
    }
    return true;
}

FontFace* CFont::SelectInto(FontFace*& selected) const
{
    FontFace* before = selected;
    selected = Face;
    return before;
}
