/*
 * Places a window's controls again after a resize. Note has to come first, as it records the
 * described sizes; Apply then works out each box through BoxFor from those and the new window
 * size, not from the current positions, so repeated resizing adds up no drift. Noted controls the
 * window no longer holds are skipped.
 */
#include "app/window_layout.h"

#include "object/object.h"

#include <algorithm>
#include <cstring>

// Entries keep the key pointers, not copies, so the strings must outlive the layout.
void WindowLayout::Note(CObject& window, const Anchor* anchors, std::size_t count)
{
    Entries.clear();
    DescribedWidth = window.GetWidth();
    DescribedHeight = window.GetHeight();
    for (std::size_t i = 0; i < count; ++i) {
        const CObject* control = window.FindByKey(anchors[i].key);
        if (!control || control == &window)
            continue;
        const Box box { control->GetX(), control->GetY(), control->GetWidth(), control->GetHeight() };
        Entries.push_back({ anchors[i].key, anchors[i].across, anchors[i].down, box });
    }
}

void WindowLayout::Follows(Follow follow, int32_t gain, int16_t& start, int16_t& length)
{
    // With a gain of 30, a start of 100 becomes 130 under Moves and a length of 50 becomes 80
    // under Grows; shrinking stops at 0.
    if (follow == Moves)
        start = int16_t(std::max<int32_t>(0, start + gain));
    else if (follow == Grows)
        length = int16_t(std::max<int32_t>(0, length + gain));
}

WindowLayout::Box WindowLayout::BoxFor(const char* key, int32_t width, int32_t height) const
{
    for (const Entry& placed : Entries) {
        if (std::strcmp(placed.key, key) != 0)
            continue;
        Box box = placed.described;
        Follows(placed.across, WidthGain(width), box.x, box.width);
        Follows(placed.down, HeightGain(height), box.y, box.height);
        return box;
    }
    return Box {};
}

void WindowLayout::Apply(CObject& window, int32_t width, int32_t height) const
{
    for (const Entry& placed : Entries) {
        CObject* control = window.FindByKey(placed.key);
        if (!control || control == &window)
            continue;
        const Box box = BoxFor(placed.key, width, height);
        control->SetX(box.x);
        control->SetY(box.y);
        control->SetWidth(box.width);
        control->SetHeight(box.height);
    }
}
