#pragma once

#include <cstdint>

class CSurface;

// Command codes of a display list. Every coordinate or size operand is one
// unsigned byte; texts are zero-terminated byte strings inside the list
// (their style codes work as in DrawString). 3 and 8 are not commands.
enum GrobCommand : uint8_t {
    GrobColor = 0, // colour number                    2 bytes
    GrobLine = 1, // x1, y1, x2, y2                     5 bytes
    GrobFrame = 2, // x1, y1, x2, y2: four lines         5 bytes
    GrobText = 4, // x, y, text: top-left at (x, y)     4 + text length
    GrobCenteredText = 5, // x, y, text: centred on (x, y)  4 + text length
    GrobOutline = 6, // n, n points: closed polyline     2 + 2n
    GrobPolygon = 7, // n, n points: filled polygon      2 + 2n
    GrobExtent = 9, // w, h: counts towards the extent  3 bytes
    GrobEnd = 99, // 'c': the list ends                1 byte
};

// A small display list: drawing commands with 8-bit coordinates, replayed
// onto a surface at its own size or scaled into a box. The list knows its
// extent (the largest x and y its commands reach), so scaling needs nothing
// else. The bytes live in the MemSeg pool.
//
// Lists may come from descriptions, so Set checks every command against the
// bytes given: a list is kept only when each command's operands (texts with
// their NUL included) lie inside them and an end command follows within
// MaxLength bytes.
class Grob {
public:
    static constexpr uint32_t MaxLength = 65535;

    Grob() = default;
    ~Grob() { Release(); }
    Grob(const Grob&) = delete;
    Grob& operator=(const Grob&) = delete;

    // Copies the list that starts at `list` (at most `size` bytes are read)
    // and works out its extent with the surface's current font (texts
    // measure nothing without a surface). The old list is given back first.
    // False, with the Grob empty, for a list that is refused ("Unrecognized
    // command at %d in Grob list.\n\n" with the position of the command that
    // is unknown or does not fit, or where the end command is missing) or
    // when memory runs out ("Insufficient memory in Grob.\n\n").
    bool Set(const uint8_t* list, uint32_t size, CSurface* surface);

    // The extent; 0 for an empty list. Worked out once and cached (a value
    // of 0 is worked out again), so a list with texts must be set again when
    // the font changes. At most INT16_MAX.
    int16_t GetWidth(CSurface* surface);
    int16_t GetHeight(CSurface* surface);

    // Replays the list with its coordinates as pixel offsets from (x, y).
    void DrawAt(CSurface& surface, int32_t x, int32_t y);
    // Replays the list scaled so that its extent fills w x h pixels at
    // (x, y); a list whose width or height is 0 is drawn unscaled.
    void DrawScaled(CSurface& surface, int32_t x, int32_t y, int32_t w, int32_t h);

    // Gives the list back; the Grob is empty again.
    void Clear() { Release(); }

    bool IsEmpty() const { return length == 0; }
    // Bytes in the list, the end command included.
    uint32_t GetLength() const { return length; }
    const uint8_t* GetList() const { return list; }

private:
    void Release();

    uint8_t* list = nullptr;
    uint16_t length = 0;
    int16_t width = 0;
    int16_t height = 0;
};
