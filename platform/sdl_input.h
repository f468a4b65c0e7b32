#pragma once

// The SDL adapter: turns SDL events into the window messages Win32 would
// have sent for the same input (platform/window_messages.h). Used by the
// window system's pump; nothing outside platform/ includes this header.

#include "platform/window_messages.h"

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>

// What the adapter asks of the window system while it translates.
class SdlInputHost {
public:
    virtual WindowHandle FindWindow(uint32_t sdlWindowId) = 0;
    // Client origin and size in screen coordinates.
    virtual bool GetWindowBox(WindowHandle window, int32_t& x, int32_t& y, int32_t& width, int32_t& height)
        = 0;
    virtual WindowHandle GetCaptureHolder() = 0;
    // The program's window that has the keyboard focus now, or null when the
    // focus is with another program.
    virtual WindowHandle GetFocusNow() = 0;
    virtual void PostRecord(const WindowMessage& record) = 0;
    // Side-specific virtual keys (VK_LSHIFT ... VK_RMENU) for the modifiers.
    virtual void SetKeyDown(uint8_t virtualKey, bool down) = 0;
    virtual void NoteFocus(WindowHandle window, bool gained) = 0;
    virtual void NoteExposed(WindowHandle window) = 0;
    // Where a pointer event put the pointer, in the source window's
    // client coordinates.
    virtual void NotePointer(WindowHandle source, int32_t x, int32_t y) = 0;
    // A WM_DROPFILES record for the window, the host keeping the paths (one
    // drop's, each but the last followed by a zero byte).
    virtual void PostDroppedFiles(WindowHandle window, const std::string& paths) = 0;

protected:
    ~SdlInputHost() = default;
};

// A key as Win32 numbers it.
struct VirtualKey {
    uint8_t code = 0; // 0: a key Win32 has no number for here
    bool isExtended = false;
};

// Layout-aware where the key types a letter, digit or punctuation mark
// (by the key's character, else by its position), by position otherwise.
VirtualKey VirtualKeyOf(const SDL_Keysym& key);

class SdlInputAdapter {
public:
    // Appends the records for one event through the host; events of no
    // interest (and those of windows that are not the program's) make none.
    void Translate(const SDL_Event& event, SdlInputHost& host);
    // Forgets held keys, e.g. when the window system stops.
    void Reset();

private:
    enum class SentDown : uint8_t { None, Key, SystemKey, AltGraph };

    void KeyDown(const SDL_KeyboardEvent& key, WindowHandle target, SdlInputHost& host);
    void KeyUp(const SDL_KeyboardEvent& key, WindowHandle target, SdlInputHost& host);
    void Text(const SDL_TextInputEvent& text, WindowHandle target, SdlInputHost& host);
    void Pointer(
        uint32_t message, uint32_t windowId, int32_t x, int32_t y, uintptr_t buttons, SdlInputHost& host);
    void Wheel(const SDL_MouseWheelEvent& wheel, SdlInputHost& host);
    void Window(const SDL_WindowEvent& event, WindowHandle target, SdlInputHost& host);
    void Drop(const SDL_DropEvent& drop, SdlInputHost& host);
    WindowHandle KeyTarget(uint32_t windowId, SdlInputHost& host);

    SentDown sentDown[SDL_NUM_SCANCODES] = {};
    VirtualKey sentKey[SDL_NUM_SCANCODES] = {};
    // Win32 makes no character messages for keys typed with Ctrl or Alt
    // alone (system keys, control codes); SDL still reports text for some.
    bool isTextSuppressed = false;
    // The files of a drop under way (between its begin and complete events)
    // go to the program as one record.
    bool isDropOpen = false;
    uint32_t dropWindowId = 0;
    std::string dropPaths;
    std::size_t dropCount = 0;
};

// The control character Win32's translation makes for a key typed with the
// given modifiers (Backspace, Tab, Enter, Escape, Ctrl+letter, ...), or 0.
uint8_t ControlCharacterOf(const SDL_Keysym& key, VirtualKey virtualKey);

// SDL's cursor bits from Win32's AND and XOR masks, `bytes` long each.
void ConvertCursorMasks(
    const uint8_t* andMask, const uint8_t* xorMask, uint8_t* data, uint8_t* mask, std::size_t bytes);
