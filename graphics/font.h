#pragma once

#include "foundation/cstring.h"
#include "platform/pixel_buffer.h"

#include <cstdint>
#include <string>

struct FontFace;

// What a font is made from. Height is in pixels before the face correction
// that CFont::Create applies; width is the average character width, 0 to
// let the platform choose. The style fields are bytes used as bools.
class CFontDesc {
public:
    static constexpr const char* DefaultFace = "Arial";
    static constexpr uint16_t DefaultHeight = 12;

    CFontDesc();
    CFontDesc(const CFontDesc&) = delete;
    CFontDesc& operator=(const CFontDesc&) = delete;

    void SetDefaults();
    // Fails only when the face text cannot be copied.
    bool CopyTo(CFontDesc& other) const;
    // 1 toggles bold, 2 underline, 3 italic; any other code changes nothing.
    void ApplyStyleCode(uint8_t code);

    CString Face;
    uint16_t Width = 0;
    uint16_t Height = DefaultHeight;
    uint8_t Bold = 0;
    uint8_t Underline = 0;
    uint8_t Italic = 0;
};

// Bytes 1 to 31 inside a drawn or measured text are style codes, not
// characters; 1, 2 and 3 toggle bold, underline and italic.
constexpr bool IsStyleCode(char byte) { return byte >= 1 && byte <= 31; }

bool HasStyleCode(const char* text);

// A platform font made from a CFontDesc. It measures without any window or
// surface, and draws runs of text into pixel buffers for the surfaces. Text
// is UTF-8 (foundation/utf8.h): a multi-byte character is one character.
// Sizes and widths are description units; the face is opened at the
// display's scale (platform/display.h), so drawing places and advances in
// the buffer's pixels, that many to a unit.
class CFont {
public:
    // Every text measures this wide and high while the font is not made.
    static constexpr uint16_t UnmadeSize = 8;

    CFont(); // made with the default description
    ~CFont();
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    bool Create(const CFontDesc& desc);
    bool Create(
        const CFontDesc& desc, uint16_t width, uint16_t height, bool bold, bool underline, bool italic);
    bool GetDesc(CFontDesc& out) const;
    bool IsMade() const { return Face != nullptr; }

    // Width of the first `count` bytes as one run, style codes included as
    // characters.
    uint16_t TextWidth(const char* text, uint32_t count) const;
    uint16_t CharWidth(char c) const;
    // Width of a zero-terminated text with its style codes applied, run by run.
    uint16_t StringWidth(const char* text) const;
    // The cell height: for "Arial" 5/4 of the description's height.
    uint16_t LineHeight() const;
    // How many leading bytes of the text fit into maxWidth pixels; never a
    // count that ends inside a UTF-8 character.
    uint32_t FitChars(const char* text, int32_t maxWidth) const;
    // The text as it shows in maxWidth pixels: whole when it fits, else the
    // leading characters that fit with an ellipsis ("\u2026") after them,
    // or the empty text when not even the ellipsis fits. Style codes count
    // as FitChars counts them.
    std::string FitWithEllipsis(const char* text, int32_t maxWidth) const;

    // Draws `count` bytes as one run in this font (no style codes are read),
    // its cell's top-left corner at the pixel (x, y), in the colour rgb
    // (0x00RRGGBB), over the pixels already there; only pixels inside clip
    // change. Answers the pixels advanced: what TextWidth measures times the
    // scale. Draws nothing and answers UnmadeSize while the font is not made.
    int32_t DrawRun(const PixelBuffer& target, const PixelRect& clip, int32_t x, int32_t y, const char* text,
        uint32_t count, uint32_t rgb) const;
    // Draws a zero-terminated text with its style codes: each run of
    // characters in the styles that the codes before it switched on, the
    // first run in this font, each next run where the one before ended. False
    // when the working description or a run's font cannot be made.
    bool DrawString(const PixelBuffer& target, const PixelRect& clip, int32_t x, int32_t y, const char* text,
        uint32_t rgb) const;

    // The platform font, for a drawing context that records which font is
    // selected into it. Null while the font is not made.
    FontFace* PlatformFont() const { return Face; }
    // Puts this font's platform font into `selected` and answers the one
    // that was there.
    FontFace* SelectInto(FontFace*& selected) const;

private:
    // A font to be made by the caller at once, without first making the
    // default one.
    struct Unmade { };
    explicit CFont(Unmade) { }

    void Release();
    int32_t RunWidth(const char* text, uint32_t count) const;
    int32_t StyledWidth(const char* text) const;

    FontFace* Face = nullptr; // owned by the platform's face cache
    CFontDesc Desc;
};

// The line height a control measures with: its font's, or a fixed 12 pixels
// without a font (or with one that has no height).
inline int32_t LineHeightOf(const CFont* font)
{
    constexpr int32_t FallbackLineHeight = 12;
    const int32_t height = font ? int32_t(font->LineHeight()) : 0;
    return height ? height : FallbackLineHeight;
}
