#include "controls/menu.h"

#include "controls/button.h"
#include "describe/desc_file.h"
#include "describe/desc_keys.h"
#include "graphics/bevel.h"
#include "graphics/surface.h"
#include "platform/window_system.h"
#include "window/event.h"
#include "window/screen.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsTypeNamed(const CObject* object, const char* typeName)
{
    return std::strcmp(object->GetTypeName(), typeName) == 0;
}

// The start that keeps [start, start + length) on the display's span
// [first, first + span), as far as it fits.
int32_t KeepInside(int32_t start, int32_t length, int32_t first, int32_t span)
{
    const int32_t last = first + span;
    if (int64_t(start) + length > last)
        start = last - length;
    return std::max(start, first);
}

// The client origin of the screen's window on the display; (0, 0) without
// one.
PixelRect WindowBoxOf(const CScreen* screen)
{
    PixelRect box { 0, 0, 0, 0 };
    if (screen && screen->HasWindow())
        GetWindowBox(screen->Handle(), box);
    return box;
}

bool IsChooseKey(const CEvent& event) { return event.IsKeyDown(KeyEnter) || event.IsKeyDown(KeySpace); }

bool IsChooseKeyRelease(const CEvent& event) { return event.IsKeyUp(KeyEnter) || event.IsKeyUp(KeySpace); }

// The keys of a focused menu button (Left and Right share their codes with
// Control+A and Control+B, which are no menu keys).
bool IsKeyOf(const CEvent& event, uint8_t key) { return event.IsKeyDown(key) && !event.IsCharacter(); }

// The submenu arrow: a small triangle pointing right, this many pixels
// from the item's right edge and this many high.
constexpr int32_t ArrowInset = 4;
constexpr int32_t ArrowHalfHeight = 3;

// The items that make a choice, by the pointer or by Enter and Space (a
// menu button opens its menu instead). Every other item, a field for one,
// takes its events as anywhere else, and the menu stays open.
bool IsChoiceItem(CObject* item)
{
    return ObjectAs<CButton>(item) || ObjectAs<CCheckBox>(item) || ObjectAs<CMenuButton>(item);
}

} // namespace

// ---- The menu ----

CMenu::CMenu() { TypeName = StaticTypeName(); }

CMenu::~CMenu()
{
    // The items go first; the pop-up's own destructor then ends the window.
    MenuItems.DeleteAll();
}

CMenu* CMenu::GetParentMenu() const { return Opener ? ObjectAs<CMenu>(Opener->GetScreen()) : nullptr; }

void CMenu::FitToItems()
{
    Width = 0;
    Height = 0;
    for (CObject* item = MenuItems.GetFirst(); item; item = item->GetNext()) {
        const int16_t right = NarrowCoordinate(int32_t(item->GetX()) + item->GetWidth() + ItemMargin);
        const int16_t bottom = NarrowCoordinate(int32_t(item->GetY()) + item->GetHeight() + ItemMargin);
        Width = std::max(Width, right);
        Height = std::max(Height, bottom);
    }
}

bool CMenu::OpenMenu(CScreen* owner, int16_t x, int16_t y)
{
    const int16_t offsetX = X;
    const int16_t offsetY = Y;
    FitToItems();
    // Moved back inside the display, as a desktop menu is, so that none of
    // it is cut off.
    const PixelRect display = GetDisplayBounds(owner ? owner->Handle() : nullptr);
    x = NarrowCoordinate(KeepInside(x, Width, display.x, display.w));
    y = NarrowCoordinate(KeepInside(y, Height, display.y, display.h));
    const bool opened = OpenPopup(owner, x, y, Width, Height);
    X = offsetX;
    Y = offsetY;
    if (!opened)
        return false;
    for (CObject* item = MenuItems.GetFirst(); item; item = item->GetNext()) {
        if (!item->Attach(this)) {
            Close();
            return false;
        }
        item->Focus(FocusLose);
        if (IsTypeNamed(item, CButton::StaticTypeName()))
            static_cast<CButton*>(item)->SetPressed(false);
    }
    Draw();
    return true;
}

void CMenu::Close()
{
    const bool wasOpen = HasWindow();
    CPopupWindow::Close();
    // The menu below takes the pointer back, so that a press outside it
    // still closes it.
    CMenu* parent = GetParentMenu();
    if (wasOpen && parent && parent->HasWindow())
        parent->CapturePointer(true);
}

void CMenu::CloseAfterChoice()
{
    CMenu* parent = GetParentMenu();
    Close();
    if (parent) {
        parent->CloseAfterChoice();
        return;
    }
    // The window the menu bar stands in looks at its buttons again, as it
    // does after every event: a dialog whose OK or Cancel button is a menu
    // item closes on its choice.
    CScreen* root = Opener ? Opener->GetScreen() : nullptr;
    if (!root || !root->HasWindow())
        return;
    CEvent chosen;
    chosen.SetPlain(DeviceCommand, CommandChosen);
    root->HandleEvent(chosen);
}

// ---- Drawing ----

bool CMenu::Draw()
{
    NeedsRedraw = false;
    DrawBackground();
    DrawItems();
    FlushAll();
    return true;
}

void CMenu::DrawItems()
{
    for (bool focused : { false, true }) {
        for (CObject* item = MenuItems.GetFirst(); item; item = item->GetNext()) {
            if (item->GetHasFocus() == focused)
                item->Draw();
        }
    }
}

bool CMenu::Refresh()
{
    if (!HasWindow())
        return false;
    if (NeedsRedraw) {
        Draw();
        return true;
    }
    bool changed = false;
    for (CObject* item = MenuItems.GetFirst(); item && !changed; item = item->GetNext())
        changed = item->GetNeedsRedraw();
    if (!changed)
        return MenuItems.RefreshAll();
    DrawItems();
    return true;
}

void CMenu::ShowChanges()
{
    if (Refresh())
        FlushAll();
}

// ---- Events ----

void CMenu::TrackItems(CEvent& event)
{
    for (CObject* item = MenuItems.GetFirst(); item; item = item->GetNext()) {
        const bool inside = item->Contains(event.X, event.Y);
        item->Focus(inside ? FocusTake : FocusLose);
        if (!Tracking)
            continue;
        if (IsTypeNamed(item, CButton::StaticTypeName())) {
            auto* button = static_cast<CButton*>(item);
            button->SetPressed(inside);
            button->SetArmed(inside);
        } else if (IsTypeNamed(item, CCheckBox::StaticTypeName())) {
            static_cast<CCheckBox*>(item)->SetArmed(inside);
        } else if (IsTypeNamed(item, CMenuButton::StaticTypeName())) {
            item->HandleEvent(event);
        }
    }
}

bool CMenu::ShouldPassUp(const CEvent& event) const
{
    return !PassingUp && Opener && Opener->IsHeldOpen() && event.Device == DeviceMouse;
}

CObject* CMenu::PassUp(CEvent& event)
{
    CEvent copy;
    copy.Assign(event);
    copy.X = event.X + Opener->GetSubMenuLeft();
    copy.Y = event.Y + Opener->GetSubMenuTop();
    const Watch watch(this);
    PassingUp = true;
    CObject* answer = Opener->HandleEvent(copy);
    if (!watch.IsGone())
        PassingUp = false;
    return answer;
}

CObject* CMenu::HandleEvent(CEvent& event)
{
    // The menu holds the pointer capture, so it hears of points left of and
    // above itself too; they arrive as their low 16 bits.
    if (event.Device == DeviceMouse) {
        event.X = int16_t(event.X);
        event.Y = int16_t(event.Y);
    }
    if (ShouldPassUp(event))
        return PassUp(event);
    return HandleOwnEvent(event);
}

CObject* CMenu::HandleOwnEvent(CEvent& event)
{
    if (CObject* closed = CPopupWindow::HandleEvent(event))
        return closed;
    CObject* chosen = nullptr;
    if (HandleMenuKey(event, chosen)) {
        if (chosen) {
            const Watch watch(this);
            CloseAfterChoice();
            return watch.IsGone() ? nullptr : chosen;
        }
    } else if (event.IsMouseDown(ButtonLeft)) {
        Tracking = true;
        TrackItems(event);
    } else if (event.Device == DeviceMouse && event.Type == PointerMove) {
        TrackItems(event);
        MenuItems.TrackPointer(this, event.X, event.Y);
    } else if (CObject* item = MenuItems.DispatchEvent(event); item && IsChoiceItem(item)) {
        const Watch watch(this);
        CloseAfterChoice();
        return watch.IsGone() ? nullptr : item;
    }
    ShowChanges();
    return nullptr;
}

bool CMenu::HandleMenuKey(CEvent& event, CObject*& chosen)
{
    if (event.Device != DeviceKeyboard)
        return false;
    if (event.IsKeyDown(KeyArrowDown) || event.IsKeyDown(KeyArrowUp)) {
        MoveFocus(event.IsKeyDown(KeyArrowDown) ? 1 : -1);
        return true;
    }
    if (IsKeyOf(event, KeyArrowRight)) {
        if (auto* button = ObjectAs<CMenuButton>(FocusedItem()))
            button->OpenByKey();
        return true;
    }
    if (IsKeyOf(event, KeyArrowLeft)) {
        // A submenu closes back to the item that opened it; the menu of a
        // menu bar stays.
        if (GetParentMenu())
            Close();
        return true;
    }
    if (CObject* focused = FocusedItem(); focused && !IsChoiceItem(focused))
        return false;
    if (IsChooseKey(event)) {
        chosen = ChooseFocused(event);
        return true;
    }
    // The release of a choosing key was part of the choice already.
    return IsChooseKeyRelease(event);
}

CObject* CMenu::FocusedItem() const
{
    for (CObject* item = MenuItems.GetFirst(); item; item = item->GetNext()) {
        if (item->GetHasFocus())
            return item;
    }
    return nullptr;
}

void CMenu::FocusFirstItem()
{
    for (CObject* item = MenuItems.GetFirst(); item; item = item->GetNext())
        item->Focus(FocusLose);
    MoveFocus(1);
}

void CMenu::MoveFocus(int step)
{
    uint32_t count = 0;
    for (CObject* item = MenuItems.GetFirst(); item; item = item->GetNext())
        ++count;
    const auto following = [&](CObject* item) {
        CObject* next = item ? (step > 0 ? item->GetNext() : item->GetPrev()) : nullptr;
        return next ? next : (step > 0 ? MenuItems.GetFirst() : MenuItems.GetLast());
    };
    CObject* focused = FocusedItem();
    CObject* item = focused;
    for (uint32_t tried = 0; tried < count; ++tried) {
        item = following(item);
        if (item == focused)
            return; // no other item takes the focus
        if (item->Focus(FocusQuery)) {
            if (focused)
                focused->Focus(FocusLose);
            item->Focus(FocusTake);
            return;
        }
    }
}

CObject* CMenu::ChooseFocused(const CEvent& event)
{
    CObject* item = FocusedItem();
    if (!item)
        return nullptr;
    if (auto* button = ObjectAs<CMenuButton>(item)) {
        // A menu button opens its own menu; this one stays open below it.
        button->OpenByKey();
        return nullptr;
    }
    // A click by keyboard: the key goes down and up on the focused item,
    // and what the item answers for the whole stroke is the choice.
    // Space, which buttons and check boxes alike take as a click.
    CEvent stroke;
    stroke.SetPlain(DeviceKeyboard, KeyPressed);
    stroke.Key = KeySpace;
    stroke.Modifier = event.Modifier;
    CObject* answer = item->HandleEvent(stroke);
    stroke.SetPlain(DeviceKeyboard, KeyReleased);
    stroke.Key = KeySpace;
    stroke.Modifier = event.Modifier;
    if (CObject* released = item->HandleEvent(stroke))
        answer = released;
    return answer;
}

CObject* CMenu::FindByKey(const char* key)
{
    if (KeyIs(key))
        return this;
    return MenuItems.FindByKey(key);
}

// ---- Description ----

int CMenu::Describe(int mode, CDescFile& file)
{
    static constexpr CDescKey<CMenu> Keys[] = {
        DescObjectList<&CMenu::MenuItems>("MenuItems"),
    };
    // A menu has no title or other screen keys: only the base object's.
    const auto base = [&](int baseMode) { return CObject::Describe(baseMode, file); };
    switch (mode) {
    case DescRead:
    case DescWrite:
        return DescribeKeys(Keys, *this, mode, file, base);
    case DescWriteValue:
        MenuItems.WriteValues(file);
        return DescDone;
    case DescReadValue:
        return MenuItems.ReadValue(file);
    default:
        return DescDone;
    }
}

// ---- The menu button ----

CMenuButton::CMenuButton() { TypeName = StaticTypeName(); }

CMenuButton::~CMenuButton() { delete SubMenu; }

bool CMenuButton::Draw()
{
    // The title is drawn over the face of the window or menu behind it;
    // cleared first, so that drawing it again leaves it as it was.
    CSurface* surface = GetSurface();
    if (surface && CurrentBevel) {
        surface->SetColor(CurrentBevel->Face());
        surface->FillRect(X, Y, Width, Height);
    }
    const bool drawn = CTitledObject::Draw();
    if (surface && CurrentBevel && SubMenu && IsInMenu())
        DrawSubMenuArrow(*surface);
    return drawn;
}

void CMenuButton::DrawSubMenuArrow(CSurface& surface) const
{
    const int32_t tip = int32_t(X) + Width - ArrowInset;
    const int32_t middle = int32_t(Y) + Height / 2;
    surface.SetColor(IsEnabled() ? CurrentBevel->Dark() : CurrentBevel->Shadow());
    // Columns from the broad left end to the tip.
    for (int32_t step = 0; step <= ArrowHalfHeight; ++step) {
        const int32_t x = tip - ArrowHalfHeight + step;
        surface.DrawLine(x, middle - (ArrowHalfHeight - step), x, middle + (ArrowHalfHeight - step));
    }
}

bool CMenuButton::IsInMenu() const { return ObjectAs<CMenu>(GetScreen()) != nullptr; }

bool CMenuButton::IsSubMenuOpen() const { return SubMenu && SubMenu->HasWindow(); }

void CMenuButton::SubMenuCorner(int32_t& x, int32_t& y) const
{
    CScreen* screen = GetScreen();
    const PixelRect window = WindowBoxOf(screen);
    if (ObjectAs<CMenu>(screen)) {
        // Inside a menu: beside the item, to its right.
        x = window.x + X + Width + SubMenu->GetX();
        y = window.y + Y + SubMenu->GetY();
        return;
    }
    int32_t originX = 0;
    int32_t originY = 0;
    ScreenOrigin(originX, originY);
    x = window.x + originX + X + SubMenu->GetX();
    y = window.y + originY + Y + SubMenu->GetY();
}

void CMenuButton::NoteSubMenuPlace()
{
    // Where the submenu really is (the display may have moved it), seen
    // from the menu button's coordinates.
    const PixelRect window = WindowBoxOf(GetScreen());
    const PixelRect menu = WindowBoxOf(SubMenu);
    int32_t originX = 0;
    int32_t originY = 0;
    ScreenOrigin(originX, originY);
    SubMenuLeft = menu.x - window.x - originX;
    SubMenuTop = menu.y - window.y - originY;
}

CObject* CMenuButton::OpenSubMenu()
{
    CScreen* screen = GetScreen();
    if (!SubMenu || !screen)
        return nullptr;
    int32_t x = 0;
    int32_t y = 0;
    SubMenuCorner(x, y);
    SubMenu->SetOpener(this);
    SubMenu->SetTracking(true);
    if (!SubMenu->OpenMenu(screen, int16_t(x), int16_t(y)))
        return nullptr;
    NoteSubMenuPlace();
    return this;
}

CObject* CMenuButton::OpenByKey()
{
    if (IsSubMenuOpen())
        return this;
    CObject* opened = OpenSubMenu();
    if (!opened)
        return nullptr;
    SubMenu->SetModal(true);
    SubMenu->SetTracking(false);
    SubMenu->FocusFirstItem();
    SubMenu->Draw();
    return opened;
}

bool CMenuButton::OverSubMenu(const CEvent& event) const
{
    return SubMenu
        && PointInRect(event.X, event.Y, SubMenuLeft, SubMenuTop, SubMenu->GetWidth(), SubMenu->GetHeight());
}

CObject* CMenuButton::ForwardToSubMenu(const CEvent& event)
{
    CEvent copy;
    copy.Assign(event);
    copy.X = event.X - SubMenuLeft;
    copy.Y = event.Y - SubMenuTop;
    return SubMenu->HandleEvent(copy);
}

CObject* CMenuButton::HandleEvent(CEvent& event)
{
    if (!SubMenu)
        return nullptr; // a plain titled object: pressing it does nothing
    const bool inside = Contains(event.X, event.Y);
    if (event.IsMouseDown(ButtonLeft) && inside) {
        IsOpen = true;
        NeedsRedraw = true;
        return OpenSubMenu();
    }
    if (IsOpen) {
        if (event.Device != DeviceMouse)
            return nullptr;
        if (event.Type == PointerMove)
            return HandleHeldMove(event, inside);
    }
    if (event.IsMouseUp(ButtonLeft))
        return HandleRelease(event, inside);
    // On a menu bar the keys open the menu; inside a menu the menu hears
    // them.
    const bool opens = IsKeyOf(event, KeyArrowDown) || event.IsKeyDown(KeySpace) || event.IsKeyDown(KeyEnter);
    if (HasFocus && !event.Claimed && opens && !IsInMenu() && IsEnabled()) {
        event.Claimed = 1;
        return OpenByKey();
    }
    return CObject::HandleEvent(event);
}

CObject* CMenuButton::HandleHeldMove(const CEvent& event, bool inside)
{
    const bool open = IsSubMenuOpen();
    if (open && OverSubMenu(event))
        return ForwardToSubMenu(event);
    if (inside) {
        // Back on the menu button: the submenu opens again.
        return open ? nullptr : OpenSubMenu();
    }
    if (!open)
        return nullptr;
    SubMenu->Close();
    return this;
}

CObject* CMenuButton::HandleRelease(const CEvent& event, bool inside)
{
    IsOpen = false;
    if (!IsSubMenuOpen())
        return nullptr;
    if (inside) {
        // A click: the submenu stays open until a choice or a press outside.
        SubMenu->SetModal(true);
        SubMenu->SetTracking(false);
        return nullptr;
    }
    if (OverSubMenu(event)) {
        SubMenu->SetModal(true);
        SubMenu->SetTracking(false);
        return ForwardToSubMenu(event);
    }
    SubMenu->Close();
    return nullptr;
}

CObject* CMenuButton::FindByKey(const char* key)
{
    if (KeyIs(key))
        return this;
    return SubMenu ? SubMenu->FindByKey(key) : nullptr;
}

bool CMenuButton::Focus(int request)
{
    if (!SubMenu)
        return CTitledObject::Focus(request);
    if (request == FocusLose && SubMenu->HasWindow())
        SubMenu->Close();
    return CObject::Focus(request);
}

int CMenuButton::ReadSubMenu(CDescFile& file)
{
    CObject* made = nullptr;
    const int result = CreateFromLine(file, made);
    CMenu* menu = ObjectAs<CMenu>(made);
    if (!menu) {
        // Only a menu can be opened as a submenu.
        delete made;
        return DescFailed;
    }
    delete SubMenu;
    SubMenu = menu;
    return result;
}

int CMenuButton::Describe(int mode, CDescFile& file)
{
    static constexpr CDescKey<CMenuButton> Keys[] = {
        { "SubMenu", [](CMenuButton& button, CDescFile& reader) { return button.ReadSubMenu(reader); },
            [](CMenuButton& button, CDescFile& writer, const char* keyword) -> int {
                if (!button.SubMenu)
                    return DescDone;
                return WriteObject(writer, keyword, button.SubMenu) == DescFailed ? DescFailed : DescDone;
            } },
    };
    const auto base = [&](int baseMode) { return CTitledObject::Describe(baseMode, file); };
    switch (mode) {
    case DescRead:
    case DescWrite:
        return DescribeKeys(Keys, *this, mode, file, base);
    case DescReadValue:
        return DescNotMine; // the items' values are not read through the button
    default:
        return DescDone;
    }
}
