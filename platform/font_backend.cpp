#include "platform/font_backend.h"

#include "foundation/utf8.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace {

// One rendered glyph: its advance and its coverage bitmap (0 to 255 per
// pixel), placed relative to the pen on the baseline. For the vector blend the
// coverage is also kept as weights: 0 to 256 (so that full coverage gives the
// colour exactly), one 16-bit lane per channel, 0 for the pixel's unused top
// byte so it is kept, in groups of four pixels per row with the last group
// padded with zero weights. Two groups that form an eight-pixel block are
// interleaved as the 256-bit blend reads them: pixels 0, 1, 4, 5, then 2, 3,
// 6, 7.
//
// A colour glyph (an emoji's bitmap) keeps premultiplied ARGB pixels instead
// and is blended pixel by pixel.
struct Glyph {
    int32_t advance = 0; // layout units
    int32_t left = 0; // first bitmap column, right of the pen
    int32_t top = 0; // first bitmap row, above the baseline
    int32_t width = 0;
    int32_t rows = 0;
    int32_t groups = 0; // groups of four pixels in a row; 0 when there are no weights
    bool isColor = false; // drawn from `color`
    std::vector<uint8_t> coverage; // rows x width, top row first
    std::vector<uint16_t> weights; // rows x groups x 16 lanes
    std::vector<uint32_t> color; // rows x width premultiplied ARGB; empty unless a colour glyph
};

// Which fontconfig request a face answers: its fallback list is that
// request's.
using MatchKey = std::tuple<std::string, bool, bool>;

} // namespace

struct FontFace {
    FT_Face face = nullptr;
    bool synthBold = false;
    bool synthItalic = false;
    int32_t scale = 1;
    // A face of fixed bitmap sizes (colour emoji) is scaled by this to the
    // cell; 1 for an outline face.
    double bitmapFit = 1;
    FontMetrics metrics; // layout units
    FontMetrics pixelMetrics; // pixels of the scaled cell
    MatchKey request; // whose fallback list serves the characters it lacks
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

using FaceKey = std::tuple<std::string, int, int32_t, int32_t, int32_t, bool, bool>;

// One face of fontconfig's fallback list and the characters it has.
struct FallbackEntry {
    FaceFile file;
    FcCharSet* charset = nullptr; // owned
    bool isColor = false;
};

struct FallbackList {
    std::vector<FallbackEntry> entries;
    ~FallbackList()
    {
        for (FallbackEntry& entry : entries)
            FcCharSetDestroy(entry.charset);
    }
};

// Requests already answered, looked up without copying the face name, so a
// font re-made for every style change in a text costs one search.
struct RequestKey {
    std::string faceName;
    int32_t cellHeight;
    int32_t averageWidth;
    bool bold;
    bool italic;
    int32_t scale;
};

struct RequestView {
    std::string_view faceName;
    int32_t cellHeight;
    int32_t averageWidth;
    bool bold;
    bool italic;
    int32_t scale;
};

template <typename Key>
std::tuple<std::string_view, int32_t, int32_t, bool, bool, int32_t> RequestFields(const Key& key)
{
    return { key.faceName, key.cellHeight, key.averageWidth, key.bold, key.italic, key.scale };
}

struct RequestOrder {
    using is_transparent = void;
    template <typename A, typename B> bool operator()(const A& a, const B& b) const
    {
        return RequestFields(a) < RequestFields(b);
    }
};

struct Backend {
    bool started = false;
    FT_Library library = nullptr;
    FcConfig* config = nullptr;
    std::map<MatchKey, FaceFile> matches;
    std::map<MatchKey, std::unique_ptr<FallbackList>> fallbacks; // made on first need
    std::map<FaceKey, std::unique_ptr<FontFace>> faces; // null: the file would not open
    std::map<RequestKey, FontFace*, RequestOrder> requests;
    uint64_t rasterised = 0;

    ~Backend() { Stop(); }

    void Stop()
    {
        requests.clear();
        faces.clear();
        fallbacks.clear();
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

// The request as fontconfig matches it, with the desktop's substitutions
// applied; null when it cannot be made.
FcPattern* RequestPattern(const char* faceName, bool bold, bool italic)
{
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return nullptr;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(faceName));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(State().config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

// The file of a font fontconfig named, and the styles it lacks.
FaceFile FaceFileOf(FcPattern* font, bool bold, bool italic)
{
    FaceFile result;
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file)
        return result;
    result.found = true;
    result.path = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(font, FC_INDEX, 0, &result.index);
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    bool knowsWeight = FcPatternGetInteger(font, FC_WEIGHT, 0, &weight) == FcResultMatch;
    bool knowsSlant = FcPatternGetInteger(font, FC_SLANT, 0, &slant) == FcResultMatch;
    result.synthBold = bold && knowsWeight && weight < FC_WEIGHT_DEMIBOLD;
    result.synthItalic = italic && knowsSlant && slant == FC_SLANT_ROMAN;
    return result;
}

FaceFile MatchFaceFile(const char* faceName, bool bold, bool italic)
{
    FcPattern* pattern = RequestPattern(faceName, bold, italic);
    if (!pattern)
        return {};
    FcResult outcome = FcResultNoMatch;
    FcPattern* match = FcFontMatch(State().config, pattern, &outcome);
    FcPatternDestroy(pattern);
    if (!match)
        return {};
    FaceFile result = FaceFileOf(match, bold, italic);
    FcPatternDestroy(match);
    return result;
}

// fontconfig's fallback order for the request, each face that adds
// characters to the ones before it.
std::unique_ptr<FallbackList> SortFallbacks(const MatchKey& key)
{
    auto list = std::make_unique<FallbackList>();
    const auto& [faceName, bold, italic] = key;
    FcPattern* pattern = RequestPattern(faceName.c_str(), bold, italic);
    if (!pattern)
        return list;
    FcResult outcome = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(State().config, pattern, FcTrue, nullptr, &outcome);
    FcPatternDestroy(pattern);
    for (int i = 0; sorted && i < sorted->nfont; ++i) {
        FcPattern* font = sorted->fonts[i];
        FcCharSet* charset = nullptr;
        FaceFile file = FaceFileOf(font, bold, italic);
        if (!file.found || FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch || !charset)
            continue;
        FcBool color = FcFalse;
        FcPatternGetBool(font, FC_COLOR, 0, &color);
        list->entries.push_back(FallbackEntry { std::move(file), FcCharSetCopy(charset), color == FcTrue });
    }
    if (sorted)
        FcFontSetDestroy(sorted);
    return list;
}

const FallbackList& FallbacksOf(const MatchKey& key)
{
    Backend& backend = State();
    auto known = backend.fallbacks.find(key);
    if (known == backend.fallbacks.end())
        known = backend.fallbacks.emplace(key, SortFallbacks(key)).first;
    return *known->second;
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

int32_t RoundToPixels(FT_Pos value26_6) { return static_cast<int32_t>((value26_6 + 32) >> 6); }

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

// How much a face of fixed bitmap sizes is scaled so that its line fills
// the cell.
double BitmapFit(FT_Face face, int32_t cellHeight)
{
    if (FT_IS_SCALABLE(face))
        return 1;
    long line = long(face->size->metrics.ascender - face->size->metrics.descender) >> 6;
    if (line <= 0)
        line = face->size->metrics.y_ppem;
    return line > 0 ? double(cellHeight) / double(line) : 1;
}

// The fixed size nearest above the cell (else the largest), so that the
// bitmap is scaled down rather than up.
FT_Error SelectNearestBitmapSize(FT_Face face, int32_t cellHeight)
{
    if (face->num_fixed_sizes <= 0)
        return FT_Err_Invalid_Pixel_Size;
    int chosen = 0;
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
        int32_t height = face->available_sizes[i].height;
        int32_t best = face->available_sizes[chosen].height;
        bool fits = height >= cellHeight;
        if ((fits && (best < cellHeight || height < best)) || (!fits && best < cellHeight && height > best))
            chosen = i;
    }
    return FT_Select_Size(face, chosen);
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
    if (FT_Request_Size(face, &request) != 0 && SelectNearestBitmapSize(face, cellHeight) != 0)
        return nullptr;
    sized->synthBold = file.synthBold;
    sized->synthItalic = file.synthItalic;
    sized->bitmapFit = BitmapFit(face, cellHeight);
    sized->pixelMetrics = CellMetrics(face, cellHeight);
    return sized;
}

// The pixel metrics in layout units.
FontMetrics LayoutMetrics(const FontMetrics& pixels, int32_t cellHeight, int32_t scale)
{
    FontMetrics metrics;
    metrics.cellHeight = cellHeight;
    metrics.ascent = pixels.ascent / scale;
    metrics.underlineTop = pixels.underlineTop / scale;
    metrics.underlineThickness = std::max(1, pixels.underlineThickness / scale);
    return metrics;
}

// The sized face of a file, opened the first time; null when it would not
// open. Its cell is cellHeight layout units at the scale.
FontFace* SizedFace(
    const FaceFile& file, int32_t cellHeight, int32_t averageWidth, int32_t scale, const MatchKey& request)
{
    Backend& backend = State();
    FaceKey key { file.path, file.index, cellHeight, averageWidth, scale, file.synthBold, file.synthItalic };
    auto known = backend.faces.find(key);
    if (known != backend.faces.end())
        return known->second.get();
    int32_t pixelCell = std::min(cellHeight * scale, FontLargestCellHeight * FontLargestScale);
    std::unique_ptr<FontFace> sized = OpenSizedFace(file, pixelCell, averageWidth * scale);
    if (sized) {
        sized->scale = scale;
        sized->metrics = LayoutMetrics(sized->pixelMetrics, cellHeight, scale);
        sized->request = request;
    }
    return backend.faces.emplace(key, std::move(sized)).first->second.get();
}

// Pictographs of the emoji planes show in colour where a colour face has
// them, as desktops show them, although a text face earlier in the list may
// have a plain outline of them.
bool PrefersColor(uint32_t codePoint) { return codePoint >= 0x1F000 && codePoint <= 0x1FAFF; }

// The face that draws a character the face lacks: the first of its fallback
// list that has it (a colour one first for a pictograph); null when none.
FontFace* FallbackFace(FontFace& sized, uint32_t codePoint)
{
    const FallbackList& list = FallbacksOf(sized.request);
    for (bool wantColor : { PrefersColor(codePoint), false }) {
        for (const FallbackEntry& entry : list.entries) {
            if ((wantColor && !entry.isColor) || !FcCharSetHasChar(entry.charset, codePoint))
                continue;
            FontFace* other = SizedFace(entry.file, sized.metrics.cellHeight, 0, sized.scale, sized.request);
            if (other && other != &sized && FT_Get_Char_Index(other->face, codePoint) != 0)
                return other;
        }
        if (!wantColor)
            break;
    }
    return nullptr;
}

uint32_t BlendWeight(uint8_t coverage) { return coverage + (coverage >> 7); }

// Where the lanes of a pixel's weights go within its row (see Glyph).
std::size_t WeightSlot(int32_t column, int32_t groups)
{
    int32_t block = column / 8;
    int32_t inBlock = column % 8;
    bool isPaired = block * 2 + 1 < groups;
    static constexpr int32_t PairedSlot[8] = { 0, 1, 4, 5, 2, 3, 6, 7 };
    return std::size_t(block * 8 + (isPaired ? PairedSlot[inBlock] : inBlock));
}

// Text-sized glyphs only: a huge glyph would take 8 bytes a pixel for a
// speed that only many small ones need, and is blended pixel by pixel.
constexpr int32_t WeightedGlyphWidth = 64;

void PrepareWeights(Glyph& glyph)
{
    if (glyph.width > WeightedGlyphWidth)
        return;
    glyph.groups = (glyph.width + 3) / 4;
    std::size_t rowLanes = std::size_t(glyph.groups) * 16;
    glyph.weights.assign(rowLanes * std::size_t(glyph.rows), 0);
    for (int32_t row = 0; row < glyph.rows; ++row)
        for (int32_t column = 0; column < glyph.width; ++column) {
            auto weight = uint16_t(BlendWeight(glyph.coverage[std::size_t(row * glyph.width + column)]));
            uint16_t* lanes
                = glyph.weights.data() + std::size_t(row) * rowLanes + WeightSlot(column, glyph.groups) * 4;
            lanes[0] = lanes[1] = lanes[2] = weight;
        }
}

void CopyBitmap(const FT_Bitmap& bitmap, Glyph& glyph)
{
    bool isGray = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
    bool isMono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    if (!isGray && !isMono)
        return;
    glyph.width = int32_t(bitmap.width);
    glyph.rows = int32_t(bitmap.rows);
    glyph.coverage.assign(std::size_t(glyph.width) * std::size_t(glyph.rows), 0);
    std::size_t rowBytes = std::size_t(bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch);
    for (int32_t row = 0; row < glyph.rows; ++row) {
        // A negative pitch stores the bottom row first.
        int32_t stored = bitmap.pitch < 0 ? glyph.rows - 1 - row : row;
        const uint8_t* source = bitmap.buffer + std::size_t(stored) * rowBytes;
        uint8_t* out = glyph.coverage.data() + std::size_t(row) * std::size_t(glyph.width);
        for (int32_t column = 0; column < glyph.width; ++column)
            out[column] = isGray ? source[column] : ((source[column >> 3] >> (7 - (column & 7))) & 1) * 255;
    }
    PrepareWeights(glyph);
}

// The premultiplied BGRA bitmap scaled by `fit` (at most 1: only ever
// down), each pixel the mean of the source pixels it covers.
void CopyColorBitmap(const FT_Bitmap& bitmap, double fit, Glyph& glyph)
{
    int32_t sourceWidth = int32_t(bitmap.width);
    int32_t sourceRows = int32_t(bitmap.rows);
    fit = std::min(fit, 1.0);
    glyph.width = std::max(1, int32_t(std::lround(sourceWidth * fit)));
    glyph.rows = std::max(1, int32_t(std::lround(sourceRows * fit)));
    glyph.color.assign(std::size_t(glyph.width) * std::size_t(glyph.rows), 0);
    glyph.isColor = true;
    std::size_t rowBytes = std::size_t(bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch);
    auto span = [](int32_t at, int32_t count, int32_t sourceCount) {
        int32_t first = int32_t(int64_t(at) * sourceCount / count);
        int32_t end = int32_t(int64_t(at + 1) * sourceCount / count);
        return std::pair<int32_t, int32_t> { first, std::max(end, first + 1) };
    };
    for (int32_t row = 0; row < glyph.rows; ++row) {
        auto [firstRow, endRow] = span(row, glyph.rows, sourceRows);
        for (int32_t column = 0; column < glyph.width; ++column) {
            auto [firstColumn, endColumn] = span(column, glyph.width, sourceWidth);
            uint32_t sum[4] = {};
            for (int32_t y = firstRow; y < endRow; ++y) {
                int32_t stored = bitmap.pitch < 0 ? sourceRows - 1 - y : y;
                const uint8_t* pixel
                    = bitmap.buffer + std::size_t(stored) * rowBytes + std::size_t(firstColumn) * 4;
                for (int32_t x = firstColumn; x < endColumn; ++x, pixel += 4)
                    for (int channel = 0; channel < 4; ++channel)
                        sum[channel] += pixel[channel];
            }
            uint32_t count = uint32_t((endRow - firstRow) * (endColumn - firstColumn));
            auto mean = [&](int channel) { return (sum[channel] + count / 2) / count; };
            glyph.color[std::size_t(row * glyph.width + column)]
                = (mean(3) << 24) | (mean(2) << 16) | (mean(1) << 8) | mean(0);
        }
    }
}

// The glyph's advance in layout units before any bitmap fit. At scale 1 it
// is the hinted advance in pixels; scaled, the advance that hinting
// rounded is rounded once more, so the unhinted one (with what emboldening
// added) is divided instead, and the text measures as at scale 1.
double LayoutAdvance(const FT_GlyphSlotRec& slot, FT_Pos hinted, int32_t scale)
{
    if (scale == 1 || slot.format != FT_GLYPH_FORMAT_OUTLINE || slot.linearHoriAdvance <= 0)
        return double(slot.advance.x) / 64 / scale;
    double linear = double(slot.linearHoriAdvance) / 65536;
    double emboldened = double(slot.advance.x - hinted) / 64;
    return (linear + emboldened) / scale;
}

// Renders the character from the face that has it (the face itself, else
// its fallback), placed on the face's own baseline. The advance is rounded
// to whole layout units, so the text measures alike at every scale.
Glyph RenderGlyph(FontFace& sized, uint32_t codePoint)
{
    Glyph glyph;
    FontFace* from = &sized;
    FT_UInt index = FT_Get_Char_Index(sized.face, codePoint);
    if (index == 0) {
        if (FontFace* fallback = FallbackFace(sized, codePoint)) {
            from = fallback;
            index = FT_Get_Char_Index(from->face, codePoint);
        }
    }
    FT_Face face = from->face;
    ++State().rasterised;
    FT_Int32 flags = FT_LOAD_TARGET_LIGHT | (FT_HAS_COLOR(face) ? FT_LOAD_COLOR : 0);
    if (FT_Load_Glyph(face, index, flags) != 0)
        return glyph;
    FT_GlyphSlot slot = face->glyph;
    const FT_Pos hinted = slot->advance.x;
    if (from->synthItalic && slot->format == FT_GLYPH_FORMAT_OUTLINE)
        FT_GlyphSlot_Oblique(slot);
    if (from->synthBold && slot->format == FT_GLYPH_FORMAT_OUTLINE)
        FT_GlyphSlot_Embolden(slot);
    double fit = from->bitmapFit;
    glyph.advance = std::max(0, int32_t(std::lround(LayoutAdvance(*slot, hinted, sized.scale) * fit)));
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return glyph;
    glyph.left = int32_t(std::lround(slot->bitmap_left * fit));
    glyph.top = int32_t(std::lround(slot->bitmap_top * fit));
    if (slot->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA)
        CopyColorBitmap(slot->bitmap, fit, glyph);
    else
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

// One channel moves from below towards the colour by weight / 256, rounded
// to nearest: the arithmetic of the vector multiply below (rounding high
// multiply of the difference times 128 by the weight), so every path gives
// the same pixels.
inline uint32_t BlendChannel(uint32_t below, uint32_t color, uint32_t weight)
{
    int32_t difference = int32_t(color) - int32_t(below);
    return uint32_t(int32_t(below) + ((difference * 128 * int32_t(weight) + 16384) >> 15));
}

// The pixel's top byte is not a colour and is kept.
inline uint32_t Blend(uint32_t below, uint32_t rgb, uint8_t coverage)
{
    uint32_t weight = BlendWeight(coverage);
    uint32_t red = BlendChannel((below >> 16) & 0xFF, (rgb >> 16) & 0xFF, weight);
    uint32_t green = BlendChannel((below >> 8) & 0xFF, (rgb >> 8) & 0xFF, weight);
    uint32_t blue = BlendChannel(below & 0xFF, rgb & 0xFF, weight);
    return (below & 0xFF000000) | (red << 16) | (green << 8) | blue;
}

// The rows and columns of a glyph placed at (left, top) that lie inside the
// bounds.
struct GlyphSpan {
    int64_t firstColumn, endColumn, firstRow, endRow;
};

GlyphSpan ClippedSpan(const Glyph& glyph, const Bounds& bounds, int64_t left, int64_t top)
{
    return GlyphSpan { std::max<int64_t>(0, bounds.left - left),
        std::min<int64_t>(glyph.width, bounds.right - left), std::max<int64_t>(0, bounds.top - top),
        std::min<int64_t>(glyph.rows, bounds.bottom - top) };
}

// A colour glyph over the pixels below, its own premultiplied colours. Kept
// out of line: plain text never comes here.
__attribute__((noinline)) void DrawColorGlyph(
    const Glyph& glyph, const PixelBuffer& target, const Bounds& bounds, int64_t left, int64_t top)
{
    const auto [firstColumn, endColumn, firstRow, endRow] = ClippedSpan(glyph, bounds, left, top);
    for (int64_t row = firstRow; row < endRow; ++row) {
        uint32_t* pixels = target.Row(int32_t(top + row));
        const uint32_t* source = glyph.color.data() + std::size_t(row * glyph.width);
        for (int64_t column = firstColumn; column < endColumn; ++column) {
            uint32_t over = source[column];
            uint32_t alpha = over >> 24;
            if (alpha == 0)
                continue;
            uint32_t below = pixels[left + column];
            uint32_t result = below & 0xFF000000;
            for (int shift = 0; shift <= 16; shift += 8) {
                uint32_t kept = (((below >> shift) & 0xFF) * (255 - alpha) + 127) / 255;
                result |= std::min<uint32_t>(255, ((over >> shift) & 0xFF) + kept) << shift;
            }
            pixels[left + column] = result;
        }
    }
}

// Any glyph, clipped to the bounds, one pixel at a time.
void DrawGlyphClipped(const Glyph& glyph, const PixelBuffer& target, const Bounds& bounds, int64_t left,
    int64_t top, uint32_t rgb)
{
    const auto [firstColumn, endColumn, firstRow, endRow] = ClippedSpan(glyph, bounds, left, top);
    for (int64_t row = firstRow; row < endRow; ++row) {
        uint32_t* pixels = target.Row(int32_t(top + row));
        const uint8_t* coverage = glyph.coverage.data() + std::size_t(row * glyph.width);
        for (int64_t column = firstColumn; column < endColumn; ++column)
            if (coverage[column])
                pixels[left + column] = Blend(pixels[left + column], rgb, coverage[column]);
    }
}

#if defined(__x86_64__)
// Blending whole glyphs 8 and 4 pixels at a time where the processor has
// AVX2, each channel in a 16-bit lane: below + (color - below) * weight / 256,
// rounded, as BlendChannel computes it. Lanes of weight 0 (the padding and
// the top byte) come out unchanged.
__attribute__((target("avx2"))) inline __m128i BlendLanes(__m128i below, __m128i weights, __m128i colorLanes)
{
    __m128i difference = _mm_slli_epi16(_mm_sub_epi16(colorLanes, below), 7);
    return _mm_add_epi16(below, _mm_mulhrs_epi16(difference, weights));
}

__attribute__((target("avx2"))) inline __m256i BlendLanes(__m256i below, __m256i weights, __m256i colorLanes)
{
    __m256i difference = _mm256_slli_epi16(_mm256_sub_epi16(colorLanes, below), 7);
    return _mm256_add_epi16(below, _mm256_mulhrs_epi16(difference, weights));
}

__attribute__((target("avx2"))) inline void BlendFour(
    uint32_t* pixels, const uint16_t* weights, __m128i colorLanes)
{
    const __m128i zero = _mm_setzero_si128();
    const auto* lanes = reinterpret_cast<const __m128i*>(weights);
    __m128i below = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    __m128i low = BlendLanes(_mm_unpacklo_epi8(below, zero), _mm_loadu_si128(lanes), colorLanes);
    __m128i high = BlendLanes(_mm_unpackhi_epi8(below, zero), _mm_loadu_si128(lanes + 1), colorLanes);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), _mm_packus_epi16(low, high));
}

// The byte unpacks work within each 128-bit half: the low lanes hold pixels
// 0, 1, 4, 5 and the high lanes 2, 3, 6, 7, the order the weights are kept in.
__attribute__((target("avx2"))) inline void BlendEight(
    uint32_t* pixels, const uint16_t* weights, __m256i colorLanes)
{
    const __m256i zero = _mm256_setzero_si256();
    const auto* lanes = reinterpret_cast<const __m256i*>(weights);
    __m256i below = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
    __m256i low = BlendLanes(_mm256_unpacklo_epi8(below, zero), _mm256_loadu_si256(lanes), colorLanes);
    __m256i high = BlendLanes(_mm256_unpackhi_epi8(below, zero), _mm256_loadu_si256(lanes + 1), colorLanes);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels), _mm256_packus_epi16(low, high));
}

// A glyph whose groups lie wholly inside the bounds. The common widths get
// loops of their own, so that no inner loop has to guess where it ends.
__attribute__((target("avx2"))) void DrawGlyphWide(
    const Glyph& glyph, uint32_t* row, std::size_t stride, uint32_t rgb)
{
    __m128i colorLanes = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(rgb & 0xFFFFFF)), _mm_setzero_si128());
    colorLanes = _mm_unpacklo_epi64(colorLanes, colorLanes);
    __m256i wideLanes = _mm256_broadcastsi128_si256(colorLanes);
    const uint16_t* weights = glyph.weights.data();
    int32_t rows = glyph.rows;
    switch (glyph.groups) {
    case 1:
        for (int32_t r = 0; r < rows; ++r, row += stride, weights += 16)
            BlendFour(row, weights, colorLanes);
        break;
    case 2:
        for (int32_t r = 0; r < rows; ++r, row += stride, weights += 32)
            BlendEight(row, weights, wideLanes);
        break;
    case 3:
        for (int32_t r = 0; r < rows; ++r, row += stride, weights += 48) {
            BlendEight(row, weights, wideLanes);
            BlendFour(row + 8, weights + 32, colorLanes);
        }
        break;
    default:
        for (int32_t r = 0; r < rows; ++r, row += stride) {
            int32_t group = 0;
            for (; group + 2 <= glyph.groups; group += 2, weights += 32)
                BlendEight(row + group * 4, weights, wideLanes);
            if (group < glyph.groups) {
                BlendFour(row + group * 4, weights, colorLanes);
                weights += 16;
            }
        }
        break;
    }
}

bool HasWideBlend()
{
    static const bool hasAvx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return hasAvx2;
}
#endif

void DrawGlyph(const Glyph& glyph, const PixelBuffer& target, const Bounds& bounds, int64_t penX,
    int64_t baseline, uint32_t rgb)
{
    int64_t left = penX + glyph.left;
    int64_t top = baseline - glyph.top;
    if (glyph.rows <= 0 || glyph.width <= 0)
        return;
    if (glyph.isColor) [[unlikely]] {
        DrawColorGlyph(glyph, target, bounds, left, top);
        return;
    }
#if defined(__x86_64__)
    // The groups may run past the glyph's width into its zero padding, which
    // leaves those pixels as they were, but never past the bounds.
    bool groupsInside = left >= bounds.left && left + int64_t(glyph.groups) * 4 <= bounds.right
        && top >= bounds.top && top + glyph.rows <= bounds.bottom;
    if (groupsInside && glyph.groups > 0 && HasWideBlend()) {
        DrawGlyphWide(glyph, target.Row(int32_t(top)) + left, target.stride, rgb);
        return;
    }
#endif
    DrawGlyphClipped(glyph, target, bounds, left, top, rgb);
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

void FontBackendStop() { State().Stop(); }

FontFace* FontOpenFace(const FontFaceRequest& request)
{
    if (!FontBackendStart())
        return nullptr;
    int32_t cellHeight = request.cellHeight > 0 ? request.cellHeight : FontDefaultCellHeight;
    cellHeight = std::min(cellHeight, FontLargestCellHeight);
    int32_t averageWidth = std::clamp(request.averageWidth, 0, FontLargestCellHeight);
    int32_t scale = std::clamp(request.scale, 1, FontLargestScale);
    const char* faceName = request.faceName ? request.faceName : "";
    Backend& backend = State();
    RequestView asked { faceName, cellHeight, averageWidth, request.bold, request.italic, scale };
    auto answered = backend.requests.find(asked);
    if (answered != backend.requests.end())
        return answered->second;

    FontFace* sized = nullptr;
    const FaceFile& file = FindFaceFile(faceName, request.bold, request.italic);
    if (file.found)
        sized = SizedFace(
            file, cellHeight, averageWidth, scale, MatchKey { faceName, request.bold, request.italic });
    backend.requests.emplace(
        RequestKey { faceName, cellHeight, averageWidth, request.bold, request.italic, scale }, sized);
    return sized;
}

FontMetrics FontGetMetrics(const FontFace* face) { return face ? face->metrics : FontMetrics {}; }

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
    int64_t baseline = int64_t(y) + face->pixelMetrics.ascent;
    const int64_t scale = face->scale;
    int64_t pen = x;
    for (std::size_t at = 0; at < count;) {
        Utf8Char next = NextChar(text, count, at);
        const Glyph& glyph = GlyphFor(*face, next.codePoint);
        if (!bounds.IsEmpty())
            DrawGlyph(glyph, target, bounds, pen, baseline, rgb);
        pen += glyph.advance * scale;
        at += next.length;
    }
    int64_t width = pen - x;
    if (underline && !bounds.IsEmpty())
        FillUnderline(target, bounds, x, int64_t(y) + face->pixelMetrics.underlineTop, width,
            face->pixelMetrics.underlineThickness, rgb);
    return ClampToInt32(width);
}

uint64_t FontRasterisedGlyphCount() { return State().rasterised; }

std::size_t FontCachedFaceCount()
{
    std::size_t count = 0;
    for (const auto& entry : State().faces)
        count += entry.second ? 1 : 0;
    return count;
}
