/*
 * Keeps an owning, doubly linked list of objects, threaded through their own sibling links, and
 * passes drawing, events, focus and description on to them. Insert and Remove do the relinking and
 * keep head and tail in step; the bulk operations are built on them. As an object has just one
 * pair of links, it can stand in one list at a time. Reading creates children through the class
 * registry and leaves a line that a child does not know current for the list to test.
 */
#include "object/object_list.h"

#include "describe/desc_file.h"
#include "foundation/report_error.h"
#include "object/focus_chain.h"
#include "object/object.h"
#include "object/registry.h"
#include "window/event.h"
#include "window/screen.h"

namespace {

bool IsTabRelease(const CEvent& event) { return event.IsKeyUp(KeyTab); }

} // namespace

CObjectList::~CObjectList() { DeleteAll(); }

CObject* CObjectList::GetAt(uint32_t index) const
{
    CObject* object = head;
    for (uint32_t i = 0; object && i < index; ++i)
        object = object->GetNext();
    return object;
}

// Links the object in front of the one now at `position`. In a list A, B, position 1 gives before
// = B and after = A, so the order becomes A, object, B; a position past the end finds nothing and
// appends. The object must not be in a list already, since its links are overwritten.
void CObjectList::Insert(CObject* object, uint16_t position)
{
    if (!object)
        return;
    CObject* before = position == AtEnd ? nullptr : GetAt(position);
    CObject* after = before ? before->GetPrev() : tail;
    object->SetPrev(after);
    object->SetNext(before);
    if (after)
        after->SetNext(object);
    else
        head = object;
    if (before)
        before->SetPrev(object);
    else
        tail = object;
}

bool CObjectList::Contains(const CObject* object) const
{
    for (const CObject* child = head; child; child = child->GetNext()) {
        if (child == object)
            return true;
    }
    return false;
}

bool CObjectList::Remove(CObject* object)
{
    if (!head)
        return false;
    // The links alone do not tell which list an object is in; without the search, removing another
    // list's object would cut it out there and could change this list's head or tail.
    if (!object || !Contains(object)) {
        ReportError(ErrSet, "Couldn't find CObject in the list.");
        return false;
    }
    CObject* prev = object->GetPrev();
    CObject* next = object->GetNext();
    if (prev)
        prev->SetNext(next);
    else
        head = next;
    if (next)
        next->SetPrev(prev);
    else
        tail = prev;
    object->SetNext(nullptr);
    object->SetPrev(nullptr);
    return true;
}

void CObjectList::RemoveAll()
{
    while (head)
        Remove(head);
}

void CObjectList::DeleteAll()
{
    while (CObject* first = head) {
        Remove(first);
        delete first;
    }
}

void CObjectList::MoveAllTo(CObjectList& other)
{
    // Moving a list into itself would append each removed head again, and the loop would never
    // end.
    if (&other == this)
        return;
    while (CObject* first = head) {
        Remove(first);
        other.Insert(first, AtEnd);
    }
}

CObject* CObjectList::FindByKey(const char* key) const
{
    for (CObject* child = head; child; child = child->GetNext()) {
        // FindByKey is virtual, so a child may answer with an object inside it. With duplicate
        // keys the first match in list order wins.
        if (CObject* found = child->FindByKey(key))
            return found;
    }
    return nullptr;
}

bool CObjectList::DrawAll() const
{
    for (CObject* child = head; child; child = child->GetNext()) {
        if (!child->Draw())
            return false;
    }
    return true;
}

bool CObjectList::RefreshAll() const
{
    bool drew = false;
    for (CObject* child = head; child; child = child->GetNext()) {
        if (child->Refresh())
            drew = true;
    }
    return drew;
}

CObject* CObjectList::DispatchEvent(CEvent& event) const
{
    // A press moves the focus only to a child that takes it.
    CFocusChain press;
    if (event.IsMouseDown(ButtonLeft)) {
        press.AddList(*this);
        press.NotePress(event);
    }
    CObject* taker = nullptr;
    for (CObject* child = head; child; child = child->GetNext()) {
        // Every child gets the event, even after one has answered; the last answer is the one
        // returned.
        if (CObject* answer = child->HandleEvent(event))
            taker = answer;
    }
    press.SettlePress();
    return taker;
}

void CObjectList::UnfocusAll() const
{
    for (CObject* child = head; child; child = child->GetNext())
        child->Focus(FocusLose);
}

bool CObjectList::FocusFirst() const
{
    for (CObject* child = head; child; child = child->GetNext()) {
        if (child->Focus(FocusTake))
            return true;
    }
    return false;
}

bool CObjectList::FocusLast() const
{
    for (CObject* child = tail; child; child = child->GetPrev()) {
        if (child->Focus(FocusTake))
            return true;
    }
    return false;
}

bool CObjectList::HasFocusable() const
{
    for (CObject* child = head; child; child = child->GetNext()) {
        if (child->Focus(FocusQuery))
            return true;
    }
    return false;
}

bool CObjectList::TabPastLast(const CEvent& event) const
{
    if (!IsTabRelease(event) || (event.Modifier & ModifierAnyShift) != 0)
        return false;
    for (CObject* child = tail; child; child = child->GetPrev()) {
        // The first child from the tail that can take the focus decides alone: with A, B, C and C
        // disabled, only a focus on B counts. FocusPastLast then lets a child with parts of its
        // own refuse.
        if (child->Focus(FocusQuery))
            return child->GetHasFocus() && child->Focus(FocusPastLast);
    }
    return false;
}

bool CObjectList::TabPastFirst(const CEvent& event) const
{
    if (!IsTabRelease(event) || (event.Modifier & ModifierAnyShift) == 0)
        return false;
    for (CObject* child = head; child; child = child->GetNext()) {
        if (child->Focus(FocusQuery))
            return child->GetHasFocus() && child->Focus(FocusPastFirst);
    }
    return false;
}

void CObjectList::TrackPointer(CScreen*, int32_t x, int32_t y) const
{
    for (CObject* child = head; child; child = child->GetNext()) {
        // A child without a pointer shape of its own is passed over, so one later in the list
        // under the same point can still set it.
        if (child->Contains(x, y) && child->GetHasCursor()) {
            child->TrackPointer(x, y);
            return;
        }
    }
    SetCursorShape(CursorArrow);
}

// ---- Description ----

int CObjectList::Describe(int mode, CDescFile& file)
{
    if (mode == DescWrite)
        return Write(file);
    if (mode == DescRead)
        return Read(file);
    return DescNextLine;
}

int CObjectList::Write(CDescFile& file) const
{
    int result = DescNextLine; // an empty list
    for (CObject* child = head; child; child = child->GetNext()) {
        result = WriteObject(file, "CObject", child);
        if (result == DescFailed)
            break;
    }
    // The end line is written even after a failure.
    if (file.WriteKeyword("EndObjectList") == DescFailed)
        return DescFailed;
    return result;
}

int CObjectList::Read(CDescFile& file)
{
    // Each list read goes one level deeper; a description nested beyond the
    // cap fails instead of exhausting the stack.
    const CDescNesting level(file);
    if (!level.IsAllowed())
        return DescFailed;
    if (!file.NextLine())
        return DescEnd;
    for (;;) {
        if (file.KeywordIs("CObject")) {
            CObject* child = ClassRegistry().Create(file.GetValue());
            if (!child)
                return DescFailed; // an unknown type fails the whole read
            const int result = child->DescribeAll(DescRead, file);
            // Inserted before the result is checked, so a child that failed halfway belongs to the
            // list and is deleted with it.
            Insert(child, AtEnd);
            if (result != DescDone)
                return result; // DescEnd or DescFailed
            continue; // the line the child left
        }
        // Steps past the end line, so DescDone leaves the caller on a line the list has not used.
        if (file.KeywordIs("EndObjectList"))
            return file.NextLine() ? DescDone : DescEnd;
        return DescDone; // the list ends here; the line is the container's
    }
}

bool CObjectList::WriteTo(const char* keyword, CDescFile& file)
{
    return file.WriteNested(keyword, [&] { return Write(file); }) != DescFailed;
}

int CObjectList::WriteValues(CDescFile& file) const
{
    int result = DescNextLine;
    for (CObject* child = head; child; child = child->GetNext()) {
        result = child->Describe(DescWriteValue, file);
        if (result == DescFailed || result == DescEnd)
            break;
    }
    return result;
}

int CObjectList::DescribeValues(int mode, CDescFile& file) const
{
    // Anything but a failure becomes DescDone, including the DescNextLine of an empty list and an
    // early DescEnd.
    if (mode == DescWriteValue)
        return WriteValues(file) == DescFailed ? DescFailed : DescDone;
    if (mode == DescReadValue)
        return ReadValue(file);
    return DescDone;
}

int CObjectList::ReadValue(CDescFile& file) const
{
    for (CObject* child = head; child; child = child->GetNext()) {
        const int result = child->Describe(DescReadValue, file);
        // DescNotMine is the only answer that passes the line on; the first child with another
        // result settles it, a failure included.
        if (result != DescNotMine)
            return result;
    }
    return DescNotMine;
}
