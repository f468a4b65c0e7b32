// Feeds arbitrary bytes to a display list: the first six bytes place the
// replay (origin x and y as signed bytes, box width and height as signed
// 16-bit little-endian numbers), the rest is the list. Set, the extent and
// both replays run into a small surface; the sanitizers judge the reads and
// writes, the checks below hold the list to its own promises.
#include "foundation/memseg.h"
#include "graphics/grob.h"
#include "graphics/surface.h"

#include <cstdlib>
#include <cstring>

namespace {

int16_t Signed16(const uint8_t* at) { return int16_t(uint16_t(at[0] | at[1] << 8)); }

CSurface& Target()
{
    static CSurface surface;
    if (surface.GetKind() != CSurface::Kind::Offscreen && !surface.CreateOffscreen(48, 32, 8))
        std::abort();
    return surface;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    int32_t x = 3, y = 2, w = 40, h = 24;
    if (size >= 6) {
        x = int8_t(data[0]);
        y = int8_t(data[1]);
        w = Signed16(data + 2);
        h = Signed16(data + 4);
        data += 6;
        size -= 6;
    }
    CSurface& surface = Target();
    {
        Grob grob;
        const uint32_t given = size > UINT32_MAX ? UINT32_MAX : uint32_t(size);
        const bool kept = grob.Set(size ? data : nullptr, given, &surface);
        if (kept) {
            const uint32_t length = grob.GetLength();
            if (length == 0 || length > Grob::MaxLength || length > size
                || grob.GetList()[length - 1] != GrobEnd || std::memcmp(grob.GetList(), data, length) != 0)
                std::abort();
        } else if (!grob.IsEmpty()) {
            std::abort();
        }
        if (grob.GetWidth(&surface) < 0 || grob.GetHeight(&surface) < 0)
            std::abort();
        grob.DrawAt(surface, x, y);
        grob.DrawScaled(surface, x, y, w, h);
    }
    // Nothing else takes pool memory here: every list and vertex array has
    // been given back, and the pool with it.
    if (GlobalMemPool().FirstBlock(MemPool::Fast) || GlobalMemPool().FirstBlock(MemPool::Chip))
        std::abort();
    return 0;
}
