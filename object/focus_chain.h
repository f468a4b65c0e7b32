#pragma once

#include <cstddef>
#include <vector>

class CEvent;
class CObject;
class CObjectList;

// The parts of a composite control in Tab order, as the composite hands
// them to the focus walk: a clock's fields and button, a notebook page's
// tab and controls, a board's held objects row by row. The chain links the
// parts without owning them and without touching their sibling links.
//
// The walk answers the composite's focus requests for it: Tab from outside
// enters at the first part that takes the focus (Shift+Tab at the last),
// Tab walks the parts, and Tab past the last (Shift+Tab past the first)
// leaves the composite for its own next (previous) sibling. A part may be a
// composite itself: it is entered, walked and left the same way. The
// composite holds the focus while one of its parts does.
//
// A left press moves the focus only to a part that takes it: when another
// part than the one holding the focus took it, that one loses it; a press
// that no part takes leaves the focus where it was.
class CFocusChain {
public:
    // A chain without a composite only settles presses among the parts (a
    // dialog's children): it holds and leaves nothing itself.
    explicit CFocusChain(CObject* composite = nullptr);

    // Appends in Tab order; null is left out.
    void Add(CObject* part);
    // Every child of the list, in order.
    void AddList(const CObjectList& list);
    std::size_t GetCount() const { return Parts.size(); }
    CObject* GetAt(std::size_t index) const { return Parts[index]; }
    // The part that holds the focus, or null.
    CObject* Focused() const;

    // The composite's Focus(request), answered with its parts: losing the
    // focus takes it from every part; taking it keeps a part that has it,
    // else enters at the first part; Tab and Shift+Tab enter at the first
    // or last part; the query asks the parts; past-last and past-first ask
    // the last or first part that can take the focus, when it has it.
    bool Focus(int request);

    // Tab or Shift+Tab released while a part has the focus: the next part
    // (or previous) that takes it, or out of the composite past the end.
    // A part that walks parts of its own is left to move the focus itself
    // until it stands on its own last (or first) part. True, with the event
    // claimed, when the focus moved here.
    bool HandleTab(CEvent& event);

    // Around a left press reaching the parts: NotePress before remembers
    // the part holding the focus, SettlePress after takes the focus from
    // it when another part took it, and lets the composite hold the focus
    // exactly while a part does. Other events change nothing.
    void NotePress(const CEvent& event);
    void SettlePress();

private:
    // From the first part on (or the last part back), the first that
    // accepts the request; the part that had the focus before loses it.
    bool Enter(int request, bool backward);
    // The last (or first) part that can take the focus, or null.
    CObject* EndPart(bool last) const;
    void HoldFocus(bool hold);

    CObject* Composite; // not owned
    std::vector<CObject*> Parts; // not owned
    CObject* BeforePress = nullptr;
    bool Pressed = false;
};
