/*
 * Stores fixed-size numbers in one block and converts them to and from numbered description lines.
 * InsertAt is the one place where the block grows; appending and setting past the end both come
 * down to it. ReadFrom and WriteTo handle the lines and leave the text of each element to the
 * derived class through ParseElement and FormatElement. The two number classes share their element
 * access through the templates ElementAt and StoreAt.
 */
#include "describe/array.h"

#include "describe/desc_file.h"
#include "foundation/cstring.h"
#include "foundation/heap.h"
#include "foundation/report_error.h"

#include <cstring>

void CArray::CopyElement(const void* source, void* destination)
{
    std::memcpy(destination, source, elementSize);
}

void CArray::FreeStorage(void* block) { HeapRelease(block); }

// The product is formed in size_t: 0x40000000 elements of 4 bytes would wrap to 0 in 32 bits.
void* CArray::AllocStorage(uint32_t elements) { return HeapAllocate(std::size_t(elements) * elementSize); }

// In a base destructor the virtual FreeStorage call resolves to CArray's own version, not to an
// override in a derived class.
CArray::~CArray() { Clear(); }

void CArray::Clear()
{
    if (data)
        FreeStorage(data);
    data = nullptr;
    count = 0;
}

void* CArray::GetPtr(uint32_t index) const
{
    // End is out of range for any count, since no 32-bit count is greater than it.
    return index < count ? data + std::size_t(index) * elementSize : nullptr;
}

bool CArray::InsertAt(uint32_t index, const void* element)
{
    // One more element would wrap the count to 0.
    if (count == UINT32_MAX) {
        ReportError(ErrSet, "Insufficient memory in CArray::Insert().");
        return false;
    }
    auto* fresh = static_cast<uint8_t*>(AllocStorage(count + 1));
    if (!fresh) {
        ReportError(ErrSet, "Insufficient memory in CArray::Insert().");
        return false;
    }
    uint8_t* to = fresh;
    // Inserting 6 at index 1 of 5, 7, 9 copies 5, then 6, then 7 and 9. The old block is freed
    // only after this, so element may point into it.
    for (uint32_t from = 0; from < count; ++from) {
        if (from == index) {
            CopyElement(element, to);
            to += elementSize;
        }
        CopyElement(data + std::size_t(from) * elementSize, to);
        to += elementSize;
    }
    if (index >= count)
        CopyElement(element, to);
    if (data)
        FreeStorage(data);
    data = fresh;
    ++count;
    return true;
}

int CArray::ReadFrom(CDescFile& file)
{
    CStringList lines;
    int code = file.ReadNumberedLines(lines);
    if (code == DescFailed)
        return DescFailed;
    for (uint32_t i = 0; i < lines.GetCount(); ++i) {
        // A failure here leaves the elements of the earlier lines already set.
        if (!ParseElement(i, lines.GetAt(i)))
            return DescFailed;
    }
    return code;
}

int CArray::WriteTo(const char* keyword, CDescFile& file)
{
    CStringList lines;
    char text[ElementTextSize];
    // All elements are turned into text before anything is written, so a failed append leaves the
    // file untouched.
    for (uint32_t i = 0; i < count; ++i) {
        FormatElement(i, text, sizeof text);
        if (!lines.Append(text))
            return DescFailed;
    }
    if (file.WriteNumberedLines(keyword, lines) == DescFailed)
        return DescFailed;
    return count == 0 ? DescDone : DescNextLine;
}

namespace {

// The element at index read as Value; 0 when index is out of range.
template <class Value> Value ElementAt(const CArray& array, uint32_t index)
{
    Value element = 0;
    // Copying the bytes out avoids reading them through a cast pointer.
    if (const void* at = array.GetPtr(index))
        std::memcpy(&element, at, sizeof element);
    return element;
}

// Appends zero elements until index exists, then overwrites it; false if an
// append fails (the elements appended so far stay).
template <class Array, class Value> bool StoreAt(Array& array, uint32_t index, Value value)
{
    // No array can hold an element at End.
    if (index == CArray::End)
        return false;
    // Storing 9 at index 4 of a 2-element array appends three zeros, then overwrites the last.
    // After the loop GetPtr cannot answer null.
    while (array.GetCount() <= index) {
        if (!array.AppendValue(0))
            return false;
    }
    std::memcpy(array.GetPtr(index), &value, sizeof value);
    return true;
}

} // namespace

void CULongArray::FormatElement(uint32_t index, char* text, std::size_t size)
{
    std::snprintf(text, size, "%lu", static_cast<unsigned long>(Get(index)));
}

bool CULongArray::ParseElement(uint32_t index, const char* text)
{
    return SetAt(index, uint32_t(ParseDescNumber(text)));
}

uint32_t CULongArray::Get(uint32_t index) const { return ElementAt<uint32_t>(*this, index); }

bool CULongArray::InsertValue(uint32_t index, uint32_t value) { return InsertAt(index, &value); }

bool CULongArray::SetAt(uint32_t index, uint32_t value) { return StoreAt(*this, index, value); }

void CUShortArray::FormatElement(uint32_t index, char* text, std::size_t size)
{
    std::snprintf(text, size, "%hu", Get(index));
}

bool CUShortArray::ParseElement(uint32_t index, const char* text)
{
    // The cast keeps the low 16 bits, so 70000 would be stored as 4464.
    return SetAt(index, uint16_t(ParseDescNumber(text)));
}

uint16_t CUShortArray::Get(uint32_t index) const { return ElementAt<uint16_t>(*this, index); }

bool CUShortArray::InsertValue(uint32_t index, uint16_t value) { return InsertAt(index, &value); }

bool CUShortArray::SetAt(uint32_t index, uint16_t value) { return StoreAt(*this, index, value); }
