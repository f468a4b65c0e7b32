#pragma once

#include <cstdint>

struct CVertex {
    int16_t x = 0;
    int16_t y = 0;
};

// The points of a polygon or polyline in the order added. The array comes
// from the MemSeg pool and holds exactly Count() points: each append takes a
// new array one point longer, copies the old points and gives the old array
// back, so a list costs no spare room.
class CVertexList {
public:
    CVertexList() = default;
    ~CVertexList() { Clear(); }
    CVertexList(const CVertexList&) = delete;
    CVertexList& operator=(const CVertexList&) = delete;

    // False, with "Error - insufficient memory to add vertex." stored, when
    // the longer array cannot be had; the list is then unchanged.
    bool Append(int16_t x, int16_t y);
    uint32_t Count() const { return count; }
    // The point at the index; (0, 0) past the end.
    CVertex At(uint32_t index) const;
    // Gives the array back; the count becomes 0.
    void Clear();

private:
    CVertex* points = nullptr;
    uint32_t count = 0;
};
