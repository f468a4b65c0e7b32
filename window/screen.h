#pragma once

#include "graphics/surface.h"
#include "object/object.h"
#include "platform/window_messages.h"

#include <cstdint>

// A top-level drawing target: one platform window and the off-screen
// surface that every object on it draws into. A screen is an object itself
// (X and Y are the window's position, Width and Height its client size) and
// keeps the nine object operations in their order, appending Close,
// Minimize and Restore.
//
// Every service needs the window: a screen without one shows no tooltip,
// and the objects on it draw only into the off-screen surface.
class CScreen : public CObject {
public:
    CScreen();
    ~CScreen() override;

    // Destroys the window, if there is one; the screen lives on.
    virtual void Close();
    // Iconify; WindowState 1.
    virtual void Minimize();
    // WindowState 0; shown normally.
    virtual void Restore();

    bool HasWindow() const { return WindowHandleValue != nullptr; }
    WindowHandle Handle() const { return WindowHandleValue; }
    CSurface& Offscreen() { return OffscreenSurface; }
    uint32_t GetWindowState() const { return WindowState; }

    // Shows the text in a tip beside the pointer; false when it cannot be
    // shown (no window, or the window is not the active one).
    bool ShowTooltip(const char* text);
    void HideTooltip();

protected:
    uint32_t WindowState = 0; // 0 shown normally, 1 minimized
    WindowHandle WindowHandleValue = nullptr;
    WindowHandle TooltipHandle = nullptr;
    CSurface OffscreenSurface;
};

// Pointer shapes of SetCursorShape and of an object's CursorId.
enum CursorShapeNumber : uint32_t {
    CursorArrow = 0,
    CursorWait = 1,
    CursorText = 2,
    CursorHand = 3, // the framework's own pointing hand
    CursorSizeWE = 4,
    CursorSizeNS = 5,
};

// Shows one of the six pointer shapes; any other number changes nothing.
void SetCursorShape(uint32_t shape);
// Frees the pointing hand made on first use (at program end).
void ReleaseProgramCursor();
