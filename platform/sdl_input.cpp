#include "platform/sdl_input.h"

#include "platform/display.h"

namespace {

struct ScancodeKey {
    SDL_Scancode scancode;
    uint8_t code;
    bool isExtended;
};

// Keys numbered by their position. The navigation cluster, right Ctrl and
// right Alt carry the extended flag as on Win32; right Shift does not.
constexpr ScancodeKey PositionKeys[] = {
    { SDL_SCANCODE_RETURN, VK_RETURN, false },
    { SDL_SCANCODE_ESCAPE, VK_ESCAPE, false },
    { SDL_SCANCODE_BACKSPACE, VK_BACK, false },
    { SDL_SCANCODE_TAB, VK_TAB, false },
    { SDL_SCANCODE_SPACE, VK_SPACE, false },
    { SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, false },
    { SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, true },
    { SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, false },
    { SDL_SCANCODE_PAUSE, VK_PAUSE, false },
    { SDL_SCANCODE_INSERT, VK_INSERT, true },
    { SDL_SCANCODE_HOME, VK_HOME, true },
    { SDL_SCANCODE_PAGEUP, VK_PRIOR, true },
    { SDL_SCANCODE_DELETE, VK_DELETE, true },
    { SDL_SCANCODE_END, VK_END, true },
    { SDL_SCANCODE_PAGEDOWN, VK_NEXT, true },
    { SDL_SCANCODE_RIGHT, VK_RIGHT, true },
    { SDL_SCANCODE_LEFT, VK_LEFT, true },
    { SDL_SCANCODE_DOWN, VK_DOWN, true },
    { SDL_SCANCODE_UP, VK_UP, true },
    { SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, true },
    { SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, true },
    { SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, false },
    { SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, false },
    { SDL_SCANCODE_KP_PLUS, VK_ADD, false },
    { SDL_SCANCODE_KP_ENTER, VK_RETURN, true },
    { SDL_SCANCODE_LCTRL, VK_CONTROL, false },
    { SDL_SCANCODE_LSHIFT, VK_SHIFT, false },
    { SDL_SCANCODE_LALT, VK_MENU, false },
    { SDL_SCANCODE_LGUI, VK_LWIN, true },
    { SDL_SCANCODE_RCTRL, VK_CONTROL, true },
    { SDL_SCANCODE_RSHIFT, VK_SHIFT, false },
    { SDL_SCANCODE_RALT, VK_MENU, true },
    { SDL_SCANCODE_RGUI, VK_RWIN, true },
    { SDL_SCANCODE_APPLICATION, VK_APPS, true },
};

// The keypad's digits and point: numbers with Num Lock on, the navigation
// keys (without the extended flag) with it off.
struct KeypadKey {
    SDL_Scancode scancode;
    uint8_t withNumLock;
    uint8_t withoutNumLock;
};

constexpr KeypadKey KeypadKeys[] = {
    { SDL_SCANCODE_KP_0, VK_NUMPAD0 + 0, VK_INSERT },
    { SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, VK_END },
    { SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, VK_DOWN },
    { SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, VK_NEXT },
    { SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, VK_LEFT },
    { SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, VK_CLEAR },
    { SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, VK_RIGHT },
    { SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, VK_HOME },
    { SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, VK_UP },
    { SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, VK_PRIOR },
    { SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, VK_DELETE },
};

struct CharacterKey {
    SDL_Keycode character;
    SDL_Scancode scancode;
    uint8_t code;
};

constexpr CharacterKey PunctuationKeys[] = {
    { SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, VK_OEM_1 },
    { SDLK_EQUALS, SDL_SCANCODE_EQUALS, VK_OEM_PLUS },
    { SDLK_COMMA, SDL_SCANCODE_COMMA, VK_OEM_COMMA },
    { SDLK_MINUS, SDL_SCANCODE_MINUS, VK_OEM_MINUS },
    { SDLK_PERIOD, SDL_SCANCODE_PERIOD, VK_OEM_PERIOD },
    { SDLK_SLASH, SDL_SCANCODE_SLASH, VK_OEM_2 },
    { SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, VK_OEM_3 },
    { SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, VK_OEM_4 },
    { SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, VK_OEM_5 },
    { SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6 },
    { SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, VK_OEM_7 },
};

bool IsLetterOrDigit(uint8_t code) { return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z'); }

bool IsAltKey(SDL_Scancode scancode)
{
    return scancode == SDL_SCANCODE_LALT || scancode == SDL_SCANCODE_RALT;
}

bool IsModifierKey(SDL_Scancode scancode)
{
    return scancode == SDL_SCANCODE_LSHIFT || scancode == SDL_SCANCODE_RSHIFT
        || scancode == SDL_SCANCODE_LCTRL || scancode == SDL_SCANCODE_RCTRL || IsAltKey(scancode);
}

// The side-specific key of a modifier for the keyboard state, else 0.
uint8_t SideKeyOf(SDL_Scancode scancode)
{
    switch (scancode) {
    case SDL_SCANCODE_LSHIFT:
        return VK_LSHIFT;
    case SDL_SCANCODE_RSHIFT:
        return VK_RSHIFT;
    case SDL_SCANCODE_LCTRL:
        return VK_LCONTROL;
    case SDL_SCANCODE_RCTRL:
        return VK_RCONTROL;
    case SDL_SCANCODE_LALT:
        return VK_LMENU;
    case SDL_SCANCODE_RALT:
        return VK_RMENU;
    default:
        return 0;
    }
}

// AltGr: the right Alt key where the layout gives it its own modifier. Win32
// reports it as Ctrl together with the extended Alt.
bool IsAltGraph(const SDL_Keysym& key) { return (key.mod & KMOD_MODE) != 0 || key.sym == SDLK_MODE; }

// The keyboard state follows every key, system keys included; modifiers
// are kept per side (the host derives VK_SHIFT, VK_CONTROL, VK_MENU).
void SetKeyState(SDL_Scancode scancode, VirtualKey virtualKey, bool down, SdlInputHost& host)
{
    if (uint8_t side = SideKeyOf(scancode))
        host.SetKeyDown(side, down);
    else if (virtualKey.code)
        host.SetKeyDown(virtualKey.code, down);
}

// AltGr holds the left Ctrl as well, as Win32's fake Ctrl press does.
void SetAltGraphState(SDL_Scancode scancode, bool down, SdlInputHost& host)
{
    host.SetKeyDown(VK_LCONTROL, down);
    if (scancode == SDL_SCANCODE_MODE)
        host.SetKeyDown(VK_RMENU, down);
}

intptr_t KeyParam(const SDL_Keysym& key, VirtualKey virtualKey, bool up, bool repeat)
{
    uint32_t param = 1 | (uint32_t(key.scancode) & 0xFF) << 16;
    if (virtualKey.isExtended)
        param |= KeyExtendedFlag;
    if (up || repeat)
        param |= KeyPreviousStateFlag;
    if (up)
        param |= KeyTransitionFlag;
    return intptr_t(param);
}

WindowMessage Record(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    WindowMessage record;
    record.window = window;
    record.message = message;
    record.wParam = wParam;
    record.lParam = lParam;
    return record;
}

} // namespace

VirtualKey VirtualKeyOf(const SDL_Keysym& key)
{
    VirtualKey result;
    const SDL_Keycode character = key.sym;
    if (character >= SDLK_a && character <= SDLK_z) {
        result.code = uint8_t('A' + (character - SDLK_a));
        return result;
    }
    if (character >= SDLK_0 && character <= SDLK_9) {
        result.code = uint8_t('0' + (character - SDLK_0));
        return result;
    }
    for (const CharacterKey& entry : PunctuationKeys) {
        if (entry.character == character) {
            result.code = entry.code;
            return result;
        }
    }
    const SDL_Scancode scancode = key.scancode;
    for (const ScancodeKey& entry : PositionKeys) {
        if (entry.scancode == scancode) {
            result.code = entry.code;
            result.isExtended = entry.isExtended;
            return result;
        }
    }
    for (const KeypadKey& entry : KeypadKeys) {
        if (entry.scancode == scancode) {
            result.code = (key.mod & KMOD_NUM) ? entry.withNumLock : entry.withoutNumLock;
            return result;
        }
    }
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
        result.code = uint8_t(VK_F1 + (scancode - SDL_SCANCODE_F1));
        return result;
    }
    // Layouts whose letters are not Latin: Win32 numbers the keys by position.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        result.code = uint8_t('A' + (scancode - SDL_SCANCODE_A));
        return result;
    }
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
        result.code = uint8_t('1' + (scancode - SDL_SCANCODE_1));
        return result;
    }
    if (scancode == SDL_SCANCODE_0) {
        result.code = '0';
        return result;
    }
    for (const CharacterKey& entry : PunctuationKeys) {
        if (entry.scancode == scancode) {
            result.code = entry.code;
            return result;
        }
    }
    return result;
}

uint8_t ControlCharacterOf(const SDL_Keysym& key, VirtualKey virtualKey)
{
    const bool control = (key.mod & KMOD_CTRL) != 0;
    const bool alt = (key.mod & KMOD_ALT) != 0 || IsAltGraph(key);
    switch (virtualKey.code) {
    case VK_BACK:
        return control ? CharDelete : CharBackspace;
    case VK_TAB:
        return control ? 0 : CharTab;
    case VK_RETURN:
        return control ? CharLineFeed : CharReturn;
    case VK_ESCAPE:
        return CharEscape;
    default:
        break;
    }
    if (!control || alt)
        return 0;
    if (virtualKey.code >= 'A' && virtualKey.code <= 'Z')
        return ControlCharacter(virtualKey.code);
    switch (virtualKey.code) {
    case VK_OEM_4:
        return CharEscape;
    case VK_OEM_5:
        return CharFileSeparator;
    case VK_OEM_6:
        return CharGroupSeparator;
    default:
        return 0;
    }
}

void ConvertCursorMasks(
    const uint8_t* andMask, const uint8_t* xorMask, uint8_t* data, uint8_t* mask, std::size_t bytes)
{
    // Win32 AND/XOR: 0/0 black, 0/1 white, 1/0 screen, 1/1 inverted screen.
    // SDL data/mask: 1/1 black, 0/1 white, 0/0 transparent, 1/0 inverted.
    for (std::size_t i = 0; i < bytes; ++i) {
        data[i] = uint8_t(~(andMask[i] ^ xorMask[i]));
        mask[i] = uint8_t(~andMask[i]);
    }
}

// One drop of several files arrives as a begin, a file each and a
// complete; a file outside a begun drop is a drop of its own.
void SdlInputAdapter::Drop(const SDL_DropEvent& drop, SdlInputHost& host)
{
    if (drop.type == SDL_DROPBEGIN) {
        isDropOpen = true;
        dropWindowId = drop.windowID;
        dropPaths.clear();
        dropCount = 0;
        return;
    }
    if (drop.type == SDL_DROPFILE) {
        // The path is SDL's to give and the adapter's to free.
        if (drop.file && isDropOpen && drop.windowID == dropWindowId) {
            if (dropCount++ > 0)
                dropPaths += '\0';
            dropPaths += drop.file;
        } else if (WindowHandle target = host.FindWindow(drop.windowID); target && drop.file) {
            host.PostDroppedFiles(target, drop.file);
        }
        SDL_free(drop.file);
        return;
    }
    if (!isDropOpen)
        return;
    isDropOpen = false;
    if (WindowHandle target = host.FindWindow(dropWindowId); target && dropCount > 0)
        host.PostDroppedFiles(target, dropPaths);
    dropPaths.clear();
    dropCount = 0;
}

void SdlInputAdapter::Reset()
{
    for (std::size_t i = 0; i < SDL_NUM_SCANCODES; ++i) {
        sentDown[i] = SentDown::None;
        sentKey[i] = VirtualKey();
    }
    isTextSuppressed = false;
    isDropOpen = false;
    dropPaths.clear();
    dropCount = 0;
}

WindowHandle SdlInputAdapter::KeyTarget(uint32_t windowId, SdlInputHost& host)
{
    WindowHandle window = host.FindWindow(windowId);
    WindowHandle holder = host.GetCaptureHolder();
    // A pop-up holding the pointer does not get the focus; it gets the keys,
    // as it would once activated.
    if (holder && window != holder)
        return holder;
    return window;
}

void SdlInputAdapter::Translate(const SDL_Event& event, SdlInputHost& host)
{
    switch (event.type) {
    case SDL_KEYDOWN:
        KeyDown(event.key, KeyTarget(event.key.windowID, host), host);
        break;
    case SDL_KEYUP:
        KeyUp(event.key, KeyTarget(event.key.windowID, host), host);
        break;
    case SDL_TEXTINPUT:
        Text(event.text, KeyTarget(event.text.windowID, host), host);
        break;
    case SDL_MOUSEMOTION: {
        uintptr_t buttons = 0;
        if (event.motion.state & SDL_BUTTON_LMASK)
            buttons |= MK_LBUTTON;
        if (event.motion.state & SDL_BUTTON_RMASK)
            buttons |= MK_RBUTTON;
        Pointer(WM_MOUSEMOVE, event.motion.windowID, event.motion.x, event.motion.y, buttons, host);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // Double clicks are of no interest: a click count above 1 is just
        // another press. The middle button pastes the primary selection.
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        uint32_t message;
        if (event.button.button == SDL_BUTTON_LEFT)
            message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        else if (event.button.button == SDL_BUTTON_RIGHT)
            message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        else if (event.button.button == SDL_BUTTON_MIDDLE)
            message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        else
            break;
        Pointer(message, event.button.windowID, event.button.x, event.button.y, 0, host);
        break;
    }
    case SDL_MOUSEWHEEL:
        Wheel(event.wheel, host);
        break;
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPCOMPLETE:
        Drop(event.drop, host);
        break;
    case SDL_WINDOWEVENT:
        Window(event.window, host.FindWindow(event.window.windowID), host);
        break;
    default:
        // SDL_QUIT among them: the program ends when its windows close.
        break;
    }
}

void SdlInputAdapter::KeyDown(const SDL_KeyboardEvent& event, WindowHandle target, SdlInputHost& host)
{
    const SDL_Keysym& key = event.keysym;
    const SDL_Scancode scancode = key.scancode;
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES)
        return;
    const VirtualKey virtualKey = VirtualKeyOf(key);
    const bool control = (key.mod & KMOD_CTRL) != 0;
    const bool alt = (key.mod & KMOD_ALT) != 0;
    const bool altGraph = IsAltGraph(key);

    SetKeyState(scancode, virtualKey, true, host);
    if (!target)
        return;
    const bool repeat = event.repeat != 0;

    if (IsAltKey(scancode) || scancode == SDL_SCANCODE_MODE) {
        isTextSuppressed = !altGraph;
        if (altGraph && scancode != SDL_SCANCODE_LALT) {
            VirtualKey leftControl { VK_CONTROL, false };
            VirtualKey rightAlt { VK_MENU, true };
            SetAltGraphState(scancode, true, host);
            host.PostRecord(
                Record(target, WM_KEYDOWN, VK_CONTROL, KeyParam(key, leftControl, false, repeat)));
            host.PostRecord(Record(target, WM_KEYDOWN, VK_MENU, KeyParam(key, rightAlt, false, repeat)));
            sentDown[scancode] = SentDown::AltGraph;
        } else if (control) {
            host.PostRecord(Record(target, WM_KEYDOWN, VK_MENU, KeyParam(key, virtualKey, false, repeat)));
            sentDown[scancode] = SentDown::Key;
            sentKey[scancode] = virtualKey;
        }
        // Alt alone is a system key: no message.
        return;
    }

    // Alt without Ctrl makes system keys; a letter or digit with it is the
    // key-menu command, any other key a system key message (Alt+Down, for
    // one), with the flag that says Alt was held. F10 is the menu key and
    // is a system key as well.
    if ((alt && !control && !altGraph) || (virtualKey.code == VK_F10 && !control)) {
        isTextSuppressed = true;
        if (alt && IsLetterOrDigit(virtualKey.code)) {
            host.PostRecord(Record(target, WM_SYSCOMMAND, SC_KEYMENU, intptr_t(virtualKey.code)));
        } else if (virtualKey.code) {
            intptr_t param = KeyParam(key, virtualKey, false, repeat);
            if (alt)
                param |= intptr_t(KeyContextFlag);
            host.PostRecord(Record(target, WM_SYSKEYDOWN, virtualKey.code, param));
            sentDown[scancode] = SentDown::SystemKey;
            sentKey[scancode] = virtualKey;
        }
        return;
    }

    isTextSuppressed = control && !alt && !altGraph;
    if (!virtualKey.code)
        return;
    host.PostRecord(Record(target, WM_KEYDOWN, virtualKey.code, KeyParam(key, virtualKey, false, repeat)));
    sentDown[scancode] = SentDown::Key;
    sentKey[scancode] = virtualKey;
    // The character Win32's translation adds right after the key.
    if (uint8_t character = ControlCharacterOf(key, virtualKey))
        host.PostRecord(Record(target, WM_CHAR, character, KeyParam(key, virtualKey, false, repeat)));
}

void SdlInputAdapter::KeyUp(const SDL_KeyboardEvent& event, WindowHandle target, SdlInputHost& host)
{
    const SDL_Keysym& key = event.keysym;
    const SDL_Scancode scancode = key.scancode;
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES)
        return;
    const VirtualKey virtualKey = VirtualKeyOf(key);
    SetKeyState(scancode, virtualKey, false, host);
    if (IsModifierKey(scancode))
        isTextSuppressed = false;

    // A key-up goes out exactly when its key-down did, so no modifier state
    // kept from the messages stays set.
    const SentDown sent = sentDown[scancode];
    sentDown[scancode] = SentDown::None;
    if (!target)
        return;
    if (sent == SentDown::AltGraph) {
        VirtualKey leftControl { VK_CONTROL, false };
        VirtualKey rightAlt { VK_MENU, true };
        SetAltGraphState(scancode, false, host);
        host.PostRecord(Record(target, WM_KEYUP, VK_MENU, KeyParam(key, rightAlt, true, false)));
        host.PostRecord(Record(target, WM_KEYUP, VK_CONTROL, KeyParam(key, leftControl, true, false)));
    } else if (sent == SentDown::Key) {
        const VirtualKey sentAs = sentKey[scancode];
        host.PostRecord(Record(target, WM_KEYUP, sentAs.code, KeyParam(key, sentAs, true, false)));
    } else if (sent == SentDown::SystemKey) {
        const VirtualKey sentAs = sentKey[scancode];
        intptr_t param = KeyParam(key, sentAs, true, false);
        if (key.mod & KMOD_ALT)
            param |= intptr_t(KeyContextFlag);
        host.PostRecord(Record(target, WM_SYSKEYUP, sentAs.code, param));
    }
}

void SdlInputAdapter::Text(const SDL_TextInputEvent& text, WindowHandle target, SdlInputHost& host)
{
    if (!target || isTextSuppressed)
        return;
    // The framework's text is UTF-8: one character message per byte.
    for (std::size_t i = 0; i < sizeof text.text && text.text[i] != '\0'; ++i)
        host.PostRecord(Record(target, WM_CHAR, uintptr_t(static_cast<unsigned char>(text.text[i])), 1));
}

void SdlInputAdapter::Pointer(
    uint32_t message, uint32_t windowId, int32_t x, int32_t y, uintptr_t buttons, SdlInputHost& host)
{
    // The framework reads the pointer in its own units.
    x = PixelsToUnits(x);
    y = PixelsToUnits(y);
    WindowHandle source = host.FindWindow(windowId);
    if (source)
        host.NotePointer(source, x, y);
    WindowHandle holder = host.GetCaptureHolder();
    WindowHandle target = source;
    if (holder && source != holder) {
        // Into the holder's client coordinates, through the screen.
        int32_t sourceX = 0, sourceY = 0, holderX = 0, holderY = 0, width, height;
        if (source && !host.GetWindowBox(source, sourceX, sourceY, width, height))
            return;
        if (!host.GetWindowBox(holder, holderX, holderY, width, height))
            return;
        x = sourceX + x - holderX;
        y = sourceY + y - holderY;
        target = holder;
    }
    if (!target)
        return;
    host.PostRecord(Record(target, message, buttons, PackPointParam(x, y)));
}

void SdlInputAdapter::Wheel(const SDL_MouseWheelEvent& wheel, SdlInputHost& host)
{
    // SDL counts notches with up and right positive, as Win32 does, unless
    // the system flips the direction ("natural" scrolling).
    const int32_t sign = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
    if (wheel.y != 0)
        Pointer(WM_MOUSEWHEEL, wheel.windowID, wheel.mouseX, wheel.mouseY,
            PackWheelParam(sign * wheel.y * WHEEL_DELTA), host);
    if (wheel.x != 0)
        Pointer(WM_MOUSEHWHEEL, wheel.windowID, wheel.mouseX, wheel.mouseY,
            PackWheelParam(sign * wheel.x * WHEEL_DELTA), host);
}

void SdlInputAdapter::Window(const SDL_WindowEvent& event, WindowHandle target, SdlInputHost& host)
{
    if (!target)
        return;
    int32_t x = 0, y = 0, width = 0, height = 0;
    switch (event.event) {
    case SDL_WINDOWEVENT_EXPOSED:
        // No rectangle comes with it: the whole window is to be repainted.
        host.NoteExposed(target);
        break;
    case SDL_WINDOWEVENT_MOVED:
        host.PostRecord(Record(
            target, WM_MOVE, 0, PackPointParam(PixelsToUnits(event.data1), PixelsToUnits(event.data2))));
        break;
    case SDL_WINDOWEVENT_RESTORED:
        host.GetWindowBox(target, x, y, width, height);
        host.PostRecord(Record(target, WM_SIZE, SIZE_RESTORED, PackPointParam(width, height)));
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // The user or the window manager resized the window (maximising
        // too): its new client size, as Win32 reports a resize.
        host.PostRecord(Record(target, WM_SIZE, SIZE_RESTORED,
            PackPointParam(PixelsToUnits(event.data1), PixelsToUnits(event.data2))));
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        // Reported after the window manager has minimised the window: a
        // notice, never the minimize command, which would ask for it again.
        host.PostRecord(Record(target, WM_SIZE, SIZE_MINIMIZED, 0));
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        host.GetWindowBox(target, x, y, width, height);
        host.PostRecord(Record(target, WM_SIZE, SIZE_MAXIMIZED, PackPointParam(width, height)));
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        host.NoteFocus(target, true);
        host.PostRecord(Record(target, WM_SETFOCUS, 0, 0));
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST: {
        host.NoteFocus(target, false);
        host.PostRecord(Record(target, WM_KILLFOCUS, 0, 0));
        // The program lost the focus to another one: to a pop-up holding the
        // pointer this is a press outside itself, which closes it.
        WindowHandle holder = host.GetCaptureHolder();
        if (holder && !host.GetFocusNow())
            host.PostRecord(Record(holder, WM_LBUTTONDOWN, MK_LBUTTON, PackPointParam(-1, -1)));
        break;
    }
    case SDL_WINDOWEVENT_CLOSE:
        host.PostRecord(Record(target, WM_CLOSE, 0, 0));
        break;
    default:
        break;
    }
}
