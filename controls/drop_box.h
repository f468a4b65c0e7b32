#pragma once

#include "controls/button.h"
#include "controls/list_box.h"
#include "foundation/cstring.h"
#include "object/object.h"
#include "window/popup_window.h"

#include <cstdint>

// The pop-up list of a drop box: a list box filling a borderless pop-up.
// Pressing an item and releasing the button, a double click or Enter
// closes it with that item chosen; Escape or a press outside closes it with
// the item that was current when it opened.
class CDropList : public CPopupWindow {
public:
    CDropList();
    ~CDropList() override;

    // The list box, then the whole pop-up to its window.
    bool Draw() override;
    CObject* HandleEvent(CEvent& event) override;

    // Opens the pop-up at the screen position with the list box filling it
    // (its items as they are, the scroll bar scrollBarWidth wide), the
    // initial item current and at the top, and pumps messages until the
    // pop-up is closed. False when the pop-up or the list box cannot be made.
    bool RunList(CScreen* owner, int16_t x, int16_t y, int16_t width, int16_t height, uint32_t initial,
        int16_t scrollBarWidth);

    CListBox& GetListBox() { return ListBox; }
    const CListBox& GetListBox() const { return ListBox; }
    uint32_t GetInitialItem() const { return InitialItem; }
    // The last run ended without a choice (Escape or a press outside).
    bool WasCancelled() const { return Cancelled; }

private:
    uint32_t InitialItem;
    CListBox ListBox;
    bool Cancelled;
};

// One item of a list shown in a white box with an arrow button at its right
// end. Pressing and releasing the arrow opens the list just below the box
// (above it when there is no room below on the display); so do Space,
// Enter, F4 and Alt+Down while the box has the focus. Up, Down, Home, End,
// Page Up and Page Down move through the items with the list closed, and
// typing the first letters of an item picks it. The value is the text of
// the item shown (Current, counting from 1; 0 for none).
class CDropBox : public CObject {
public:
    static constexpr const char* StaticTypeName() { return "DropBox"; }

    static constexpr uint16_t DefaultMaxHeight = 200;
    // The outline of a sunken field, whose arrow button looks flat.
    static constexpr uint8_t FieldOutline = 6;
    static constexpr uint8_t FlatButtonOutline = 5;
    // What every other outline becomes when the items are set.
    static constexpr uint8_t SunkenOutline = 2;

    CDropBox();
    ~CDropBox() override;

    bool Draw() override;
    CObject* HandleEvent(CEvent& event) override;
    // SetItems again over the own box with a copy of the items, keeping the
    // current item (when still valid) and the largest height.
    bool Attach(CScreen* owner) override;
    int Describe(int mode, CDescFile& file) override;
    // The whole box when marked, else the arrow button.
    bool Refresh() override;

    // Gives the items to the list, places the box and its arrow and makes
    // item 1 current (none without items). Outlines other than FieldOutline
    // become SunkenOutline.
    bool SetItems(
        CScreen* owner, int16_t x, int16_t y, int16_t width, int16_t height, const CStringList& items);
    bool SetItems(CScreen* owner, int16_t x, int16_t y, int16_t width, int16_t height,
        const char* const* texts, uint32_t count);

    uint32_t GetCurrent() const { return Current; }
    // Only an item from 1 to the count that differs from the current one.
    void SetCurrent(uint32_t item);
    uint32_t GetItemCount() const { return DropList.GetListBox().GetItemCount(); }
    const char* GetItemText(uint32_t item) const { return DropList.GetListBox().GetItemText(item); }
    uint16_t GetMaxHeight() const { return MaxHeight; }
    void SetMaxHeight(uint16_t height) { MaxHeight = height; }
    void SetOutline(uint8_t outline);

    // Opens the list and waits until it is closed; the item chosen becomes
    // current. True at once when the list is open already; false when it
    // cannot be opened.
    bool DropDown();
    // Where DropDown opens the list on the screen: just below the box, or
    // just above it when the list would pass the display's bottom edge there
    // and fits above; moved left to stay on the display.
    PixelRect ListPlacement() const;

    const CButton& GetDropButton() const { return DropButton; }
    CDropList& GetDropList() { return DropList; }

protected:
    int DescribeValue(int mode, CDescFile& file);

    CButton DropButton;
    CDropList DropList;
    uint32_t Current;
    uint16_t MaxHeight;

private:
    bool Placed(CScreen* owner, int16_t x, int16_t y, int16_t width, int16_t height);
    bool LayoutButton();
    int32_t ListHeight() const;
    int ReadItems(CDescFile& file);
    int WriteItems(CDescFile& file, const char* keyword) const;
    // The keys of a focused box: Space, Enter, F4 and Alt+Down open the
    // list; Up, Down, Home, End, Page Up, Page Down and typed letters pick
    // an item with it closed.
    bool HandleKey(const CEvent& event);
    bool OpensList(const CEvent& event) const;
    // Item `item` (limited to the items) becomes current.
    void PickItem(int64_t item);
    // How many items the opened list shows at once.
    uint32_t ListPage() const;
};

// A drop box whose value, in the value lines, is a second text per item
// (its map value) instead of the item's text.
class CMappedDropBox : public CDropBox {
public:
    static constexpr const char* StaticTypeName() { return "MappedDropBox"; }

    CMappedDropBox();
    ~CMappedDropBox() override;

    int Describe(int mode, CDescFile& file) override;

    const CStringList& GetMapValues() const { return MapValues; }

private:
    CStringList MapValues;
};
