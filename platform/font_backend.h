#pragma once

#include "platform/pixel_buffer.h"

#include <cstddef>
#include <cstdint>

// Text on this platform: a face file found through fontconfig from a face
// name, bold and italic, opened with FreeType and sized so that its cell
// (ascent + descent) is the requested height. Text bytes are UTF-8; a byte
// that is not valid UTF-8 is its Windows-1252 character (foundation/utf8.h).
// Nothing here needs a window.
//
// A character the face lacks is drawn from the first face of fontconfig's
// fallback list for the same request that has it (a CJK face, a symbol
// face), opened at the same cell height the first time one is needed; a
// pictograph of the emoji planes prefers a colour face, whose bitmaps are
// scaled to the cell and drawn in their own colours. Only where no face has
// the character does the face's own missing-glyph box show.
//
// Sizes are in layout units; a face made for a scale draws with that many
// pixels per unit (its glyphs rasterised at the scaled size, each advance a
// whole number of units), so the widths measured are the same at every
// scale and the text stays sharp.
//
// Sized faces are cached per face file, size, scale and synthesized style,
// and each keeps the glyphs it has rendered (whichever face drew them), so
// making many fonts of one description and drawing the same text again cost
// no new rasterising. The back end owns every face; a handle stays valid
// until FontBackendStop.

struct FontFace;

struct FontFaceRequest {
    const char* faceName = "";
    int32_t cellHeight = 0; // pixels from the top of the cell to its bottom; <= 0 asks for the default
    int32_t averageWidth = 0; // average character width in pixels; <= 0 keeps the face's proportions
    bool bold = false;
    bool italic = false;
    int32_t scale = 1; // pixels per layout unit, 1 to FontLargestScale
};

constexpr int32_t FontLargestScale = 8;

// The cell height a request of 0 or less gets, and the largest one honoured.
constexpr int32_t FontDefaultCellHeight = 16;
constexpr int32_t FontLargestCellHeight = 1024;

// In layout units.
struct FontMetrics {
    int32_t cellHeight = 0; // the line height
    int32_t ascent = 0; // top of the cell to the baseline
    int32_t underlineTop = 0; // top of the cell to the underline's first row
    int32_t underlineThickness = 0;
};

// Starts FreeType and fontconfig the first time; false when either cannot
// start, and then no face can be opened.
bool FontBackendStart();

// Gives back every face, every cached glyph and both libraries. Handles from
// before are dead afterwards; a later call starts everything afresh.
void FontBackendStop();

// The sized face for a request, opened the first time it is asked for; null
// when no face file can be found, opened or sized.
FontFace* FontOpenFace(const FontFaceRequest& request);

FontMetrics FontGetMetrics(const FontFace* face);

// Width in pixels of `count` bytes of text: the sum of the characters'
// advances, each rounded to whole pixels, with no kerning, so the widths of
// the parts of a text add up to the width of the whole.
int32_t FontTextWidth(FontFace* face, const char* text, std::size_t count);
int32_t FontCharWidth(FontFace* face, uint32_t codePoint);

// Draws `count` bytes of text with the top-left corner of its cell at the
// pixel (x, y) in the colour rgb (0x00RRGGBB), anti-aliased over the pixels
// already there, with an underline when asked; colour glyphs keep their own
// colours. Only pixels inside both `clip` and the buffer change. Answers the
// pixels advanced: FontTextWidth times the face's scale.
int32_t FontDrawText(FontFace* face, const PixelBuffer& target, const PixelRect& clip, int32_t x, int32_t y,
    const char* text, std::size_t count, uint32_t rgb, bool underline);

// How many glyphs FreeType has rendered since the back end started: a
// repeated text must not add to it.
uint64_t FontRasterisedGlyphCount();

// How many sized faces are open in the cache.
std::size_t FontCachedFaceCount();
