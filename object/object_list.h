#pragma once

#include "describe/desc_file.h"
#include "describe/desc_keys.h"

#include <cstdint>

class CEvent;
class CObject;
class CScreen;

// A container's children, in order, threaded through the children's own
// Next and Prev links. The list owns them: deleting the list deletes them.
// An object is in at most one list at a time.
class CObjectList {
public:
    static constexpr uint16_t AtEnd = 0xFFFF;

    CObjectList() = default;
    ~CObjectList();
    CObjectList(const CObjectList&) = delete;
    CObjectList& operator=(const CObjectList&) = delete;

    CObject* GetFirst() const { return head; }
    CObject* GetLast() const { return tail; }
    // Null when the list is shorter.
    CObject* GetAt(uint32_t index) const;
    bool IsEmpty() const { return head == nullptr; }

    // 0: first; AtEnd: last; n: child number n, or last when the list is
    // shorter.
    void Insert(CObject* object, uint16_t position);
    // Unlinks without deleting; false when the object is not in the list.
    bool Remove(CObject* object);
    void RemoveAll();
    void DeleteAll();
    // Appends every child to the other list, in order.
    void MoveAllTo(CObjectList& other);

    CObject* FindByKey(const char* key) const;
    // Stops at the first child that fails.
    bool DrawAll() const;
    // True when any child redrew.
    bool RefreshAll() const;
    // Every child sees the event, claimed or not; the last child that took
    // it is the answer. A left press that gave a child the focus takes it
    // from the child that had it; one that no child took leaves it there.
    CObject* DispatchEvent(CEvent& event) const;

    void UnfocusAll() const;
    bool FocusFirst() const;
    bool FocusLast() const;
    bool HasFocusable() const;
    // Tab (Shift+Tab) released while the last (first) focusable child has
    // the focus: that child's Focus(FocusPastLast / FocusPastFirst).
    bool TabPastLast(const CEvent& event) const;
    bool TabPastFirst(const CEvent& event) const;

    // The first child under the point that shapes its own pointer tracks
    // it; elsewhere the pointer is the arrow.
    void TrackPointer(CScreen* screen, int32_t x, int32_t y) const;

    // The children as an object list: "CObject" lines, each followed by the
    // child's own lines one level deeper, and "EndObjectList". Reading
    // starts after the line that introduced the list.
    int Describe(int mode, CDescFile& file);
    int ReadFrom(CDescFile& file) { return Describe(DescRead, file); }
    // The keyword line, then the list one level deeper.
    bool WriteTo(const char* keyword, CDescFile& file);
    // The value lines of the children (a values document).
    int WriteValues(CDescFile& file) const;
    // Offers the current line to each child's value reader.
    int ReadValue(CDescFile& file) const;
    // A container's value modes: the children's value lines written
    // (DescDone, or DescFailed) or the current line offered to them; any
    // other mode does nothing.
    int DescribeValues(int mode, CDescFile& file) const;

private:
    bool Contains(const CObject* object) const;
    int Write(CDescFile& file) const;
    int Read(CDescFile& file);

    CObject* head = nullptr;
    CObject* tail = nullptr;
};

// The key of a container's object-list field: the list read after its
// keyword line, and written as a nested block under it.
template <auto List, class Owner = DescKeyDetail::OwnerOf<List>>
int DescObjectListReader(Owner& owner, CDescFile& file)
{
    return (owner.*List).ReadFrom(file);
}

template <auto List, class Owner = DescKeyDetail::OwnerOf<List>>
int DescObjectListWriter(Owner& owner, CDescFile& file, const char* keyword)
{
    return (owner.*List).WriteTo(keyword, file) ? DescDone : DescFailed;
}

template <auto List, class Owner = DescKeyDetail::OwnerOf<List>>
constexpr CDescKey<Owner> DescObjectList(const char* keyword)
{
    return { keyword, &DescObjectListReader<List, Owner>, &DescObjectListWriter<List, Owner> };
}
