#pragma once

#include "object/object_list.h"
#include "object/titled_object.h"
#include "window/popup_window.h"

#include <cstdint>

class CDescFile;
class CEvent;
class CMenuButton;

// A borderless pop-up holding a list of items (buttons, check boxes, further
// menu buttons, any object) for the user to pick one. While the left button
// is held the item under the pointer takes the focus and shows itself
// pressed; releasing the button over an item chooses it and closes the
// menu. With the menu open, Up and Down move the focus among its items,
// Enter (or Space) chooses the focused one, Right opens the focused item's
// submenu, Left closes a submenu and Escape closes the menu.
//
// X and Y are not the window's position: they are the offset of the menu's
// corner from the corner of the menu button that opens it, and keep that
// meaning across openings. Width and Height are fitted to the items at every
// opening. The items' X and Y are positions in the menu's client area.
class CMenu : public CPopupWindow {
public:
    static constexpr const char* StaticTypeName() { return "Menu"; }

    // The client area ends this far to the right of and below the farthest
    // item.
    static constexpr int16_t ItemMargin = 4;

    CMenu();
    ~CMenu() override;

    // Background, items, then the whole menu to its window; always true.
    bool Draw() override;
    // Escape and outside presses first (the pop-up's), then the keys of the
    // open menu, then pointer tracking; any other event goes to the items,
    // and the item that answers it is chosen: the menu (and every menu it
    // was opened from) closes and the item is the answer. While the menu
    // button that opened the menu is held down, pointer events go to that
    // button first, in its own coordinates. After a choice the window of the
    // outermost menu button is handed a DeviceCommand event, so that a
    // dialog sees the LastAction of its OK or Cancel button among the items.
    CObject* HandleEvent(CEvent& event) override;
    // The menu when its own Key matches, else the first item found.
    CObject* FindByKey(const char* key) override;
    // "MenuItems" after the base object's keys. The values are the items'.
    int Describe(int mode, CDescFile& file) override;
    // False without a window; everything when marked, else, once an item
    // changed, every item (the focused ones last, so that no neighbour's
    // face cuts into a highlight frame that reaches past its item).
    bool Refresh() override;
    // Closes the window; a menu it was opened from takes the pointer again.
    void Close() override;

    // Opens the menu as a pop-up owned by the owner screen's window, its
    // corner at the screen position x, y (moved back inside the display when
    // it would leave it), with every item attached, unfocused and (buttons)
    // released. False when the pop-up cannot be opened or an item cannot be
    // attached (the menu is then closed again). X and Y stay the offset.
    bool OpenMenu(CScreen* owner, int16_t x, int16_t y);
    // Width and Height reach ItemMargin past the farthest item.
    void FitToItems();
    // Each item takes the focus when the event's position is inside it and
    // loses it otherwise; while tracking, buttons and check boxes are armed
    // (buttons pressed) under the pointer and menu buttons see the event.
    void TrackItems(CEvent& event);
    void SetTracking(bool tracking) { Tracking = tracking; }
    bool IsTracking() const { return Tracking; }

    // The menu button that opened the menu (not owned); null for none.
    void SetOpener(CMenuButton* opener) { Opener = opener; }
    CMenuButton* GetOpener() const { return Opener; }
    // The menu whose item opened this one, or null.
    CMenu* GetParentMenu() const;
    // The focus to the first item that takes it.
    void FocusFirstItem();

    CObjectList& GetItems() { return MenuItems; }
    const CObjectList& GetItems() const { return MenuItems; }

protected:
    CObjectList MenuItems;
    bool Tracking = false;

private:
    // What the menu does with an event in its own client coordinates.
    CObject* HandleOwnEvent(CEvent& event);
    bool ShouldPassUp(const CEvent& event) const;
    // The event, in the opener's coordinates, to the held menu button.
    CObject* PassUp(CEvent& event);
    bool HandleMenuKey(CEvent& event, CObject*& chosen);
    // The focus to the next (step 1) or previous (step -1) item that takes
    // it, wrapping around.
    void MoveFocus(int step);
    CObject* FocusedItem() const;
    // The focused item as a click would choose it; its answer.
    CObject* ChooseFocused(const CEvent& event);
    // Closes this menu and every menu it was opened from, then tells the
    // window the outermost menu button stands in (a command event).
    void CloseAfterChoice();
    void ShowChanges();
    // The items that have no focus, then those that have it.
    void DrawItems();

    CMenuButton* Opener = nullptr;
    // An event is with the opener: what comes back down is the menu's own.
    bool PassingUp = false;
};

// A titled object owning one menu, its submenu, which it opens at the
// submenu's described offset from itself when the left button goes down on
// it (inside a menu: to the right of itself, marked by an arrow), or when
// it has the focus and Down, Space or Enter is pressed. Released over the menu button
// the submenu stays open as a click menu; released over the submenu, the
// item there is chosen at once. Without a submenu it is a plain titled
// object that nothing happens to when pressed, and it writes no "SubMenu".
class CMenuButton : public CTitledObject {
public:
    static constexpr const char* StaticTypeName() { return "MenuButton"; }

    CMenuButton();
    ~CMenuButton() override;

    // The titled object's face on the background colour of a window.
    bool Draw() override;
    CObject* HandleEvent(CEvent& event) override;
    // This menu button when its Key matches, else the submenu's search.
    CObject* FindByKey(const char* key) override;
    // "SubMenu" (a menu, read through the class registry) after the titled
    // object's lines; no value of its own.
    int Describe(int mode, CDescFile& file) override;
    // Losing the focus closes an open submenu. With a submenu an enabled
    // menu button takes the focus; without one it never does.
    bool Focus(int request) override;

    // Opens the submenu next to the menu button; this button, or null when
    // the submenu could not be opened.
    CObject* OpenSubMenu();
    // Opens the submenu as a click would leave it open, its first item
    // focused, for the keys (F10, Down, Space, Enter, Right); as
    // OpenSubMenu.
    CObject* OpenByKey();
    // Whether the event's position lies in the open submenu's box, in the
    // menu button's coordinates.
    bool OverSubMenu(const CEvent& event) const;
    // A copy of the pointer event in the submenu's client coordinates to
    // the submenu; its answer.
    CObject* ForwardToSubMenu(const CEvent& event);

    CMenu* GetSubMenu() const { return SubMenu; }
    bool IsHeldOpen() const { return IsOpen; }
    // Where the submenu's client area starts, in the menu button's
    // coordinates, as of its last opening.
    int32_t GetSubMenuLeft() const { return SubMenuLeft; }
    int32_t GetSubMenuTop() const { return SubMenuTop; }

protected:
    CMenu* SubMenu = nullptr; // owned
    bool IsOpen = false;

private:
    bool IsSubMenuOpen() const;
    bool IsInMenu() const;
    void DrawSubMenuArrow(CSurface& surface) const;
    CObject* HandleHeldMove(const CEvent& event, bool inside);
    CObject* HandleRelease(const CEvent& event, bool inside);
    // The submenu's corner on the screen for the owner's window.
    void SubMenuCorner(int32_t& x, int32_t& y) const;
    void NoteSubMenuPlace();
    int ReadSubMenu(CDescFile& file);

    int32_t SubMenuLeft = 0;
    int32_t SubMenuTop = 0;
};
