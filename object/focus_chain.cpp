/*
 * Moves the keyboard focus among an ordered row of parts and answers for the composite that holds
 * them. Who has the focus is not stored here: the parts' own flags are read afresh through
 * Focused, and only a press is remembered between calls. Requests from outside arrive in Focus,
 * which enters at one end or queries; a released Tab arrives in HandleTab, which steps inside or
 * passes on to the composite's siblings. NotePress and SettlePress must bracket the delivery of an
 * event to the parts.
 */
#include "object/focus_chain.h"

#include "object/object.h"
#include "object/object_list.h"
#include "window/event.h"

CFocusChain::CFocusChain(CObject* composite)
    : Composite(composite)
{
}

void CFocusChain::Add(CObject* part)
{
    if (part)
        Parts.push_back(part);
}

void CFocusChain::AddList(const CObjectList& list)
{
    for (CObject* child = list.GetFirst(); child; child = child->GetNext())
        Parts.push_back(child);
}

CObject* CFocusChain::Focused() const
{
    for (CObject* part : Parts) {
        if (part->GetHasFocus())
            return part;
    }
    return nullptr;
}

// Asks FocusQuery from the chosen end inwards, so parts that refuse are skipped: of A, B, C with C
// disabled, `last` gives B.
CObject* CFocusChain::EndPart(bool last) const
{
    const std::size_t count = Parts.size();
    for (std::size_t i = 0; i < count; ++i) {
        CObject* part = Parts[last ? count - 1 - i : i];
        if (part->Focus(FocusQuery))
            return part;
    }
    return nullptr;
}

void CFocusChain::HoldFocus(bool hold)
{
    if (Composite)
        Composite->HoldFocus(hold);
}

bool CFocusChain::Enter(int request, bool backward)
{
    // Read before the loop: once a part accepts, two parts can hold the focus and Focused would
    // answer whichever stands first.
    CObject* before = Focused();
    const std::size_t count = Parts.size();
    for (std::size_t i = 0; i < count; ++i) {
        CObject* part = Parts[backward ? count - 1 - i : i];
        if (!part->Focus(request))
            continue;
        // Given before taken: at no moment does nobody hold it.
        if (before && before != part)
            before->Focus(FocusLose);
        HoldFocus(true);
        return true;
    }
    return false;
}

bool CFocusChain::Focus(int request)
{
    // Losing comes before the enabled test, so a composite disabled while it holds the focus can
    // still give it up.
    if (request == FocusLose) {
        for (CObject* part : Parts)
            part->Focus(FocusLose);
        HoldFocus(false);
        return true;
    }
    if (!Composite || !Composite->IsEnabled())
        return false;
    switch (request) {
    case FocusTake:
        if (Focused()) {
            HoldFocus(true);
            return true;
        }
        return Enter(FocusTake, false);
    case FocusForward:
        return Enter(FocusForward, false);
    case FocusBackward:
        return Enter(FocusBackward, true);
    case FocusQuery:
        return EndPart(false) != nullptr;
    case FocusPastLast:
    case FocusPastFirst: {
        CObject* end = EndPart(request == FocusPastLast);
        return end && end->GetHasFocus() && end->Focus(request);
    }
    default:
        return false;
    }
}

bool CFocusChain::HandleTab(CEvent& event)
{
    if (!Composite || event.Claimed || !event.IsKeyUp(KeyTab))
        return false;
    CObject* focused = Focused();
    if (!focused)
        return false;
    const bool backward = (event.Modifier & ModifierAnyShift) != 0;
    // A part of parts moves the focus among them itself, up to its end.
    if (!focused->Focus(backward ? FocusPastFirst : FocusPastLast))
        return false;
    std::size_t index = 0;
    // Ends without a bounds test because Focused returned one of these parts.
    while (Parts[index] != focused)
        ++index;
    const int request = backward ? FocusBackward : FocusForward;
    for (;;) {
        if (backward ? index == 0 : index + 1 == Parts.size())
            break;
        index = backward ? index - 1 : index + 1;
        // A refusal just moves on: with A focused and B refusing, Tab tries index 1, then 2, and
        // lands on C.
        if (Parts[index]->Focus(request)) {
            focused->Focus(FocusLose);
            event.Claimed = 1;
            return true;
        }
    }
    // Past the end: on to the composite's own neighbours.
    if (backward)
        Composite->FocusPrevious();
    else
        Composite->FocusNext();
    event.Claimed = 1;
    return true;
}

void CFocusChain::NotePress(const CEvent& event)
{
    Pressed = event.IsMouseDown(ButtonLeft);
    BeforePress = Pressed ? Focused() : nullptr;
}

void CFocusChain::SettlePress()
{
    if (!Pressed)
        return;
    Pressed = false;
    // The part that took the focus by this press: the last one that has it
    // besides the one that had it before.
    CObject* taker = nullptr;
    for (CObject* part : Parts) {
        if (part != BeforePress && part->GetHasFocus())
            taker = part;
    }
    // Without a taker nothing is cleared, so pressing empty space or the old holder again leaves
    // its focus alone.
    if (taker) {
        for (CObject* part : Parts) {
            if (part != taker && part->GetHasFocus())
                part->Focus(FocusLose);
        }
    }
    if (Composite)
        HoldFocus(Focused() != nullptr);
}
