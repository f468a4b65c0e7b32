#include "platform/font_backend.h"

#include "foundation/utf8.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace {

// One rendered glyph: its advance and its coverage bitmap (0 to 255 per
// pixel), placed relative to the pen on the baseline.
struct Glyph {
    int32_t advance = 0;
    int32_t left = 0; // first bitmap column, right of the pen
    int32_t top = 0; // first bitmap row, above the baseline
    int32_t width = 0;
    int32_t rows = 0;
    std::vector<uint8_t> coverage; // rows x width, top row first
};

} // namespace

struct FontFace {
    FT_Face face = nullptr;
    bool synthBold = false;
    bool synthItalic = false;
    FontMetrics metrics;
    std::unordered_map<uint32_t, Glyph> glyphs;
    const Glyph* latin[256] = {}; // straight lookup for the commonest characters

    FontFace() = default;
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;
    ~FontFace()
    {
        if (face)
            FT_Done_Face(face);
    }
};

namespace {

// Where fontconfig found a face for a name and style, and which styles the
// file lacks so that they must be synthesized.
struct FaceFile {
    bool found = false;
    std::string path;
    int index = 0;
    bool synthBold = false;
    bool synthItalic = false;
};

using MatchKey = std::tuple<std::string, bool, bool>;
using FaceKey = std::tuple<std::string, int, int32_t, int32_t, bool, bool>;

struct Backend {
    bool started = false;
    FT_Library library = nullptr;
    FcConfig* config = nullptr;
    std::map<MatchKey, FaceFile> matches;
    std::map<FaceKey, std::unique_ptr<FontFace>> faces; // null: the file would not open
    uint64_t rasterised = 0;

    ~Backend() { Stop(); }

    void Stop()
    {
        faces.clear();
        matches.clear();
        if (library)
            FT_Done_FreeType(library);
        if (config)
            FcConfigDestroy(config);
        library = nullptr;
        config = nullptr;
        started = false;
        rasterised = 0;
    }
};

Backend& State()
{
    static Backend backend;
    return backend;
}

FaceFile MatchFaceFile(const char* faceName, bool bold, bool italic)
{
    Backend& backend = State();
    FaceFile result;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return result;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(faceName));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(backend.config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    FcResult outcome = FcResultNoMatch;
    FcPattern* match = FcFontMatch(backend.config, pattern, &outcome);
    FcPatternDestroy(pattern);
    if (!match)
        return result;
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        result.found = true;
        result.path = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(match, FC_INDEX, 0, &result.index);
        int weight = FC_WEIGHT_REGULAR;
        int slant = FC_SLANT_ROMAN;
        bool knowsWeight = FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch;
        bool knowsSlant = FcPatternGetInteger(match, FC_SLANT, 0, &slant) == FcResultMatch;
        result.synthBold = bold && knowsWeight && weight < FC_WEIGHT_DEMIBOLD;
        result.synthItalic = italic && knowsSlant && slant == FC_SLANT_ROMAN;
    }
    FcPatternDestroy(match);
    return result;
}

const FaceFile& FindFaceFile(const char* faceName, bool bold, bool italic)
{
    Backend& backend = State();
    MatchKey key { faceName, bold, italic };
    auto known = backend.matches.find(key);
    if (known != backend.matches.end())
        return known->second;
    return backend.matches.emplace(key, MatchFaceFile(faceName, bold, italic)).first->second;
}

int32_t RoundToPixels(FT_Pos value26_6)
{
    return static_cast<int32_t>((value26_6 + 32) >> 6);
}

// The horizontal size that gives the face the asked average character width
// (the OS/2 table's average, scaled as the cell scales the height).
FT_Long RequestWidth(FT_Face face, int32_t averageWidth)
{
    if (averageWidth <= 0 || !FT_IS_SCALABLE(face))
        return 0;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    long unitsCell = long(face->ascender) - long(face->descender);
    if (!os2 || os2->xAvgCharWidth <= 0 || unitsCell <= 0)
        return 0;
    long width = std::min<long>(averageWidth, FontLargestCellHeight);
    return static_cast<FT_Long>(width * 64 * unitsCell / os2->xAvgCharWidth);
}

// The cell is the requested height itself: the size metrics round ascender
// and descender outward separately and would make it a pixel taller.
FontMetrics CellMetrics(FT_Face face, int32_t cellHeight)
{
    FontMetrics metrics;
    metrics.cellHeight = cellHeight;
    long unitsCell = long(face->ascender) - long(face->descender);
    if (FT_IS_SCALABLE(face) && unitsCell > 0) {
        double scale = double(cellHeight) / double(unitsCell);
        metrics.ascent = int32_t(std::lround(face->ascender * scale));
        double thickness = std::max(1.0, std::round(face->underline_thickness * scale));
        double centreBelowBaseline = -face->underline_position * scale;
        metrics.underlineThickness = int32_t(thickness);
        metrics.underlineTop = metrics.ascent + int32_t(std::lround(centreBelowBaseline - thickness / 2));
    } else {
        metrics.ascent = RoundToPixels(face->size->metrics.ascender);
        metrics.underlineThickness = 1;
        metrics.underlineTop = metrics.ascent + 1;
    }
    metrics.ascent = std::clamp(metrics.ascent, 0, cellHeight);
    metrics.underlineThickness = std::clamp(metrics.underlineThickness, 1, cellHeight);
    metrics.underlineTop = std::clamp(metrics.underlineTop, 0, cellHeight - metrics.underlineThickness);
    return metrics;
}

std::unique_ptr<FontFace> OpenSizedFace(const FaceFile& file, int32_t cellHeight, int32_t averageWidth)
{
    auto sized = std::make_unique<FontFace>();
    if (FT_New_Face(State().library, file.path.c_str(), file.index, &sized->face) != 0) {
        sized->face = nullptr;
        return nullptr;
    }
    FT_Face face = sized->face;
    FT_Size_RequestRec request {};
    request.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
    request.width = RequestWidth(face, averageWidth);
    request.height = FT_Long(cellHeight) * 64;
    if (FT_Request_Size(face, &request) != 0) {
        if (face->num_fixed_sizes <= 0 || FT_Select_Size(face, 0) != 0)
            return nullptr;
    }
    sized->synthBold = file.synthBold;
    sized->synthItalic = file.synthItalic;
    sized->metrics = CellMetrics(face, cellHeight);
    return sized;
}

void CopyBitmap(const FT_Bitmap& bitmap, Glyph& glyph)
{
    glyph.width = int32_t(bitmap.width);
    glyph.rows = int32_t(bitmap.rows);
    glyph.coverage.assign(std::size_t(glyph.width) * std::size_t(glyph.rows), 0);
    bool isGray = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
    bool isMono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    if (!isGray && !isMono) {
        glyph.width = glyph.rows = 0;
        glyph.coverage.clear();
        return;
    }
    std::size_t rowBytes = std::size_t(bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch);
    for (int32_t row = 0; row < glyph.rows; ++row) {
        // A negative pitch stores the bottom row first.
        int32_t stored = bitmap.pitch < 0 ? glyph.rows - 1 - row : row;
        const uint8_t* source = bitmap.buffer + std::size_t(stored) * rowBytes;
        uint8_t* out = glyph.coverage.data() + std::size_t(row) * std::size_t(glyph.width);
        for (int32_t column = 0; column < glyph.width; ++column)
            out[column] = isGray ? source[column] : ((source[column >> 3] >> (7 - (column & 7))) & 1) * 255;
    }
}

Glyph RenderGlyph(FontFace& sized, uint32_t codePoint)
{
    Glyph glyph;
    FT_Face face = sized.face;
    FT_UInt index = FT_Get_Char_Index(face, codePoint);
    ++State().rasterised;
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_LIGHT) != 0)
        return glyph;
    FT_GlyphSlot slot = face->glyph;
    if (sized.synthItalic && slot->format == FT_GLYPH_FORMAT_OUTLINE)
        FT_GlyphSlot_Oblique(slot);
    if (sized.synthBold)
        FT_GlyphSlot_Embolden(slot);
    glyph.advance = std::max(0, RoundToPixels(slot->advance.x));
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return glyph;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    CopyBitmap(slot->bitmap, glyph);
    return glyph;
}

const Glyph& GlyphFor(FontFace& sized, uint32_t codePoint)
{
    if (codePoint < 256 && sized.latin[codePoint])
        return *sized.latin[codePoint];
    auto known = sized.glyphs.find(codePoint);
    if (known == sized.glyphs.end())
        known = sized.glyphs.emplace(codePoint, RenderGlyph(sized, codePoint)).first;
    if (codePoint < 256)
        sized.latin[codePoint] = &known->second;
    return known->second;
}

// ASCII, the common case, is taken without the decoder's call.
Utf8Char NextChar(const char* text, std::size_t count, std::size_t at)
{
    auto byte = static_cast<uint8_t>(text[at]);
    if (byte < 0x80)
        return { byte, 1 };
    return Utf8Decode(text, count, at);
}

int32_t ClampToInt32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The intersection of the clip box and the buffer, as right/bottom bounds
// one past the last pixel.
struct Bounds {
    int64_t left, top, right, bottom;
    bool IsEmpty() const { return left >= right || top >= bottom; }
};

Bounds DrawableBounds(const PixelBuffer& target, const PixelRect& clip)
{
    Bounds bounds { std::max<int64_t>(clip.x, 0), std::max<int64_t>(clip.y, 0),
        std::min<int64_t>(int64_t(clip.x) + clip.w, target.width),
        std::min<int64_t>(int64_t(clip.y) + clip.h, target.height) };
    if (!target.pixels)
        bounds.right = bounds.left;
    return bounds;
}

// Coverage 0 to 255 becomes a weight of 0 to 256, so full coverage gives the
// text colour exactly and none leaves the pixel as it was.
inline uint32_t Blend(uint32_t below, uint32_t colorRedBlue, uint32_t colorGreen, uint32_t coverage)
{
    uint32_t weight = coverage + (coverage >> 7);
    uint32_t rest = 256 - weight;
    uint32_t redBlue = ((colorRedBlue * weight + (below & 0xFF00FF) * rest) >> 8) & 0xFF00FF;
    uint32_t green = ((colorGreen * weight + (below & 0xFF00) * rest) >> 8) & 0xFF00;
    return redBlue | green;
}

void DrawGlyph(const Glyph& glyph, const PixelBuffer& target, const Bounds& bounds, int64_t penX, int64_t baseline,
    uint32_t rgb)
{
    int64_t left = penX + glyph.left;
    int64_t top = baseline - glyph.top;
    int64_t firstColumn = std::max<int64_t>(0, bounds.left - left);
    int64_t endColumn = std::min<int64_t>(glyph.width, bounds.right - left);
    int64_t firstRow = std::max<int64_t>(0, bounds.top - top);
    int64_t endRow = std::min<int64_t>(glyph.rows, bounds.bottom - top);
    if (firstColumn >= endColumn || firstRow >= endRow)
        return;
    uint32_t redBlue = rgb & 0xFF00FF;
    uint32_t green = rgb & 0xFF00;
    std::size_t columns = std::size_t(endColumn - firstColumn);
    for (int64_t row = firstRow; row < endRow; ++row) {
        const uint8_t* coverage = glyph.coverage.data() + std::size_t(row * glyph.width + firstColumn);
        uint32_t* pixel = target.Row(int32_t(top + row)) + (left + firstColumn);
        for (std::size_t i = 0; i < columns; ++i)
            pixel[i] = Blend(pixel[i], redBlue, green, coverage[i]);
    }
}

void FillUnderline(const PixelBuffer& target, const Bounds& bounds, int64_t x, int64_t y, int64_t width,
    int64_t thickness, uint32_t rgb)
{
    int64_t left = std::max(x, bounds.left);
    int64_t right = std::min(x + width, bounds.right);
    int64_t top = std::max(y, bounds.top);
    int64_t bottom = std::min(y + thickness, bounds.bottom);
    for (int64_t row = top; row < bottom; ++row) {
        uint32_t* pixel = target.Row(int32_t(row));
        std::fill(pixel + left, pixel + std::max(left, right), rgb & 0xFFFFFF);
    }
}

} // namespace

bool FontBackendStart()
{
    Backend& backend = State();
    if (backend.started)
        return true;
    if (!backend.config)
        backend.config = FcInitLoadConfigAndFonts();
    if (!backend.library && FT_Init_FreeType(&backend.library) != 0)
        backend.library = nullptr;
    backend.started = backend.config && backend.library;
    return backend.started;
}

void FontBackendStop()
{
    State().Stop();
}

FontFace* FontOpenFace(const FontFaceRequest& request)
{
    if (!FontBackendStart())
        return nullptr;
    int32_t cellHeight = request.cellHeight > 0 ? request.cellHeight : FontDefaultCellHeight;
    cellHeight = std::min(cellHeight, FontLargestCellHeight);
    int32_t averageWidth = std::clamp(request.averageWidth, 0, FontLargestCellHeight);
    const FaceFile& file = FindFaceFile(request.faceName ? request.faceName : "", request.bold, request.italic);
    if (!file.found)
        return nullptr;

    Backend& backend = State();
    FaceKey key { file.path, file.index, cellHeight, averageWidth, file.synthBold, file.synthItalic };
    auto known = backend.faces.find(key);
    if (known == backend.faces.end())
        known = backend.faces.emplace(key, OpenSizedFace(file, cellHeight, averageWidth)).first;
    return known->second.get();
}

FontMetrics FontGetMetrics(const FontFace* face)
{
    return face ? face->metrics : FontMetrics {};
}

int32_t FontTextWidth(FontFace* face, const char* text, std::size_t count)
{
    if (!face || !text)
        return 0;
    int64_t width = 0;
    for (std::size_t at = 0; at < count;) {
        Utf8Char next = NextChar(text, count, at);
        width += GlyphFor(*face, next.codePoint).advance;
        at += next.length;
    }
    return ClampToInt32(width);
}

int32_t FontCharWidth(FontFace* face, uint32_t codePoint)
{
    return face ? GlyphFor(*face, codePoint).advance : 0;
}

int32_t FontDrawText(FontFace* face, const PixelBuffer& target, const PixelRect& clip, int32_t x, int32_t y,
    const char* text, std::size_t count, uint32_t rgb, bool underline)
{
    if (!face || !text)
        return 0;
    Bounds bounds = DrawableBounds(target, clip);
    int64_t baseline = int64_t(y) + face->metrics.ascent;
    int64_t pen = x;
    for (std::size_t at = 0; at < count;) {
        Utf8Char next = NextChar(text, count, at);
        const Glyph& glyph = GlyphFor(*face, next.codePoint);
        if (!bounds.IsEmpty())
            DrawGlyph(glyph, target, bounds, pen, baseline, rgb);
        pen += glyph.advance;
        at += next.length;
    }
    int64_t width = pen - x;
    if (underline && !bounds.IsEmpty())
        FillUnderline(target, bounds, x, int64_t(y) + face->metrics.underlineTop, width,
            face->metrics.underlineThickness, rgb);
    return ClampToInt32(width);
}

uint64_t FontRasterisedGlyphCount()
{
    return State().rasterised;
}

std::size_t FontCachedFaceCount()
{
    std::size_t count = 0;
    for (const auto& entry : State().faces)
        count += entry.second ? 1 : 0;
    return count;
}
