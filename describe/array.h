#pragma once

#include <cstddef>
#include <cstdint>

class CDescFile;

// A growable array of fixed-size numeric elements held at its exact size:
// every insertion allocates a block one element larger, copies and frees the
// old one. Derived classes fix the element size and its text form; the
// description form is a block of numbered lines.
class CArray {
public:
    static constexpr uint32_t End = 0xFFFFFFFF;
    // Room for the text of any element, NUL included.
    static constexpr std::size_t ElementTextSize = 24;

    CArray(const CArray&) = delete;
    CArray& operator=(const CArray&) = delete;

    virtual void CopyElement(const void* source, void* destination);
    virtual void FreeStorage(void* block);
    virtual void* AllocStorage(uint32_t elements);
    virtual ~CArray();
    // Places a copy of the element before old element index; an index at or
    // beyond the count (End) appends. False, with the message, when out of memory.
    virtual bool InsertAt(uint32_t index, const void* element);
    virtual void FormatElement(uint32_t index, char* text, std::size_t size) = 0;
    virtual bool ParseElement(uint32_t index, const char* text) = 0;

    void Clear();
    uint32_t GetCount() const { return count; }
    // Null when index is out of range.
    void* GetPtr(uint32_t index) const;

    // Numbered lines set elements 0, 1, ... in file order (their numbers are
    // not used); elements beyond them keep their values.
    int ReadFrom(CDescFile& file);
    // The keyword line and one numbered line per element; DescDone for an
    // empty array, which writes the keyword line only.
    int WriteTo(const char* keyword, CDescFile& file);

protected:
    explicit CArray(uint32_t size)
        : elementSize(size)
    {
    }

    uint8_t* data = nullptr;
    uint32_t count = 0;
    uint32_t elementSize;
};

class CULongArray : public CArray {
public:
    CULongArray()
        : CArray(sizeof(uint32_t))
    {
    }

    void FormatElement(uint32_t index, char* text, std::size_t size) override;
    bool ParseElement(uint32_t index, const char* text) override;

    // Requires index < count; an index out of range answers 0.
    uint32_t Get(uint32_t index) const;
    bool InsertValue(uint32_t index, uint32_t value);
    bool AppendValue(uint32_t value) { return InsertValue(End, value); }
    // Appends zero elements until index exists, then overwrites it; false if
    // an append fails (the elements appended so far stay).
    bool SetAt(uint32_t index, uint32_t value);
};

class CUShortArray : public CArray {
public:
    CUShortArray()
        : CArray(sizeof(uint16_t))
    {
    }

    void FormatElement(uint32_t index, char* text, std::size_t size) override;
    bool ParseElement(uint32_t index, const char* text) override;

    uint16_t Get(uint32_t index) const;
    bool InsertValue(uint32_t index, uint16_t value);
    bool AppendValue(uint16_t value) { return InsertValue(End, value); }
    bool SetAt(uint32_t index, uint16_t value);
};
