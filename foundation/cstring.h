#pragma once

#include <cstdint>

// A heap-owned, NUL-terminated byte string kept at its exact size: every
// change allocates the new size, copies and frees the old block. Null is the
// empty string that was never set.
class CString {
public:
    CString() = default;
    ~CString();
    CString(const CString&) = delete;
    CString& operator=(const CString&) = delete;

    void Clear();
    bool Set(const char* text);
    bool Set(const char* text, uint32_t length);
    bool Append(const char* text);
    bool InsertChar(char c, uint32_t position);
    bool DeleteChar(uint32_t position);
    // Exchanges the texts of the two strings; allocates nothing, so a caller
    // can build a new text first and keep the old one when that fails.
    void Swap(CString& other)
    {
        char* mine = block;
        block = other.block;
        other.block = mine;
    }

    const char* GetText() const;
    uint32_t GetLength() const;
    char GetChar(uint32_t index) const;

private:
    char* block = nullptr;
};

// An ordered list of owned CStrings, stored as an exact-size pointer array.
// Out-of-range reads answer the empty text.
class CStringList {
public:
    static constexpr uint32_t End = 0xFFFFFFFF;

    CStringList() = default;
    ~CStringList();
    CStringList(const CStringList&) = delete;
    CStringList& operator=(const CStringList&) = delete;

    void Clear();
    void Reset() { Clear(); }
    bool Insert(const char* text, uint32_t index);
    bool Append(const char* text);
    bool Assign(const CStringList& other);

    const char* GetAt(uint32_t index) const;
    bool SetAt(uint32_t index, const char* text);
    uint32_t Find(const char* text) const;
    uint32_t GetCount() const { return count; }
    uint32_t GetLengthAt(uint32_t index) const;

private:
    CString** entries = nullptr;
    uint32_t count = 0;
};
