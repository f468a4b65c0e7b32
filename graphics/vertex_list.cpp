/*
 * Grows a point array by one element at a time, filling the new block before the old one is given
 * back, so a failed append loses nothing.
 */
#include "graphics/vertex_list.h"

#include "foundation/memseg.h"
#include "foundation/report_error.h"

#include <cstddef>
#include <cstring>

bool CVertexList::Append(int16_t x, int16_t y)
{
    const std::size_t bytes = (std::size_t(count) + 1) * sizeof(CVertex);
    // At UINT32_MAX points the count would wrap to 0, so that case takes the same path as a
    // refused allocation.
    auto* grown = count == UINT32_MAX ? nullptr : static_cast<CVertex*>(GlobalMemPool().AllocPublic(bytes));
    if (!grown) {
        ReportError(ErrSet, "Error - insufficient memory to add vertex.");
        return false;
    }
    if (count > 0)
        std::memcpy(grown, points, std::size_t(count) * sizeof(CVertex));
    grown[count] = { x, y };
    if (points)
        GlobalMemPool().Free(points);
    points = grown;
    ++count;
    return true;
}

CVertex CVertexList::At(uint32_t index) const { return index < count ? points[index] : CVertex {}; }

void CVertexList::Clear()
{
    if (points)
        GlobalMemPool().Free(points);
    points = nullptr;
    count = 0;
}
