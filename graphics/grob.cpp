/*
 * Copies a byte-coded display list into pool memory, measures how far it reaches and replays it
 * onto a surface. Set, Extent and Replay walk the bytes with the same CommandSize steps, so a list
 * that Set accepts is cut into the same commands when it is measured and drawn. Set measures
 * straight after copying, and the measured width and height stay cached until Release. DrawAt and
 * DrawScaled differ only in the Scale they hand to Replay, and scaling divides by the cached
 * extent.
 */
#include "graphics/grob.h"

#include "foundation/memseg.h"
#include "foundation/report_error.h"
#include "graphics/font.h"
#include "graphics/surface.h"
#include "graphics/vertex_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Bytes of the command at `position` (position < limit), operands and a
// text's NUL included; 0 when the code is not a command or the command does
// not end before `limit`.
uint32_t CommandSize(const uint8_t* list, uint32_t position, uint32_t limit)
{
    // At least 1, because position lies below limit; the code byte itself can therefore be read.
    const uint32_t left = limit - position;
    uint32_t size = 0;
    switch (list[position]) {
    case GrobColor:
        size = 2;
        break;
    case GrobLine:
    case GrobFrame:
        size = 5;
        break;
    case GrobText:
    case GrobCenteredText: {
        // The shortest text command is code, x, y and a NUL. The test also keeps left - 3 from
        // wrapping below.
        if (left < 4)
            return 0;
        const auto* text = list + position + 3;
        const auto* nul = static_cast<const uint8_t*>(std::memchr(text, 0, left - 3));
        // The 4 covers code, x, y and the NUL: "Hi" has its NUL 2 bytes into the text, so the
        // command takes 6 bytes.
        return nul ? uint32_t(nul - text) + 4 : 0;
    }
    case GrobOutline:
    case GrobPolygon:
        // The point count must lie inside the list before it is read; 3 points then make 2 + 6 = 8
        // bytes.
        if (left < 2)
            return 0;
        size = 2 + 2 * uint32_t(list[position + 1]);
        break;
    case GrobExtent:
        size = 3;
        break;
    case GrobEnd:
        size = 1;
        break;
    default:
        return 0;
    }
    return size <= left ? size : 0;
}

// The result is zero-terminated only for a command that CommandSize has measured as non-zero.
const char* TextOf(const uint8_t* command) { return reinterpret_cast<const char*>(command + 3); }

int32_t ClampTo32(int64_t value) { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// Figure points are narrowed to 16 bits, so one that lands far outside stops at the limit instead
// of wrapping to the opposite side.
int16_t ClampTo16(int64_t value) { return int16_t(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX)); }

void RefuseAt(uint32_t position)
{
    char message[64];
    std::snprintf(message, sizeof message, "Unrecognized command at %d in Grob list.\n\n", int(position));
    ReportError(ErrSet, message);
}

// How list coordinates become surface coordinates: scaled (when both extents
// are known) and then offset by the origin.
struct Scale {
    // 64 bits, because an operand of up to 255 times a 32-bit box size, doubled, can exceed 32
    // bits.
    int64_t originX = 0;
    int64_t originY = 0;
    bool scaled = false;
    int64_t w = 0;
    int64_t h = 0;
    int64_t listWidth = 1;
    int64_t listHeight = 1;

    // (v * w * 2 / width + 1) / 2, a rounded v * w / width; divisions round
    // towards zero.
    int64_t X(uint8_t v) const { return originX + (scaled ? (v * w * 2 / listWidth + 1) / 2 : v); }
    int64_t Y(uint8_t v) const { return originY + (scaled ? (v * h * 2 / listHeight + 1) / 2 : v); }
};

// The largest x (or y) that any command reaches. Runs only over a kept list,
// whose commands all lie inside its length.
int32_t Extent(const uint8_t* list, uint32_t length, CSurface* surface, bool horizontal)
{
    // Without a font a text still counts, but only with its anchor point.
    const CFont* font = surface ? surface->CurrentFont() : nullptr;
    // Operands come in x, y pairs, so adding axis to the index of an x picks the coordinate being
    // measured.
    const int axis = horizontal ? 0 : 1;
    int32_t largest = 0;
    auto reach = [&largest](int32_t value) { largest = std::max(largest, value); };

    for (uint32_t position = 0; position < length && list[position] != GrobEnd;) {
        const uint32_t step = CommandSize(list, position, length);
        if (step == 0)
            break;
        const uint8_t* command = list + position;
        switch (command[0]) {
        case GrobLine:
        case GrobFrame:
            // Both ends are tested, since a list may give them in either order.
            reach(command[1 + axis]);
            reach(command[3 + axis]);
            break;
        case GrobText:
        case GrobCenteredText: {
            int32_t size = 0;
            if (font)
                size = horizontal ? font->StringWidth(TextOf(command)) : font->LineHeight();
            // Half of a centred text lies beyond its anchor: at x 40 and 30 pixels wide it reaches
            // 55, where a plain text reaches 70.
            if (command[0] == GrobCenteredText)
                size /= 2;
            reach(command[1 + axis] + size);
            break;
        }
        case GrobOutline:
        case GrobPolygon:
            for (uint32_t i = 0; i < command[1]; ++i)
                reach(command[2 + 2 * i + axis]);
            break;
        case GrobExtent:
            reach(command[1 + axis]);
            break;
        default:
            break;
        }
        position += step;
    }
    // The callers store the result in an int16_t, which a long text's width could overflow.
    return std::min<int32_t>(largest, INT16_MAX);
}

// The points of an outline or polygon, closed by repeating the first point
// when the last one differs. A point that cannot be added ends the figure
// with the points collected so far.
void DrawFigure(CSurface& surface, const uint8_t* command, const Scale& scale)
{
    const uint32_t count = command[1];
    if (count == 0)
        return;
    CVertexList vertices;
    bool complete = true;
    for (uint32_t i = 0; i < count && complete; ++i) {
        const uint8_t* point = command + 2 + 2 * i;
        complete = vertices.Append(ClampTo16(scale.X(point[0])), ClampTo16(scale.Y(point[1])));
    }
    // Without this, At(0) and Count() - 1 would be used on an empty list when even the first point
    // could not be added.
    if (vertices.Count() == 0)
        return;
    const CVertex first = vertices.At(0);
    const CVertex last = vertices.At(vertices.Count() - 1);
    // The comparison uses converted points, so two list points that scale to the same pixel
    // already count as closed. A single point is its own last point and gets no repeat.
    if (complete && (first.x != last.x || first.y != last.y))
        vertices.Append(first.x, first.y);
    if (command[0] == GrobOutline)
        surface.DrawPolyline(vertices);
    else
        surface.DrawPolygon(vertices);
}

void Replay(const uint8_t* list, uint32_t length, CSurface& surface, const Scale& scale)
{
    // An empty Grob has a null list, so length is tested before the first byte is read.
    if (length == 0 || list[0] == GrobEnd)
        return;

    for (uint32_t position = 0; position < length && list[position] != GrobEnd;) {
        const uint32_t step = CommandSize(list, position, length);
        if (step == 0)
            break;
        const uint8_t* command = list + position;
        switch (command[0]) {
        case GrobColor:
            // The colour stays set on the surface after the replay; nothing here puts the earlier
            // one back.
            surface.SetColor(command[1]);
            break;
        case GrobLine:
            surface.DrawLine(ClampTo32(scale.X(command[1])), ClampTo32(scale.Y(command[2])),
                ClampTo32(scale.X(command[3])), ClampTo32(scale.Y(command[4])));
            break;
        case GrobFrame: {
            // Each corner is converted once, so the four lines meet exactly whatever the rounding.
            const int32_t x1 = ClampTo32(scale.X(command[1]));
            const int32_t y1 = ClampTo32(scale.Y(command[2]));
            const int32_t x2 = ClampTo32(scale.X(command[3]));
            const int32_t y2 = ClampTo32(scale.Y(command[4]));
            surface.DrawLine(x1, y1, x2, y1);
            surface.DrawLine(x2, y1, x2, y2);
            surface.DrawLine(x1, y2, x2, y2);
            surface.DrawLine(x1, y1, x1, y2);
            break;
        }
        case GrobText:
            // Only the position is scaled; the text keeps the size of the surface's font.
            surface.DrawString(
                ClampTo32(scale.X(command[1])), ClampTo32(scale.Y(command[2])), TextOf(command));
            break;
        case GrobCenteredText: {
            const CFont* font = surface.CurrentFont();
            const int64_t halfWidth = font->StringWidth(TextOf(command)) / 2;
            const int64_t halfHeight = font->LineHeight() / 2;
            // The half sizes are font pixels, so they come off after scaling: an anchor that
            // scales to x 100 with a text 41 wide starts at 80.
            surface.DrawString(ClampTo32(scale.X(command[1]) - halfWidth),
                ClampTo32(scale.Y(command[2]) - halfHeight), TextOf(command));
            break;
        }
        case GrobOutline:
        case GrobPolygon:
            DrawFigure(surface, command, scale);
            break;
        default: // GrobExtent draws nothing
            break;
        }
        position += step;
    }
}

} // namespace

void Grob::Release()
{
    if (list)
        GlobalMemPool().Free(list);
    list = nullptr;
    length = 0;
    // A zero extent means "not worked out", so a value left here would be taken for the next
    // list's size.
    width = 0;
    height = 0;
}

bool Grob::Set(const uint8_t* source, uint32_t size, CSurface* surface)
{
    // The old bytes are freed before source is read, so source must not point into the list this
    // Grob holds.
    Release();

    // Find the end command, stepping over whole commands inside the bytes
    // given (and the first MaxLength of them).
    const uint32_t limit = source ? std::min(size, MaxLength) : 0;
    // With a null source the limit is 0, the walk never starts and the list is refused at position
    // 0.
    uint32_t position = 0;
    uint32_t found = 0;
    while (position < limit) {
        if (source[position] == GrobEnd) {
            // Counts the end command too, so a found list is at least 1 byte long and 0 can stand
            // for "no end seen".
            found = position + 1;
            break;
        }
        const uint32_t step = CommandSize(source, position, limit);
        if (step == 0)
            break;
        position += step;
    }
    if (found == 0) {
        // Here position is either the command that could not be stepped over or, when all of them
        // fitted, the limit itself.
        RefuseAt(position);
        return false;
    }

    // Bytes after the end command are not kept.
    auto* copy = static_cast<uint8_t*>(GlobalMemPool().AllocPublic(found));
    if (!copy) {
        ReportError(ErrSet, "Insufficient memory in Grob.\n\n");
        return false;
    }
    std::memcpy(copy, source, found);
    list = copy;
    // Fits 16 bits because the walk stopped at MaxLength.
    length = uint16_t(found);

    // Fills the cache with this surface's font; a later call with another surface gets the same
    // non-zero values back.
    GetWidth(surface);
    GetHeight(surface);
    return true;
}

int16_t Grob::GetWidth(CSurface* surface)
{
    if (width == 0 && length > 0)
        width = int16_t(Extent(list, length, surface, true));
    return width;
}

int16_t Grob::GetHeight(CSurface* surface)
{
    if (height == 0 && length > 0)
        height = int16_t(Extent(list, length, surface, false));
    return height;
}

void Grob::DrawAt(CSurface& surface, int32_t x, int32_t y)
{
    Scale scale;
    scale.originX = x;
    scale.originY = y;
    Replay(list, length, surface, scale);
}

void Grob::DrawScaled(CSurface& surface, int32_t x, int32_t y, int32_t w, int32_t h)
{
    Scale scale;
    scale.originX = x;
    scale.originY = y;
    // Taken before the replay because they are the divisors in Scale; the surface's font matters
    // only if a value is still 0.
    const int16_t listWidth = GetWidth(&surface);
    const int16_t listHeight = GetHeight(&surface);
    // One zero is enough to leave both axes unscaled: a lone line from (0, 0) to (50, 0) has
    // height 0, so w is ignored as well.
    if (listWidth != 0 && listHeight != 0) {
        scale.scaled = true;
        scale.w = w;
        scale.h = h;
        scale.listWidth = listWidth;
        scale.listHeight = listHeight;
    }
    Replay(list, length, surface, scale);
}
