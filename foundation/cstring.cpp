/*
 * Implements an owning string and an owning list of such strings. A CString holds either no block
 * or one NUL-terminated heap block, and both can stand for empty text; its edits build a fresh
 * block, then release the old one and swap. A CStringList owns an array of pointers exactly as
 * long as its count, and each entry it points to. Lengths are not stored but counted from the text
 * on each call.
 */
#include "foundation/cstring.h"

#include "foundation/heap.h"
#include "foundation/report_error.h"

#include <cstring>
#include <new>

namespace {
// Handed out in place of null, so callers can use the text of an empty string or a missing entry
// without a test.
const char EmptyText[] = "";

const char* SetFailed = "Insufficient memory to set CString.";
const char* ModifyFailed = "Insufficient memory to modify CString.";
} // namespace

CString::~CString() { Clear(); }

void CString::Clear()
{
    HeapRelease(block);
    block = nullptr;
}

bool CString::Set(const char* text)
{
    // Setting the string to its own text changes nothing. Null does not count as a match, so it
    // goes on to store an allocated empty text.
    if (text == block && block)
        return true;
    return Set(text, text ? static_cast<uint32_t>(std::strlen(text)) : 0);
}

// Allocates and copies before freeing, so a part of this string's own text
// can be set; a failure still leaves the string empty.
bool CString::Set(const char* text, uint32_t length)
{
    char* fresh = static_cast<char*>(HeapAllocate(std::size_t(length) + 1));
    if (!fresh) {
        Clear();
        ReportError(ErrSet, SetFailed);
        return false;
    }
    // Null text arrives with length 0, and the test keeps it away from memcpy.
    if (length)
        std::memcpy(fresh, text, length);
    fresh[length] = '\0';
    HeapRelease(block);
    block = fresh;
    return true;
}

bool CString::Append(const char* text)
{
    uint32_t oldLength = GetLength();
    std::size_t addLength = text ? std::strlen(text) : 0;
    // The old block lives until both parts are copied, so the string can be appended to itself. On
    // failure the text stays as it was, and no message is reported here.
    char* fresh = static_cast<char*>(HeapAllocate(oldLength + addLength + 1));
    if (!fresh)
        return false;
    std::memcpy(fresh, GetText(), oldLength);
    std::memcpy(fresh + oldLength, text ? text : EmptyText, addLength);
    fresh[oldLength + addLength] = '\0';
    HeapRelease(block);
    block = fresh;
    return true;
}

bool CString::InsertChar(char c, uint32_t position)
{
    if (!block) {
        const char one[2] = { c, '\0' };
        return Set(one);
    }
    uint32_t length = GetLength();
    // A position past the end appends: 9 in "abc" is taken as 3.
    if (position > length)
        position = length;
    char* fresh = static_cast<char*>(HeapAllocate(std::size_t(length) + 2));
    if (!fresh) {
        ReportError(ErrSet, ModifyFailed);
        return false;
    }
    std::memcpy(fresh, block, position);
    fresh[position] = c;
    // The extra 1 carries the NUL along: inserting at 1 in "abc" moves "bc" and its NUL, 3 bytes.
    std::memcpy(fresh + position + 1, block + position, length - position + 1);
    HeapRelease(block);
    block = fresh;
    return true;
}

bool CString::DeleteChar(uint32_t position)
{
    uint32_t length = GetLength();
    if (length == 0)
        return true;
    // A position past the end removes the last character.
    if (position >= length)
        position = length - 1;
    // `length` bytes suffice for one character less plus the NUL.
    char* fresh = static_cast<char*>(HeapAllocate(length));
    if (!fresh) {
        ReportError(ErrSet, ModifyFailed);
        return false;
    }
    std::memcpy(fresh, block, position);
    // Deleting at 1 in "abc" copies 3 - 1 = 2 bytes, "c" and the NUL.
    std::memcpy(fresh + position, block + position + 1, length - position);
    HeapRelease(block);
    block = fresh;
    return true;
}

const char* CString::GetText() const { return block ? block : EmptyText; }

uint32_t CString::GetLength() const { return block ? static_cast<uint32_t>(std::strlen(block)) : 0; }

// Without a block the length is 0, so the index test also keeps null from being read.
char CString::GetChar(uint32_t index) const { return index < GetLength() ? block[index] : '\0'; }

CStringList::~CStringList() { Clear(); }

void CStringList::Clear()
{
    for (uint32_t i = 0; i < count; ++i)
        delete entries[i];
    HeapRelease(entries);
    entries = nullptr;
    count = 0;
}

bool CStringList::Insert(const char* text, uint32_t index)
{
    // Array and entry are both complete before the list is touched, so a failure leaves it
    // unchanged. The text may come from one of this list's own entries, since they stay alive
    // throughout.
    auto** fresh = static_cast<CString**>(HeapAllocate(sizeof(CString*) * (std::size_t(count) + 1)));
    if (!fresh) {
        ReportError(ErrSet, "Insufficient memory for a String list.");
        return false;
    }
    CString* entry = new (std::nothrow) CString;
    if (!entry || !entry->Set(text)) {
        delete entry;
        HeapRelease(fresh);
        ReportError(ErrSet, "Insufficient memory for a String list entry.");
        return false;
    }
    uint32_t to = 0;
    bool placed = false;
    for (uint32_t from = 0; from < count; ++from) {
        // An index at or beyond the count never matches, and the entry then goes last. Index 1 in
        // a list of a and b gives a, new, b.
        if (from == index) {
            fresh[to++] = entry;
            placed = true;
        }
        fresh[to++] = entries[from];
    }
    if (!placed)
        fresh[to] = entry;
    // Only the pointer array is released; the strings themselves now belong to the new array.
    HeapRelease(entries);
    entries = fresh;
    ++count;
    return true;
}

bool CStringList::Append(const char* text) { return Insert(text, End); }

// Sizes the pointer array once for all of the other list's entries (still
// exactly as long as the list), so copying n entries costs n, not n squared.
bool CStringList::Assign(const CStringList& other)
{
    // Must come before Clear, which would otherwise empty the source as well.
    if (&other == this)
        return true;
    Clear();
    if (other.count == 0)
        return true;
    auto** fresh = static_cast<CString**>(HeapAllocate(sizeof(CString*) * std::size_t(other.count)));
    if (!fresh) {
        ReportError(ErrSet, "Insufficient memory for a String list.");
        return false;
    }
    entries = fresh;
    for (uint32_t i = 0; i < other.count; ++i) {
        CString* entry = new (std::nothrow) CString;
        if (!entry || !entry->Set(other.GetAt(i))) {
            // The failed entry is not in the array yet, so Clear would not reach it.
            delete entry;
            Clear();
            ReportError(ErrSet, "Insufficient memory for a String list entry.");
            return false;
        }
        entries[i] = entry;
        // The count grows with each stored entry because the remaining slots are uninitialised;
        // Clear after a failure then deletes just the filled ones.
        count = i + 1;
    }
    return true;
}

const char* CStringList::GetAt(uint32_t index) const
{
    return index < count ? entries[index]->GetText() : EmptyText;
}

bool CStringList::SetAt(uint32_t index, const char* text)
{
    // An index out of range is refused without a message. When Set fails, the entry remains in the
    // list but is empty.
    return index < count && entries[index]->Set(text);
}

uint32_t CStringList::Find(const char* text) const
{
    for (uint32_t i = 0; i < count; ++i) {
        // Null is searched for as empty text, and among equal entries the first is found.
        if (std::strcmp(entries[i]->GetText(), text ? text : EmptyText) == 0)
            return i;
    }
    return End;
}

uint32_t CStringList::GetLengthAt(uint32_t index) const
{
    return index < count ? entries[index]->GetLength() : 0;
}
