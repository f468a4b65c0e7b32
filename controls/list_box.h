#pragma once

#include "controls/scroll_bar.h"
#include "foundation/cstring.h"
#include "object/object.h"

#include <cstdint>

// One column of text items in a sunken white box, with a vertical scroll
// bar along its right edge while the items do not fit. One item at a time
// is current (counting from 1; 0 before any choice) and is shown inverted.
// The user chooses it with a click, by dragging over the items (scrolling
// one item per move past the top or bottom edge), with the cursor keys, or
// by typing the first letters of an item. The wheel over it scrolls
// WheelRows rows a notch without choosing. After handing it an event the
// owner reads LastAction: ActionChosen when the current item was chosen or
// moved, ActionActivated for Enter or a second click on the current item.
//
// The items are a list of its own, or the caller's array of texts (which
// must outlive its use). Either way the scroll range follows them.
//
// The list box's value is the text of its current item, saved under its Key
// (read back by looking the text up among the items).
class CListBox : public CObject {
public:
    static constexpr const char* StaticTypeName() { return "ListBox"; }

    enum Action : uint8_t {
        ActionNone = 0,
        ActionChosen = 1,
        ActionActivated = 2,
    };
    enum Mode : int32_t {
        Selectable = 0,
        ScrollOnly = 1, // clicks and keys choose nothing; keys scroll
    };
    static constexpr int16_t DefaultScrollBarWidth = 12;
    // A click counts as the first of a double click until the pointer has
    // moved farther than this (the horizontal and vertical distance added).
    static constexpr int32_t ClickSlop = 4;
    // Rows a notch of the mouse wheel scrolls: the bar's steps.
    static constexpr int32_t WheelRows = CScrollBar::WheelSteps;

    CListBox();
    ~CListBox() override;

    bool Draw() override;
    CObject* HandleEvent(CEvent& event) override;
    // Create again over the own box with a copy of the items, keeping the
    // current item, the mode and the outline.
    bool Attach(CScreen* owner) override;
    int Describe(int mode, CDescFile& file) override;
    // The keys of a focused list box; the list box when it used the event,
    // else what the base object made of it.
    virtual CObject* HandleKey(CEvent& event);

    // Places the list box and its bar (scrollBarWidth wide, along the right
    // edge) and sets the page to the whole rows that fit. Given items (or an
    // array) first reset the choice, the mode and the search; without any,
    // the items stay and only the scroll range is brought up to date. False
    // without a font.
    bool Create(CScreen* owner, int16_t x, int16_t y, int16_t width, int16_t height, int16_t scrollBarWidth);
    bool Create(CScreen* owner, int16_t x, int16_t y, int16_t width, int16_t height, int16_t scrollBarWidth,
        const CStringList& items);
    bool Create(CScreen* owner, int16_t x, int16_t y, int16_t width, int16_t height, int16_t scrollBarWidth,
        const char* const* texts, uint32_t count);

    // A copy of the list as the items (none empties them); false when the
    // copy fails.
    bool SetItems(const CStringList* items);
    // Shows the caller's array instead of an own list.
    bool SetExternalItems(const char* const* texts, uint32_t count);
    // The item's text; empty for 0 or beyond the count.
    const char* GetItemText(uint32_t item) const;
    uint32_t GetItemCount() const;
    // The first item whose text equals the text exactly (from 1), else 0.
    uint32_t FindItem(const char* text) const;
    // The items shown, whichever list they come from, into the list.
    bool CopyItems(CStringList& list) const;

    uint32_t GetSelectedItem() const { return SelectedItem; }
    // 0 becomes 1; beyond the count becomes the count.
    void SetSelectedItem(uint32_t item);
    uint8_t GetLastAction() const { return LastAction; }
    int32_t GetListMode() const { return ListMode; }
    void SetListMode(int32_t mode) { ListMode = mode; }
    // Puts the item at the top of the view (as far as the range allows).
    void ScrollTo(uint32_t item);
    // Scrolls by whole rows, within the range.
    void ScrollBy(int64_t rows);
    uint32_t GetScrollPosition() const { return ScrollBar.GetValue(); }
    uint32_t GetPageSize() const { return ScrollBar.GetPartial(); }
    const CScrollBar& GetScrollBar() const { return ScrollBar; }
    const char* GetSearchText() const { return SearchText.GetText(); }
    void SetOutline(uint8_t outline);

    // The item under the surface row y (counting from 1; it may lie beyond
    // the count).
    uint32_t ItemAt(int32_t y) const;
    // The first item whose text begins with the text, letters compared
    // without case: it becomes current and is scrolled to the top, and
    // LastAction is ActionChosen. False when none does.
    bool FindPrefix(const char* text);
    // A typed byte (a letter, or a byte of another character) added to the
    // search as a focused list box adds it; false for any other key.
    bool TypeAheadKey(uint8_t key);
    // A search typed ahead is under way: its last letter came within the
    // pause.
    bool IsSearching() const;

private:
    void ResetChoice();
    int32_t RowHeight() const;
    bool PlaceParts(
        CScreen* owner, int16_t x, int16_t y, int16_t width, int16_t height, int16_t scrollBarWidth);
    void UpdateScrollRange();
    bool IsScrollBarShown() const { return GetPageSize() < GetItemCount(); }
    void DrawFrame(CSurface& surface, int32_t width) const;
    void DrawItems(CSurface& surface, int32_t width);
    CObject* HandlePress(CEvent& event);
    CObject* HandleDrag(CEvent& event);
    void MovePointer(int32_t x, int32_t y) const;
    CObject* HandleSelectableKey(CEvent& event);
    void TypeAhead(char c);
    // Empties a search whose last letter came longer ago than the pause.
    void ForgetPausedSearch();
    void EraseSearchCharacter();
    void ChooseFirst();
    int ReadScrollBarWidth(CDescFile& file);
    int WriteItems(CDescFile& file, const char* keyword) const;
    int ReadValue(CDescFile& file);

    CScrollBar ScrollBar;
    CStringList Items;
    const char* const* ExternalItems; // not owned
    uint32_t ExternalCount;
    uint32_t SelectedItem;
    uint8_t LastAction;
    int32_t ListMode;
    uint16_t ClickX;
    uint16_t ClickY;
    uint8_t ClickPending;
    CString SearchText;
    uint64_t LastTypedAt = 0; // when SearchText last changed by a typed key
    uint8_t ButtonHeld;
};
